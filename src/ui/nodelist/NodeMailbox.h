#pragma once
// A mailbox made from a nodelist entry the user chose: the node's address,
// sysop, system name and flags (which carry its host and protocols for a
// call over the internet), and its phone number when the list gives one
// that can be dialled.
#include <memory>

class TMailBox;
struct TNodeChoice;

std::unique_ptr<TMailBox> MailboxFromNode(const TNodeChoice& node);

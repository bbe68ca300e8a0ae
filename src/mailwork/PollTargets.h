#pragma once
// What a poll calls: a mailbox, or a node the nodelist lists.
#include <optional>
#include <string>

#include "mailer/MailerCall.h"

class TMailBox;
class TMBList;

// The mailbox's name, address, numbers, flags, TLS choice and whether a
// plain password is allowed.
TPollTarget MailboxTarget(const TMailBox& box);
// The first mailbox with `address`; null when none.
TMailBox* MailboxOf(TMBList& boxes, TFidoAddr address);
// The entry of the nodelist index in `nodelistIndex` for `address` (system
// name with blanks for underscores, its phone with "+" in front, its
// flags); none when the index does not list it.
std::optional<TPollTarget> NodelistTarget(const std::string& nodelistIndex, TFidoAddr address);
// Without `address` the first mailbox. With it the first mailbox with that
// address, else the entry of the nodelist index in `nodelistIndex` (system
// name with blanks for underscores, its phone with "+" in front, its flags).
// None when nothing knows the address, or there is no mailbox.
std::optional<TPollTarget> ChoosePollTarget(TMBList& boxes, const std::string& nodelistIndex,
                                            const std::optional<TFidoAddr>& address);

#pragma once
// "Add the sender to the address book" for stored messages: each sender
// becomes a contact with its address, its name decoded in the message's
// character set, and one line saying where it wrote ("Msg_DerivedContactDesc"
// of the message list "TSenderContacts", in the current language).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/AddressBook.h"

class TMail;

// The contact for the sender of `mail`, read in `areaName`; `fallbackCharset`
// decodes a message that names no character set of its own.
TFriend SenderContact(const TMail& mail, const std::string& areaName, uint8_t fallbackCharset);

// Adds the sender of each of `mails` to `book` unless a contact of that name
// already has that address (also one added from an earlier message of the
// same call); `book` tells its change once. The number added.
int AddSenders(TGroup& book, const std::vector<std::unique_ptr<TMail>>& mails, const std::string& areaName,
               uint8_t fallbackCharset);

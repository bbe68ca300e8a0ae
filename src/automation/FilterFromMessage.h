#pragma once
// The deleting filters made from the message shown ("filter the sender",
// "filter the subject"): each matches in the message's area only and
// deletes what it matches. The sender filter matches the whole name, so a
// filter made for "Al" never deletes mail from "Alice".
#include <string>
#include <string_view>

#include "automation/Filter.h"

// `subject` without one leading "Re:" or "Re^" + digits + ":" (in any case)
// and the blanks after it.
std::u16string WithoutReplyMark(std::u16string_view subject);

TFilter SenderKillFilter(std::u16string name, std::u16string sender, std::u16string area);
TFilter SubjectKillFilter(std::u16string name, std::u16string subject, std::u16string area);

#pragma once
// The subject of an answer: the answered subject without its reply prefixes
// ("Re:", "Re^n:" in any case), led by "Re: " for the first answer or when
// the area does not count answers, else by "Re^" + (count + 1) + ": ".
#include <string>
#include <string_view>

std::u16string ReplySubject(std::u16string_view subject, bool countReplies);

#pragma once
// The search of the nodelist lookup: the records that match every given
// criterion. Texts match when the criterion occurs in them, both upper-cased
// (ASCII letters only) and with the list's underscores read as blanks, so a
// criterion with an underscore never matches; flags are searched as the list
// writes them (upper-cased criterion, text as it stands). Text criteria are
// resolved once against the sorted text indexes into sorted offset lists,
// and each record then costs one binary search per text criterion.
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class TNodelistLookup;

struct TSearchCriteria {
  int Zone = -1, Net = -1, Node = -1, Point = -1;  // -1: any
  std::string Name, Sysop, Location, Flags;      // empty: any
};

// The matching record positions in ascending order; stops early (with what
// it found so far) when `stop` is requested.
std::vector<int> SearchNodelist(const TNodelistLookup& reader, const TSearchCriteria& criteria,
                                std::stop_token stop = {});

std::string UpperAscii(std::string_view text);

// The rest of a list line as the lookup shows it: the text before the
// first comma is the phone number, the text up to the second the rate, the
// remainder the flags (one comma: no flags; none: all of it is the phone).
struct TMiscFields {
  std::string Phone, Rate, Flags;
};
TMiscFields SplitMisc(std::string_view misc);

// A text of the index for people: code page 437 decoded, underscores as
// blanks, control characters as "?" (so no escape sequence of a list
// reaches a terminal).
std::u16string DisplayText(std::string_view text);
// What people typed as a criterion, in the list's code page 437 (a
// character it lacks becomes "?").
std::string ListText(std::u16string_view text);

#pragma once
// How many areas one import may create. A packet full of invented tags
// would otherwise make an area (and its files and configuration entries)
// for each; past the limit the tags are refused, each named once, and
// their messages go to BAD.
#include <string>
#include <unordered_set>
#include <vector>

class TNewAreaBudget {
public:
  explicit TNewAreaBudget(int limit) : limit_(limit) {}

  // True while areas may still be made, and one of them is used up for
  // `tag`; false once the limit is reached (the tag is then refused).
  bool Take(const std::string& tag);
  // The report line naming the refused tags (the first few of a long list)
  // and their number; empty when none was refused.
  std::u16string RefusedLine() const;

private:
  int limit_;
  int taken_ = 0;
  std::vector<std::string> refused_;
  std::unordered_set<std::string> refusedKeys_;  // ASCII lower case, as area names compare
};

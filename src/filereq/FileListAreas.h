#pragma once
// The file areas of a file list, found by a text that marks each area's
// heading (a remote system's list has its own layout; the mailbox keeps how
// to read it): the area's name stands `LineOffset` lines from the marked
// line, from column `Column` (1-based) in a field `Width` characters wide.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class TFileList;

struct TAreaRecognition {
  std::string Indicator;  // case-sensitive; empty: no areas are looked for
  int LineOffset = 0;
  int Column = 0;  // 0 and 1 both mean the line's first column
  int Width = 0;   // 0: to the end of the line
};

struct TListArea {
  std::string Name;
  size_t Line;  // the line holding the indicator
};

// The areas in line order. An area whose name line lies outside the list is
// left out.
std::vector<TListArea> ScanAreas(const TFileList& list, const TAreaRecognition& recognition, int tabSize);

// Two marks the user made on the list's shown lines: the field in which an
// area's name stands, and a text at a fixed place near it that marks every
// area heading. Columns are 1-based and inclusive.
struct TListMark {
  size_t Line;
  int FirstColumn;
  int LastColumn;
};

// How to find the areas from those marks: the marked text is the indicator,
// the name stands as many lines from it as the marks are apart, in the
// marked field.
TAreaRecognition RecognitionFromMarks(const TListMark& name, const TListMark& indicator, std::string indicatorText);

// The area the list line `line` belongs to: the last one whose indicator
// line is at or before it; none before the first area.
std::optional<size_t> AreaAtLine(const std::vector<TListArea>& areas, size_t line);

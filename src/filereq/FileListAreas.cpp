#include "filereq/FileListAreas.h"

#include <algorithm>

#include "filereq/FileList.h"

namespace {
bool Blank(char c) { return static_cast<unsigned char>(c) < 33; }

std::string AreaName(std::string line, const TAreaRecognition& recognition) {
  line.erase(0, std::min(line.size(), static_cast<size_t>(std::max(recognition.Column - 1, 0))));
  if (recognition.Width > 0 && line.size() > static_cast<size_t>(recognition.Width))
    line.resize(static_cast<size_t>(recognition.Width));
  const auto first = std::find_if_not(line.begin(), line.end(), Blank);
  const auto last = std::find_if_not(line.rbegin(), line.rend(), Blank).base();
  return first < last ? std::string(first, last) : std::string();
}
}  // namespace

std::vector<TListArea> ScanAreas(const TFileList& list, const TAreaRecognition& recognition, int tabSize) {
  std::vector<TListArea> areas;
  if (recognition.Indicator.empty()) return areas;
  const auto lines = static_cast<long long>(list.Lines());
  for (long long i = 0; i < lines; ++i) {
    const std::string line = list.Line(static_cast<size_t>(i), tabSize);
    if (line.find(recognition.Indicator) == std::string::npos) continue;
    const long long nameLine = i + recognition.LineOffset;
    if (nameLine < 0 || nameLine >= lines) continue;
    const std::string nameText = nameLine == i ? line : list.Line(static_cast<size_t>(nameLine), tabSize);
    areas.push_back({AreaName(nameText, recognition), static_cast<size_t>(i)});
  }
  return areas;
}

std::optional<size_t> AreaAtLine(const std::vector<TListArea>& areas, size_t line) {
  const auto after = std::upper_bound(areas.begin(), areas.end(), line,
                                      [](size_t wanted, const TListArea& area) { return wanted < area.Line; });
  if (after == areas.begin()) return std::nullopt;
  return static_cast<size_t>(after - areas.begin() - 1);
}

TAreaRecognition RecognitionFromMarks(const TListMark& name, const TListMark& indicator, std::string indicatorText) {
  return {std::move(indicatorText), static_cast<int>(static_cast<long long>(name.Line) - static_cast<long long>(indicator.Line)),
          name.FirstColumn, name.LastColumn - name.FirstColumn + 1};
}

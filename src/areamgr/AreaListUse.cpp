/*
 * Maps an uplink's echo and file robot settings (list layout, sender name, message titles) by area
 * kind. It also picks the uplink an area list mail came from and reads a list file into decoded
 * lines for the parser. Every kind other than Echo uses the file robot's fields.
 */
#include "areamgr/AreaListUse.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "areamgr/LinkList.h"
#include "core/AtomicFile.h"
#include "msgbase/model/Mail.h"
#include "msgbase/model/MessageLines.h"
#include "msgbase/text/Charset.h"
#include "msgbase/text/TextCase.h"

namespace {
std::vector<std::u16string>& Titles(TNetLink& link, TAreaKind kind) {
  return kind == TAreaKind::Echo ? link.AreaFixTitles : link.FileScanTitles;
}
const std::vector<std::u16string>& Titles(const TNetLink& link, TAreaKind kind) {
  return kind == TAreaKind::Echo ? link.AreaFixTitles : link.FileScanTitles;
}
}  // namespace

// The reverse of SetRobotLayout: the AF fields for echo areas, the FS fields otherwise.
TAreaListLayout RobotLayout(const TNetLink& link, TAreaKind kind) {
  if (kind == TAreaKind::Echo) return {link.AFNameO, link.AFDescO, link.AFDescL};
  return {link.FSNameO, link.FSDescO, link.FSDescL};
}

void SetRobotLayout(TNetLink& link, TAreaKind kind, const TAreaListLayout& layout) {
  (kind == TAreaKind::Echo ? link.AFNameO : link.FSNameO) = layout.NameColumn;
  (kind == TAreaKind::Echo ? link.AFDescO : link.FSDescO) = layout.DescColumn;
  (kind == TAreaKind::Echo ? link.AFDescL : link.FSDescL) = layout.DescLine;
}

// The index of the first line that ParseAreaLine accepts under `layout`, or nullopt when none
// does.
std::optional<size_t> FirstListedLine(const std::vector<std::u16string>& lines, const TAreaListLayout& layout) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (ParseAreaLine(lines, i, layout)) return i;
  return std::nullopt;
}

// The first link whose uplink address sent the mail and whose sysop address received it; -1 when
// no link matches.
int ArealistUplink(const TLinkList& links, const TMail& mail) {
  for (int i = 0; i < links.Count(); ++i) {
    const TNetLink& link = *links.Item(i);
    if (link.UplinkAddress == mail.Header.OrigAddr && link.SysopAddress == mail.Header.DestAddr) return i;
  }
  return -1;
}

std::optional<TAreaKind> RobotOfSender(const TNetLink& link, const std::u16string& sender) {
  // Exact comparison; if both robots share the sender, Echo wins.
  if (sender == link.AFSender) return TAreaKind::Echo;
  if (sender == link.FSSender) return TAreaKind::File;
  return std::nullopt;
}

void SetRobotSender(TNetLink& link, TAreaKind kind, const std::u16string& sender) {
  (kind == TAreaKind::Echo ? link.AFSender : link.FSSender) = sender;
}

bool HasRobotTitle(const TNetLink& link, TAreaKind kind, const std::u16string& subject) {
  const std::vector<std::u16string>& titles = Titles(link, kind);
  const std::u16string wanted = UpperText(subject);
  return std::any_of(titles.begin(), titles.end(), [&](const std::u16string& t) { return UpperText(t) == wanted; });
}

void AddRobotTitle(TNetLink& link, TAreaKind kind, const std::u16string& subject) {
  // A title equal to a stored one once UpperText is applied to both is not added again; the list
  // then stays in std::sort's code-unit order, which is case-sensitive.
  if (HasRobotTitle(link, kind, subject)) return;
  std::vector<std::u16string>& titles = Titles(link, kind);
  titles.push_back(subject);
  std::sort(titles.begin(), titles.end());
}

std::vector<std::u16string> ReadAreaListFile(const std::filesystem::path& file, uint8_t charset) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EIoError("open the area list", file, errno);
  std::string bytes;
  char buffer[65536];
  // Reads the whole file in 64 KiB chunks, retrying reads interrupted by a signal.
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved before close, which may change it.
      const int error = errno;
      ::close(fd);
      throw EIoError("read the area list", file, error);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  std::vector<std::u16string> lines;
  // SplitAnyLines splits the raw bytes, and each line is decoded with the given charset
  // separately.
  for (std::string_view line : SplitAnyLines(bytes)) lines.push_back(DecodeCharset(line, charset));
  return lines;
}

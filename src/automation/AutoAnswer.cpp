/*
 * Decides whether an incoming netmail may get an automatic reply, and keeps the day's record of
 * the senders already answered. MayAnswer checks the area type, the to-user flag, the origin
 * address, sender names that look like robots and subjects that look like replies.
 * TAnswerLog::Claim checks and records a sender under its mutex. It rereads the file when the day
 * changes, then either rewrites the file whole or appends one line.
 */
#include "automation/AutoAnswer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/AtomicFile.h"
#include "core/Disk.h"
#include "core/TextHelpers.h"
#include "msgbase/model/Mail.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/text/Charset.h"
#include "msgbase/text/TextCase.h"

namespace {

// Senders that are programs: area and file robots, gateways, mail daemons.
constexpr std::u16string_view RobotNames[] = {
    u"AREAFIX", u"AREAMGR",  u"AREALINK",      u"ECHOMGR",    u"ECHOMANAGER", u"FILEFIX", u"FILEMGR",
    u"ALLFIX",  u"RAID",     u"SQAFIX",        u"PING",       u"TRACE",       u"FTRACK",  u"FIDOGATE",
    u"HPT",     u"POSTMASTER", u"MAILER-DAEMON", u"UUCP",     u"SYSTEM",
};

// Subjects that automatic replies carry, in this program and others.
constexpr std::u16string_view AutoSubjects[] = {u"AUTOMATIC REPLY", u"AUTO-REPLY", u"AUTOREPLY",
                                                u"AUTO REPLY",      u"OUT OF OFFICE", u"ABWESENHEIT"};

// A sender is a robot on an exact match with the list, or when the name contains SECRETARY or
// ROBOT; this also catches the "Harbinet Secretary" replies sent by this program.
bool IsRobot(const std::u16string& upperFrom) {
  for (std::u16string_view robot : RobotNames)
    if (upperFrom == robot) return true;
  return upperFrom.find(u"SECRETARY") != std::u16string::npos || upperFrom.find(u"ROBOT") != std::u16string::npos;
}

// Strips any number of leading RE: or AW: prefixes, trimming after each, and then matches by
// prefix; for example, "RE: AW:AUTO-REPLY: BACK" becomes "AUTO-REPLY: BACK" and matches.
bool IsAutomaticReply(std::u16string upperSubject) {
  while (upperSubject.starts_with(u"RE:") || upperSubject.starts_with(u"AW:"))
    upperSubject = std::u16string(TrimText(std::u16string_view(upperSubject).substr(3)));
  for (std::u16string_view subject : AutoSubjects)
    if (upperSubject.starts_with(subject)) return true;
  return false;
}

// Adds `line` at the end of `file`, made 0600 when missing; throws EIoError.
void AppendToFile(const std::filesystem::path& file, const std::string& line) {
  const int fd = Disk().Open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) throw EIoError("open", file, errno);
  for (size_t done = 0; done < line.size();) {
    const ssize_t n = Disk().Write(fd, line.data() + done, line.size() - done);
    // An interrupted write is retried; a write of zero bytes is reported as EIO so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      throw EIoError("write", file, error);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) throw EIoError("close", file, errno);
}

// An entry is the address text followed by the trimmed, uppercased name, so differences in case or
// surrounding spaces do not make a second entry for the same sender.
std::string Entry(TFidoAddr address, const std::u16string& name) {
  return AddrToStr(address) + " " + Utf16ToUtf8(UpperText(TrimText(name)));
}

}  // namespace

bool MayAnswer(const TMail& mail, uint8_t areaType) {
  const TMailHeader& h = mail.Header;
  if (areaType != AreaType::Netmail || !h.Has(MailStatus::ToUser)) return false;
  if (h.OrigAddr.Zone == 0 || h.OrigAddr.Net == 0) return false;
  // The sender's name and the subject are decoded with the charset named by the message's kludges
  // before they are compared.
  const uint8_t charset = mail.CharsetFromKludges();
  const std::u16string from = UpperText(TrimText(DecodeCharset(h.FromName.View(), charset)));
  if (from.empty() || IsRobot(from)) return false;
  return !IsAutomaticReply(UpperText(TrimText(DecodeCharset(h.Subject.View(), charset))));
}

bool TAnswerLog::Claim(TFidoAddr address, const std::u16string& name, long long day) {
  std::lock_guard lock(mutex_);
  // The first claim on a new day rereads the file, which resets the set when the file holds a
  // different day.
  if (day_ != day) Read(day);
  const std::string entry = Entry(address, name);
  if (answered_.contains(entry)) return false;
  // The entry is written before it goes into the set, so if the write throws, the sender is not
  // marked as answered.
  Record(entry);
  answered_.insert(entry);
  return true;
}

void TAnswerLog::Record(const std::string& entry) {
  if (fileIsOfDay_) {
    AppendToFile(file_, entry + "\n");
    return;
  }
  // Rewrites the whole file: the day line, each sender already in memory, and then the new sender.
  std::string bytes = std::to_string(day_) + "\n";
  for (const std::string& line : answered_) bytes += line + "\n";
  WriteFileAtomically(file_, bytes + entry + "\n", 0600);
  fileIsOfDay_ = true;
}

void TAnswerLog::Read(long long day) {
  day_ = day;
  answered_.clear();
  fileIsOfDay_ = false;
  std::ifstream in(file_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream lines(bytes);
  std::string line;
  // A missing file, or a first line that names a different day, leaves the set empty and
  // fileIsOfDay_ false, so the next Record rewrites the file.
  if (!std::getline(lines, line) || line != std::to_string(day)) return;
  while (std::getline(lines, line))
    if (!line.empty()) answered_.insert(line);
  // A last line without its end (cut by a crash) is rewritten, not appended to.
  fileIsOfDay_ = bytes.ends_with('\n');
}

#include "automation/AutoAnswer.h"

#include <fstream>
#include <sstream>

#include "core/AtomicFile.h"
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

bool IsRobot(const std::u16string& upperFrom) {
  for (std::u16string_view robot : RobotNames)
    if (upperFrom == robot) return true;
  return upperFrom.find(u"SECRETARY") != std::u16string::npos || upperFrom.find(u"ROBOT") != std::u16string::npos;
}

bool IsAutomaticReply(std::u16string upperSubject) {
  while (upperSubject.starts_with(u"RE:") || upperSubject.starts_with(u"AW:"))
    upperSubject = std::u16string(TrimText(std::u16string_view(upperSubject).substr(3)));
  for (std::u16string_view subject : AutoSubjects)
    if (upperSubject.starts_with(subject)) return true;
  return false;
}

std::string Entry(TFidoAddr address, const std::u16string& name) {
  return AddrToStr(address) + " " + Utf16ToUtf8(UpperText(TrimText(name)));
}

}  // namespace

bool MayAnswer(const TMail& mail, uint8_t areaType) {
  const TMailHeader& h = mail.Header;
  if (areaType != AreaType::Netmail || !h.Has(MailStatus::ToUser)) return false;
  if (h.OrigAddr.Zone == 0 || h.OrigAddr.Net == 0) return false;
  const uint8_t charset = mail.CharsetFromKludges();
  const std::u16string from = UpperText(TrimText(DecodeCharset(h.FromName.View(), charset)));
  if (from.empty() || IsRobot(from)) return false;
  return !IsAutomaticReply(UpperText(TrimText(DecodeCharset(h.Subject.View(), charset))));
}

bool TAnswerLog::Claim(TFidoAddr address, const std::u16string& name, long long day) {
  std::lock_guard lock(mutex_);
  if (day_ != day) Read(day);
  const std::string entry = Entry(address, name);
  if (answered_.contains(entry)) return false;
  std::string bytes = std::to_string(day) + "\n";
  answered_.insert(entry);
  for (const std::string& line : answered_) bytes += line + "\n";
  try {
    WriteFileAtomically(file_, bytes, 0600);
  } catch (...) {
    answered_.erase(entry);
    throw;
  }
  return true;
}

void TAnswerLog::Read(long long day) {
  day_ = day;
  answered_.clear();
  std::ifstream in(file_);
  std::string line;
  if (!std::getline(in, line) || line != std::to_string(day)) return;
  while (std::getline(in, line))
    if (!line.empty()) answered_.insert(line);
}

#pragma once
// Which messages the Secretary answers, and the record of whom it answered
// today. Only a personal netmail (to the user, in a netmail area) from a
// readable address is answered; never a robot or another automatic reply
// (two programs answering each other would never stop), and a sender at
// most once a day.
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "core/FidoAddr.h"

class TMail;

// The name and subject automatic replies carry.
inline constexpr char16_t AnswerFromName[] = u"Harbinet Secretary";
inline constexpr char16_t AnswerSubject[] = u"Automatic Reply";

// True when `mail`, stored into an area of type `areaType`, may be answered
// at all (the daily limit aside).
bool MayAnswer(const TMail& mail, uint8_t areaType);

// Senders answered on one local calendar day, kept in a file of the message
// base ("Harbinet.Answered": the day, then one sender a line), so the limit
// holds across runs. The first answer of a day replaces the file
// atomically; every further one appends its line, so an answer costs the
// same however many were made before. A line cut short by a crash costs at
// most that sender's second answer. Safe for the import and the export
// thread at once.
class TAnswerLog {
public:
  explicit TAnswerLog(std::filesystem::path file) : file_(std::move(file)) {}
  // True, and the sender is recorded, when (address, name) was not
  // answered on `day` (days since 1970-01-01). Throws EIoError when the
  // record cannot be written.
  bool Claim(TFidoAddr address, const std::u16string& name, long long day);

private:
  void Read(long long day);
  void Record(const std::string& entry);

  std::filesystem::path file_;
  std::mutex mutex_;
  long long day_ = -1;
  bool fileIsOfDay_ = false;  // the file holds day_ and whole lines: answers append
  std::set<std::string> answered_;
};

inline constexpr char AnswerLogName[] = "Harbinet.Answered";

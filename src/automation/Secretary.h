#pragma once
// The Secretary: one filter list applied to the messages of an import or an
// export, as that run's filter step.
//
// Guarantees:
// - A filter that fails on a message (a copy area that cannot be made, an
//   answer that cannot be recorded) leaves that message as it came: its
//   flags and kill request are undone, no copy or answer of it is stored,
//   and the report names the filter and the reason. The run goes on.
// - Copies and answers are handed to the run (TFilterOutcome::Made) only
//   when every filter has run without failing.
// - Address-book changes run on the owner's thread (the host's).
// - An external program gets the message in a private directory (0700, the
//   file 0600), runs from an argument vector in its own process group, and
//   is killed when it outlives its deadline; the run goes on.
// - An automatic answer goes only where MayAnswer allows, at most once per
//   sender and day, from the user's own address at the uplink that best
//   matches the sender; at most MaxAnswers per run (a flood of mail from
//   invented names gets no flood of answers), the others are counted in
//   Undone().
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "automation/FilterList.h"
#include "tosser/TossSteps.h"

class TAnswerLog;
class TUplinkSource;
struct TContacts;

struct TSecretaryConfig {
  std::chrono::milliseconds LaunchDeadline = std::chrono::minutes(5);
  int MaxAnswers = 50;  // automatic answers per run
  // Where the private directories for external programs are made.
  std::filesystem::path TempDir = std::filesystem::temp_directory_path();
};

class TSecretary : public TFilterStep {
public:
  // The filters, contacts and uplinks must stay unchanged by others while a
  // run applies them (the contacts change only through the host's owner
  // thread). `answered` may be null: then nothing is answered.
  TSecretary(const TFilterList& filters, TContacts& contacts, const TUplinkSource& uplinks, TAnswerLog* answered,
             TSecretaryConfig config = {});

  void ResetHits() override;
  TFilterOutcome Apply(TMail& mail, const TArea& target, TFilterHost& host) override;
  std::vector<std::pair<std::u16string, int>> Hits() const override;
  std::vector<std::u16string> Undone() const override;

private:
  struct TMade;
  bool Execute(const TFilter& filter, TMail& mail, const TArea& target, TFilterHost& host, TMade& made);
  void Copy(const TFilter& filter, const TMail& mail, TFilterHost& host, TMade& made);
  void Launch(const TFilter& filter, const TMail& mail, TMade& made);
  void Answer(const TFilter& filter, const TMail& mail, const TArea& target, TFilterHost& host, TMade& made);
  void ChangeGroups(const TFilter& filter, const TMail& mail, TFilterHost& host);

  const TFilterList& filters_;
  TContacts& contacts_;
  const TUplinkSource& uplinks_;
  TAnswerLog* answered_;
  TSecretaryConfig config_;
  std::vector<int> hits_;
  int answers_ = 0;     // answers made in this run
  int unanswered_ = 0;  // answers left out in this run because of MaxAnswers
};

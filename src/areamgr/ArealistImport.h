#pragma once
// Area lists in netmail from an uplink's robots. A netmail is one when it
// comes from an uplink's address (all four numbers), its sender is the
// uplink's AreaFix sender (echo areas) or FileScan sender (file areas; the
// AreaFix sender wins when both are equal) and its subject is one of that
// robot's titles (case ignored). Its text without kludges is read with the
// uplink's layout for that robot.
//
// TAreaManagerStep is the import's area-list step: it recognises and parses
// on the import thread, which only reads the uplink list, and merges on the
// thread that owns the area managers, so a window showing them never sees
// a list change under it.
#include <optional>
#include <vector>

#include "areamgr/AreaListParse.h"
#include "areamgr/AreaManager.h"
#include "tosser/TossSteps.h"

class TLinkList;
class TMail;

struct TArealistMatch {
  int Uplink = 0;
  TAreaKind Kind = TAreaKind::Echo;
  std::vector<TListedArea> Areas;
};

std::optional<TArealistMatch> RecognizeArealist(const TMail& mail, const TLinkList& links);

class TAreaManagerStep : public TArealistStep {
public:
  TAreaManagerStep(const TLinkList& links, TAreaManager& echo, TAreaManager& file);
  std::optional<TArealistImport> TryImport(const TMail& mail, TAreaListOwner& owner) override;

private:
  const TLinkList& links_;
  TAreaManager& echo_;
  TAreaManager& file_;
};

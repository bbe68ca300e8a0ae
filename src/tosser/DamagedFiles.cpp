/*
 * Moves damaged files into a side directory of the inbound and builds the words that describe what
 * a damaged packet lost.
 */
#include "tosser/DamagedFiles.h"

#include <vector>

#include "core/AtomicFile.h"
#include "core/Disk.h"
#include "core/MsgLangRes.h"
#include "tosser/InboundFiles.h"
#include "tosser/TossTexts.h"

namespace fs = std::filesystem;

std::string MoveAside(const fs::path& file, const fs::path& inbound, std::string_view dirName) {
  const fs::path directory = inbound / dirName;
  if (!CreateDirectories(directory)) throw EIoError("Cannot create", directory, errno);
  // The name MoveFileUnique returns is used in the result, since the file may be placed under
  // another name to avoid replacing one already there.
  const std::string placed = std::string(dirName) + "/" + MoveFileUnique(file, directory);
  // Both directories are synced so the new entry and the removal of the old one are on the disk
  // before the function returns.
  SyncDirectory(directory);
  SyncDirectory(file.parent_path());
  return placed;
}

std::u16string DamageText(const TPacketDamage& damage) {
  std::vector<std::u16string> parts;
  if (damage.Places > 0)
    parts.push_back(TossText("MSG_DamageSkipped", {TossCount("MSG_CountBytes", static_cast<long long>(damage.SkippedBytes)),
                                                   TossCount("MSG_CountPlaces", static_cast<long long>(damage.Places)),
                                                   NumberText(static_cast<long long>(damage.FirstSkipped))}));
  if (damage.CutMessages > 0)
    parts.push_back(
        TossText("MSG_DamageCut", {TossCount("MSG_CountMessages", static_cast<long long>(damage.CutMessages))}));
  if (damage.EndMarkerMissing) parts.push_back(TossText("MSG_DamageNoEnd"));
  std::u16string text;
  // Parts are joined by "; " with none leading: a cut and a missing end marker give the cut text,
  // "; ", then the end text, and no damage gives an empty string.
  for (const std::u16string& part : parts) text += (text.empty() ? u"" : u"; ") + part;
  return text;
}

#include "tosser/PckList.h"

#include <fstream>

#include "core/CharsetCodePage.h"
#include "core/CodePages.h"
#include "core/ExternalProgram.h"
#include "core/Log.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "core/UserNotifier.h"
#include "core/WinRegistry.h"
#include "tosser/ArchiveExtractor.h"
#include "tosser/ExternalUnpacker.h"
#include "tosser/UnpackTarget.h"

namespace fs = std::filesystem;

namespace {
const TMsgText Texts[] = {
    {"MSG_UnpackError", u"Fehler beim Entpacken: %s"},
};
const TsmlMsgLangRes Messages("TPckList", Texts);


constexpr const char* ItemPrefix = "Packer";

std::string ItemKey(int n) { return std::string(TPckList::ListKey) + "\\" + ItemPrefix + std::to_string(n); }

const TSingleByteCodePage& Ansi() {
  static const TSingleByteCodePage ansi(1252, Cp1252Unicode);
  return ansi;
}

// Runs the unpacker the packer names; false when it is an external program
// that failed or an INTEGRATED command naming no known format.
bool RunUnpacker(const TPacker& packer, const fs::path& archive, TUnpackTarget& target,
                 const TUnpackControl& control) {
  switch (IntegratedUnpackerOf(packer.UnPack)) {
    case TIntegratedUnpacker::Zip:
      ExtractArchive(archive, TArchiveFormat::Zip, target, control);
      return true;
    case TIntegratedUnpacker::Lha:
      ExtractArchive(archive, TArchiveFormat::Lha, target, control);
      return true;
    case TIntegratedUnpacker::Rar:
      ExtractArchive(archive, TArchiveFormat::Rar, target, control);
      return true;
    case TIntegratedUnpacker::Arj:
      return RunExternalUnpacker({"arj", "e", "-y"}, archive, ".arj", target, control, "arj");
    case TIntegratedUnpacker::Arc:
      return RunExternalUnpacker({"nomarch", "-U"}, archive, ".arc", target, control, "nomarch");
    case TIntegratedUnpacker::None:
      break;
  }
  if (NamesIntegratedUnpacker(packer.UnPack))
    return false;
  std::vector<std::string> argv = SplitCommandLine(packer.UnPack);
  if (argv.empty())
    throw EUnpackError("no unpack command is given");
  return RunExternalUnpacker(std::move(argv), archive, {}, target, control);
}

}  // namespace

void TPckList::Load(const TWinRegistry& store) {
  BeginUpdate();
  Clear();
  const int count = store.ReadCount(ListKey, ItemPrefix);
  for (int n = 1; n <= count; ++n) {
    auto packer = std::make_unique<TPacker>();
    packer->Load(store, ItemKey(n));
    const std::u16string name = store.ValueExists(ItemKey(n), "Name")
                                    ? Ansi().Decode(store.ReadString(ItemKey(n), "Name", ""))
                                    : std::u16string(u"?");
    Add(name, std::move(packer));
  }
  EndUpdate();
}

void TPckList::Save(TWinRegistry& store) const {
  for (int i = 0; i < Count(); ++i) {
    Item(i)->Save(store, ItemKey(i + 1));
    store.WriteString(ItemKey(i + 1), "Name", Ansi().Encode(Name(i)));
  }
  store.WriteInteger(ListKey, "Count", Count());
  store.RemoveItemsAbove(ListKey, ItemPrefix, Count());
}

TPacker* TPckList::FindUnpacker(const fs::path& file) const {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (SignatureMatches(*Item(i), in))
      return Item(i);
  return nullptr;
}

TUnpackResult TPckList::Unpack(const TPacker& packer, const fs::path& archive, const fs::path& destination,
                               const TUnpackLimits& limits, std::stop_token stop) const {
  std::error_code sizeError;
  const uintmax_t archiveSize = fs::file_size(archive, sizeError);
  const TUnpackControl control{stop, std::chrono::steady_clock::now() + UnpackTimeLimit,
                               limits.OutputBudget(sizeError ? 0 : archiveSize)};
  TUnpackTarget target(destination);
  try {
    if (!RunUnpacker(packer, archive, target, control)) {
      LogWarning("Unpacking " + archive.string() + " with \"" + packer.UnPack + "\" failed");
      return TUnpackResult::Failed;
    }
    target.Commit();
    return TUnpackResult::Ok;
  } catch (const EUnpackTooBig& e) {
    LogWarning("Unpacking " + archive.string() + ": " + e.what());
    return TUnpackResult::TooBig;
  } catch (const EUnpackAborted&) {
    LogInfo("Unpacking " + archive.string() + " was cancelled");
  } catch (const EUnpackError& e) {
    // The error names the archive; the user sees it once.
    UserNotifier().ShowError(Messages.Format("MSG_UnpackError", {Utf8ToUtf16(e.what())}));
  }
  return TUnpackResult::Failed;
}

/*
 * Reads and writes one uplink's settings in the configuration store, and closes its properties
 * window when the uplink is destroyed. Load goes through TLinkReader, which reads people's texts
 * either as wide texts or as Windows-1252 texts, and then clamps every numeric field. Save always
 * writes the current form, so an uplink loaded from the legacy form is stored in the current form
 * on its next save.
 */
#include "areamgr/NetLink.h"

#include <algorithm>

#include "core/CharsetCodePage.h"
#include "core/CodePages.h"
#include "core/WinRegistry.h"

namespace {

// Reads people's texts in either generation: wide texts in the current form,
// Windows-1252 texts in the legacy one.
class TLinkReader {
public:
  // Keeps references to the store and the key, so a reader must not outlive its arguments; Load
  // keeps it as a local.
  TLinkReader(const TWinRegistry& store, const std::string& key, bool wide)
      : store_(store), key_(key), wide_(wide) {}

  // In the legacy form a missing value is checked first and keeps `def`, because the narrow read's
  // empty default cannot be told apart from a stored empty text.
  std::u16string Text(const std::string& name, const std::u16string& def) const {
    if (wide_)
      return store_.ReadWideString(key_, name, def);
    if (!store_.ValueExists(key_, name))
      return def;
    return Ansi().Decode(store_.ReadString(key_, name, ""));
  }

  // A list lives in a subkey of the uplink's key, for example key\AreaFixTitles; legacy entries
  // are decoded from Windows-1252 one at a time.
  std::vector<std::u16string> TextList(const std::string& subKey) const {
    std::vector<std::u16string> list;
    if (wide_) {
      store_.ReadWideStringList(key_ + "\\" + subKey, list);
      return list;
    }
    std::vector<std::string> narrow;
    store_.ReadStringList(key_ + "\\" + subKey, narrow);
    for (const std::string& s : narrow)
      list.push_back(Ansi().Decode(s));
    return list;
  }

  // Addresses are narrow text in both forms, and StrToAddr parses them into the copy of `def` that
  // is then returned.
  TFidoAddr Address(const std::string& name, TFidoAddr def) const {
    StrToAddr(store_.ReadString(key_, name, ""), def);
    return def;
  }

private:
  static const TSingleByteCodePage& Ansi() {
    static const TSingleByteCodePage ansi(1252, Cp1252Unicode);
    return ansi;
  }

  const TWinRegistry& store_;
  const std::string& key_;
  bool wide_;
};

}  // namespace

TNetLink::TNetLink() = default;

// An uplink that is being freed closes its open properties window, so that no window is left
// editing a destroyed object.
TNetLink::~TNetLink() {
  if (PropertiesWindow)
    PropertiesWindow->CloseView();
}

void TNetLink::Load(const TWinRegistry& store, const std::string& key, bool wide) {
  const TLinkReader in(store, key, wide);
  Name = in.Text("Name", Name);
  Sysop = in.Text("Sysop", Sysop);
  UplinkAddress = in.Address("Uplinkaddress", UplinkAddress);
  // The domain, the passwords, the session and the packer are single-byte in both forms, so they
  // are read straight from the store and not through the reader.
  Domain = store.ReadString(key, "Domain", Domain);
  SysopAddress = in.Address("Sysopaddress", SysopAddress);
  Password = store.ReadString(key, "Password", Password);
  Session = store.ReadString(key, "Session", Session);
  Mailbox = store.ReadInteger(key, "Mailbox", Mailbox);
  Active = store.ReadBool(key, "Active", Active);
  UsePacker = store.ReadBool(key, "UsePacker", UsePacker);
  Packer = store.ReadString(key, "Packer", Packer);

  AreaFix = store.ReadString(key, "AreaFix", AreaFix);
  AFReceiver = in.Text("AFReceiver", AFReceiver);
  AFSender = in.Text("AFSender", AFSender);
  AFNameO = store.ReadInteger(key, "AFNameO", AFNameO);
  AFDescO = store.ReadInteger(key, "AFDescO", AFDescO);
  AFDescL = store.ReadInteger(key, "AFDescL", AFDescL);
  AreaFixTitles = in.TextList("AreaFixTitles");

  FileScan = store.ReadString(key, "FileScan", FileScan);
  FSReceiver = in.Text("FSReceiver", FSReceiver);
  FSSender = in.Text("FSSender", FSSender);
  FSNameO = store.ReadInteger(key, "FSNameO", FSNameO);
  FSDescO = store.ReadInteger(key, "FSDescO", FSDescO);
  FSDescL = store.ReadInteger(key, "FSDescL", FSDescL);
  FileScanTitles = in.TextList("FileScanTitles");
  // Clamping last brings stored values that are out of range back into range; for example, an
  // AFNameO of 0 becomes 1 and an FSDescL of 9 becomes 5.
  ClampRanges();
}

// Writes every text through WriteWideString, whatever form it was loaded from; the title lists go
// to the same subkeys that Load reads.
void TNetLink::Save(TWinRegistry& store, const std::string& key) const {
  store.WriteWideString(key, "Name", Name);
  store.WriteWideString(key, "Sysop", Sysop);
  store.WriteString(key, "Uplinkaddress", AddrToStr(UplinkAddress));
  store.WriteString(key, "Domain", Domain);
  store.WriteString(key, "Sysopaddress", AddrToStr(SysopAddress));
  store.WriteString(key, "Password", Password);
  store.WriteString(key, "Session", Session);
  store.WriteInteger(key, "Mailbox", Mailbox);
  store.WriteBool(key, "Active", Active);
  store.WriteBool(key, "UsePacker", UsePacker);
  store.WriteString(key, "Packer", Packer);

  store.WriteString(key, "AreaFix", AreaFix);
  store.WriteWideString(key, "AFReceiver", AFReceiver);
  store.WriteWideString(key, "AFSender", AFSender);
  store.WriteInteger(key, "AFNameO", AFNameO);
  store.WriteInteger(key, "AFDescO", AFDescO);
  store.WriteInteger(key, "AFDescL", AFDescL);
  store.WriteWideStringList(key + "\\AreaFixTitles", AreaFixTitles);

  store.WriteString(key, "FileScan", FileScan);
  store.WriteWideString(key, "FSReceiver", FSReceiver);
  store.WriteWideString(key, "FSSender", FSSender);
  store.WriteInteger(key, "FSNameO", FSNameO);
  store.WriteInteger(key, "FSDescO", FSDescO);
  store.WriteInteger(key, "FSDescL", FSDescL);
  store.WriteWideStringList(key + "\\FileScanTitles", FileScanTitles);
}

void TNetLink::ClampRanges() {
  // Any mailbox position below -1 becomes -1 (none); a position past the end of the mailbox list
  // is left to ForgetMailboxesFrom.
  Mailbox = std::max(Mailbox, -1);
  AFNameO = std::clamp(AFNameO, MinNameColumn, MaxNameColumn);
  AFDescO = std::clamp(AFDescO, MinDescColumn, MaxDescColumn);
  AFDescL = std::clamp(AFDescL, MinDescLine, MaxDescLine);
  FSNameO = std::clamp(FSNameO, MinNameColumn, MaxNameColumn);
  FSDescO = std::clamp(FSDescO, MinDescColumn, MaxDescColumn);
  FSDescL = std::clamp(FSDescL, MinDescLine, MaxDescLine);
}

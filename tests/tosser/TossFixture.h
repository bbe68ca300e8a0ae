#pragma once
// A profile for import tests: an inbound, a message base with NETMAIL, BAD
// and DUPES, a configuration file holding the area list, a duplicate ring,
// the standard packers, and a view that records what the import shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "core/Errors.h"
#include "core/TextHelpers.h"
#include "core/WinRegistry.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "tosser/DupeChecker.h"
#include "tosser/PackerUpgrades.h"
#include "tosser/PacketFixture.h"
#include "tosser/PckList.h"
#include "tosser/TossRun.h"

namespace tosstest {

namespace fs = std::filesystem;

class TRecordingView : public TTossView {
public:
  void AddReportLine(const std::u16string& line) override { Lines.push_back(Utf16ToUtf8(line)); }
  void AddToSysopLine(const std::u16string& line) override { ToSysop.push_back(Utf16ToUtf8(line)); }
  void SetCaption(const std::u16string& text) override {
    Captions.push_back(Utf16ToUtf8(text));
    if (OnCaption) OnCaption(Captions.back());
  }
  void AreaStored(TArea& area) override {
    if (OnAreaStored) OnAreaStored(area);
  }
  void TossFinished(const TTossCounters& counters) override {
    Finished = true;
    Final = counters;
  }

  // Whether a report line (after its time stamp) is `text`.
  bool HasLine(const std::string& text) const {
    for (const std::string& line : Lines)
      if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) return true;
    return false;
  }

  std::vector<std::string> Lines, ToSysop, Captions;
  std::function<void(TArea&)> OnAreaStored;
  std::function<void(const std::string&)> OnCaption;
  bool Finished = false;
  TTossCounters Final;
};

// An echomail message of `tag` with a MSGID of `serial`.
inline TPackedMsg Echo(const std::string& tag, int serial, const std::string& body = "Hello all\r") {
  TPackedMsg m;
  char id[16];
  std::snprintf(id, sizeof id, "%08x", serial);
  m.Subject = "Subject " + std::to_string(serial);
  m.Text = "AREA:" + tag + "\r\x01MSGID: 2:5020/1042.3 " + id + "\r" + body + "--- test\r * Origin: Test (2:5020/1042.3)\rSEEN-BY: 5020/1042\r";
  return m;
}

inline TPackedMsg Netmail(const std::string& to, int serial) {
  TPackedMsg m;
  char id[16];
  std::snprintf(id, sizeof id, "%08x", serial);
  m.To = to;
  m.Subject = "Netmail " + std::to_string(serial);
  m.Text = "\x01INTL 2:5020/1042 2:5020/1\r\x01TOPT 7\r\x01MSGID: 2:5020/1 " + std::string(id) + "\rPrivate words\r";
  return m;
}

class TTossProfile {
public:
  TTossProfile() {
    Inbound = Dir.Path() / "in";
    Base = Dir.Path() / "base";
    fs::create_directories(Inbound);
    fs::create_directories(Base);
    Areas.SetDirectory(Base);
    Areas.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
    Areas.AddAreaSilently("BAD", "BAD", AreaType::Badmail, -1);
    Areas.AddAreaSilently("DUPES", "DUPES", AreaType::Dupes, -1);
    Dupes = std::make_unique<TDupeChecker>(Base / std::string(DupeFileName));
    Config.Inbound = Inbound;
    Config.SysopNames = {"Test Point"};
    TWinRegistry store;
    ApplyPackerUpgrades(Packers, store);
  }

  TArea& AddEcho(const std::string& name) {
    return *Areas.AddAreaSilently(name, name, AreaType::Echomail, 0);
  }

  TTossContext Context() {
    TTossContext c;
    c.Areas = &Areas;
    c.Dupes = Dupes.get();
    c.Packers = &Packers;
    c.FindUplink = FindUplink;
    c.SaveConfiguration = [this] { SaveConfiguration(); };
    return c;
  }

  // Writes the area list into the configuration file; a set SaveError
  // makes it fail instead.
  void SaveConfiguration() {
    if (!SaveError.empty()) throw EHarbinet(SaveError);
    TWinRegistry store;
    Areas.Save(store);
    store.Save(ConfigFile());
  }
  // The area list as the next start of the program reads it, with the
  // duplicate ring as saved.
  void Restart() {
    TWinRegistry store;
    store.Load(ConfigFile());
    Areas.Load(store, Base, 1, 0);
    Dupes = std::make_unique<TDupeChecker>(Base / std::string(DupeFileName));
  }
  fs::path ConfigFile() const { return Dir.Path() / "harbinet.reg"; }

  // Runs one import to its end.
  std::unique_ptr<TTossRun> Toss(std::stop_token stop = {}) {
    View = TRecordingView();
    auto run = std::make_unique<TTossRun>(Config, Context(), View);
    run->Run(stop);
    return run;
  }

  void WritePacket(const std::string& name, const std::vector<TPackedMsg>& msgs,
                   TPacketHeader header = SamplePacketHeader()) {
    WriteBytes(Inbound / name, PacketBytes(header, msgs));
  }

  // The stored messages of an area, in order.
  std::vector<std::unique_ptr<TMail>> Messages(const std::string& name) {
    std::vector<std::unique_ptr<TMail>> out;
    TArea* area = Areas.FindByName(name);
    if (area == nullptr || !area->Open()) return out;
    for (int i = 0; i < area->Count(); ++i) out.push_back(area->ReadMessage(i));
    area->Close();
    return out;
  }
  size_t CountIn(const std::string& name) { return Messages(name).size(); }

  std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path Backup() const { return Inbound / "Backup"; }

  TTempDir Dir;  // first made, last removed
  fs::path Inbound, Base;
  TAreaList Areas;
  std::unique_ptr<TDupeChecker> Dupes;
  TPckList Packers;
  TTossConfig Config;
  std::function<int(const TFidoAddr&)> FindUplink;
  std::string SaveError;
  TRecordingView View;
};

}  // namespace tosstest

#pragma once
// The export's journal "Harbinet.Scan" in the message base directory. It
// exists while a written packet is being listed in its flow file and its
// messages marked sent, so that an export stopped in between (a crash, the
// power) is finished by the next one and no message goes out twice or not
// at all:
// - the packet is not listed (it was written, the flow file never named
//   it): the packet is removed, its messages stay unsent and go in the next
//   packet;
// - the packet is listed, or gone (listed and sent already): its messages
//   are marked sent.
// The journal is replaced atomically; a damaged one reads as none.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tosser/DupeChecker.h"

inline constexpr std::string_view ExportJournalName = "Harbinet.Scan";

struct TExportJournal {
  std::filesystem::path Packet;    // the written packet
  std::filesystem::path FlowFile;  // the flow file that lists it
  std::filesystem::path AreaBase;  // the area's files without extension
  struct TMessage {
    int Index = 0;  // where the message was when it was picked
    TDupeKey Key;
    bool operator==(const TMessage&) const = default;
  };
  std::vector<TMessage> Messages;

  // Whether the flow file names the packet still to be sent, or the packet
  // left already.
  bool PacketListed() const;

  // The journal stored in `directory`; nullopt when there is none or it is
  // damaged (logged).
  static std::optional<TExportJournal> Load(const std::filesystem::path& directory);
  // Throws EIoError.
  void Save(const std::filesystem::path& directory) const;
  static void Remove(const std::filesystem::path& directory);

  // The text form: a header line, "packet", "flow" and "area" lines with a
  // path each, then "mail INDEX KEY CHECK" lines. Parse throws EHarbinet.
  std::string Text() const;
  static TExportJournal Parse(std::string_view text);
  bool operator==(const TExportJournal&) const = default;
};

#pragma once
// The outbound: everything that waits to be sent, in the common FidoNet
// outbound layout (one directory per zone, a node's files named after its
// net and node, flow files listing files to send with what to do with each
// afterwards). The exporter and hatching add to it, the mailer builds its
// send list from it and reports each sent file back, the main window shows
// it.
//
// The picture in memory is only as fresh as the last Rescan; writers
// (AddToFlow, packets) work on the disk. Other mailers may share the
// directory: writers hold the node's busy flag (BusyFlagPath) while they
// change its files, and names are written in lower case.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/FidoAddr.h"
#include "outbound/OutboundNames.h"

class TFlowFile;
class TOutboundDirectory;

// Something to send: a node's own outbound file or a file a flow file lists.
class TOutboundItem {
public:
  virtual ~TOutboundItem() = default;
  // The file's size in bytes; -1 when it does not exist.
  int64_t GetSize() const;
  virtual std::filesystem::path GetPath() const = 0;
  // What is done after the file was sent; false when it failed.
  virtual bool Done() = 0;
};

// A file a flow file lists.
class TReferenceFileItem : public TOutboundItem {
public:
  TReferenceFileItem(TFlowFile& owner, TFlowLine line);
  // The full path (a relative one is taken from the flow file's directory).
  std::filesystem::path GetPath() const override;
  // Removes the file's lines from the flow file, then carries out the
  // disposition (delete or truncate the file).
  bool Done() override;
  // Carries out the disposition alone, once the lines have left the flow
  // file.
  bool Dispose();
  // "Do not send": removes the file's lines and deletes the file only when
  // `deleteFile` is set.
  bool Withdraw(bool deleteFile);
  const std::string& Path() const { return line_.Path; }
  TDisposition Disposition() const { return line_.Disposition; }
  TReferencedKind Kind() const { return kind_; }
  const TFlowFile& Owner() const { return owner_; }

private:
  TFlowFile& owner_;
  TFlowLine line_;
  TReferencedKind kind_;
};

// A node's file in a zone directory, or a point's in its point directory
// there: a packet, flow file or request.
class TFlowFile : public TOutboundItem {
public:
  // `fileName` is relative to the zone directory; `address` is whose file it is.
  TFlowFile(const TOutboundDirectory& directory, std::string fileName, const TOutboundName& name, TFidoAddr address);
  std::filesystem::path GetPath() const override;
  // Deletes the file.
  bool Done() override;
  // Reads the listed files (flow files only); a file that cannot be read
  // gives the lines read so far.
  void LoadItems();
  const std::vector<std::unique_ptr<TReferenceFileItem>>& Items() const { return items_; }
  TOutboundKind Kind() const { return kind_; }
  uint8_t Flavour() const { return flavour_; }
  const TFidoAddr& Address() const { return address_; }
  const std::string& FileName() const { return fileName_; }

private:
  const TOutboundDirectory& directory_;
  std::vector<std::unique_ptr<TReferenceFileItem>> items_;
  TOutboundKind kind_;
  uint8_t flavour_;
  TFidoAddr address_;
  std::string fileName_;
};

// One zone's directory. Creating it creates the directory on disk when it
// is missing and reads the node files in it and the points' files in its
// point directories.
class TOutboundDirectory {
public:
  TOutboundDirectory(std::filesystem::path path, uint16_t zone);
  const std::filesystem::path& Path() const { return path_; }
  uint16_t Zone() const { return zone_; }
  const std::vector<std::unique_ptr<TFlowFile>>& Items() const { return items_; }

private:
  void ReadPointDirectory(const std::filesystem::path& directory, const TOutboundName& boss);

  std::filesystem::path path_;
  uint16_t zone_;
  std::vector<std::unique_ptr<TFlowFile>> items_;
};

class TOutbound {
public:
  TOutbound(std::filesystem::path baseDir, uint16_t defaultZone);
  // Takes a new base directory and rescans when it differs.
  void SetBaseDir(std::filesystem::path baseDir);
  const std::filesystem::path& BaseDir() const { return baseDir_; }
  uint16_t DefaultZone() const { return defaultZone_; }
  // Reads the zone directories and their node files again.
  void Rescan();
  const std::vector<std::unique_ptr<TOutboundDirectory>>& Directories() const { return directories_; }
  TOutboundDirectory* FindDirectory(uint16_t zone) const;
  // FindDirectory, or the zone's directory made now.
  TOutboundDirectory& GetDirectory(uint16_t zone);

  // The directory of `zone` by name; nothing is created.
  std::filesystem::path ZoneDirectoryPath(uint16_t zone) const;
  // The address's normal flow file in its own place: an existing one of
  // any case, else the lower-case name. A point's lies in its boss's point
  // directory, where the send list for that point looks.
  std::filesystem::path FlowFilePath(const TFidoAddr& address) const;
  // Where the address's own files lie: the zone directory for a node, the
  // point directory in it for a point. Nothing is created.
  std::filesystem::path OwnPlacePath(const TFidoAddr& address) const;
  // The address's own file with `extension` (".req") in its own place: an
  // existing one of any case, else the lower-case name.
  std::filesystem::path OwnFilePath(const TFidoAddr& address, std::string_view extension) const;
  // The busy flag of the address's own place (a point's lies in its point
  // directory, where other mailers look for it).
  std::filesystem::path BusyFlagPath(const TFidoAddr& address) const;
  // OwnPlacePath, with the zone directory and a point's directory made
  // when missing. Throws EIoError when they cannot be made.
  std::filesystem::path MakeOwnPlace(const TFidoAddr& address);
  // Appends `lines` to the address's flow file, making its place when
  // needed. Throws EIoError when they are not on the disk.
  void AddToFlow(const TFidoAddr& address, const std::vector<TFlowLine>& lines);

  // What waits for the remote's `addresses`, after a rescan: packets and
  // listed files that exist, in the order found (a flow file's lines in
  // their order; a file listed twice once), then requests.
  std::vector<TOutboundItem*> SendList(const std::vector<TFidoAddr>& addresses);

private:
  std::filesystem::path baseDir_;
  uint16_t defaultZone_;
  std::vector<std::unique_ptr<TOutboundDirectory>> directories_;
};

// After the files `sent` went out: Done on every entry of `sendList` whose
// full path is exactly one of them (never one that only has the same file
// name), with each flow file rewritten once for all its sent lines before
// any disposition is carried out, so a crash in between leaves a line whose
// file is sent again, never a file lost. Returns the entries done, in the
// order of `sendList`, and whether each succeeded.
std::vector<std::pair<TOutboundItem*, bool>> DoneAfterSending(const std::vector<TOutboundItem*>& sendList,
                                                              const std::set<std::filesystem::path>& sent);

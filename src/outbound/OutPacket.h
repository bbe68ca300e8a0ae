#pragma once
// One packet being written: the messages queued for one destination, the
// origin address used towards it and the packet password. A written packet
// is complete and on the disk, or it does not exist: the file is created
// exclusively (never replacing another), synced before it counts as
// written, and removed when writing fails.
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/FidoAddr.h"
#include "msgbase/model/Mail.h"

class TOutPacket {
public:
  TOutPacket(const TFidoAddr& origin, const TFidoAddr& destination, std::string password);
  // Queues a message; its stored bytes are written as they are.
  void AddMail(std::unique_ptr<TMail> mail);
  size_t Count() const { return mails_.size(); }
  const TFidoAddr& Origin() const { return origin_; }
  const TFidoAddr& Destination() const { return destination_; }

  // The packet's bytes: the 58-byte header (dated `now`, local time), the
  // queued messages, the two-byte end marker.
  std::string Bytes(const std::tm& now) const;

  // Writes the packet as "<NewPacketName in lower case>.pkt" into
  // `directory`, taking the next name while one exists. Returns the path;
  // throws EIoError (and leaves no file) when it cannot be written.
  std::filesystem::path WriteToDirectory(const std::filesystem::path& directory) const;
  // Writes the packet as `path`, which must not exist yet; false when it
  // exists. Throws EIoError (and leaves no file) on any other failure.
  bool WriteFile(const std::filesystem::path& path) const;

  const std::filesystem::path& FileName() const { return fileName_; }

private:
  std::vector<std::unique_ptr<TMail>> mails_;
  mutable std::filesystem::path fileName_;
  TFidoAddr origin_;
  TFidoAddr destination_;
  std::string password_;
};

#pragma once
// The packers in the user's order, named by their names; the list owns its
// packers. The order is the order in which signatures are tested. Stored as
// the counted list "Packers" with the items "Packers\Packer1" ...
//
// Unpacking never writes outside the destination and never replaces a file
// there: see TUnpackTarget. It can be stopped through a stop token and ends
// at the latest after UnpackTimeLimit, or as soon as the archive unpacks to
// more than its TUnpackLimits allow; an external program still running then
// is killed with its process group.
#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string>

#include "core/OwnedPubLst.h"
#include "tosser/Packer.h"
#include "tosser/UnpackControl.h"

class TWinRegistry;

enum class TUnpackResult {
  Ok,
  Failed,
  TooBig,  // the archive unpacks to more than its limits allow
};

class TPckList : public TOwnedPubLst<TPacker> {
public:
  static constexpr const char* ListKey = "Packers";

  std::chrono::seconds UnpackTimeLimit{std::chrono::minutes(10)};

  // Replaces the list with the packers stored under "Packers" (none when it
  // has no Count). A missing Name reads "?".
  void Load(const TWinRegistry& store);
  // Writes the items, then Count, and removes items a longer list left.
  void Save(TWinRegistry& store) const;

  TPacker* FindPacker(const std::u16string& name) const { return Find(name); }
  // The first packer, in list order, whose signature matches the file;
  // nullptr when none does or the file cannot be opened.
  TPacker* FindUnpacker(const std::filesystem::path& file) const;

  // Unpacks `archive` into the existing directory `destination`, flat and
  // without replacing files. Unless Ok, nothing stays in the destination.
  // TooBig as soon as the output exceeds `limits` (an archive bomb: retrying
  // it gives the same). Failed otherwise: a built-in unpacker that fails, a
  // program that cannot be started (a missing one named with its Debian
  // package) or a time-out are shown through UserNotifier().ShowError; an
  // external program that ends with a status other than 0, a stop request,
  // or an INTEGRATED command naming no known format fail without a message.
  TUnpackResult Unpack(const TPacker& packer, const std::filesystem::path& archive,
                       const std::filesystem::path& destination, const TUnpackLimits& limits,
                       std::stop_token stop = {}) const;
  // The same with the default limits; true for Ok.
  bool Unpack(const TPacker& packer, const std::filesystem::path& archive, const std::filesystem::path& destination,
              std::stop_token stop = {}) const {
    return Unpack(packer, archive, destination, TUnpackLimits{}, stop) == TUnpackResult::Ok;
  }
};

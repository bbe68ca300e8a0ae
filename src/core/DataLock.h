#pragma once
// One process at a time works on a message base or an inbound, whatever
// profiles name the directory: an exclusive advisory lock on the file
// "Harbinet.InUse" inside each directory, held as long as this object and
// dropped by the system when the process ends, however it ends.
#include <filesystem>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/InstanceLock.h"

inline constexpr const char* DataLockFileName = "Harbinet.InUse";

// A directory to lock and what it is to the user ("message base", "inbound").
struct TDataDirectory {
  std::string What;
  std::string Dir;
};

// Another process works on `Directory`; what() names it.
class EDataInUse : public EHarbinet {
public:
  EDataInUse(const std::string& text, TDataDirectory directory) : EHarbinet(text), Directory(std::move(directory)) {}
  TDataDirectory Directory;
};

class TDataLock {
public:
  // Locks every directory or none; a directory named twice is locked once.
  // Throws EDataInUse when another process holds one of them, EHarbinet when
  // a lock file cannot be made.
  void Acquire(const std::vector<TDataDirectory>& directories);
  void Release() { held_.clear(); }

private:
  struct THeld {
    std::filesystem::path File;
    TInstanceLock Lock;
  };
  std::list<THeld> held_;
};

#pragma once
// A node's file request in the outbound: "nnnnoooo.req" in the node's zone
// directory, a point's "0000pppp.req" in its point directory there, with
// the saved copy ".rvp" beside it. Names are written in lower case; an
// other-case twin (another program's) is replaced, never left beside ours.
// Every change happens under the busy flag of the address's place, and a
// request file is replaced whole (temporary file, sync, rename), so a
// mailer never sends half a request.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/FidoAddr.h"

class TOutbound;

// A request file larger than TRequestStore::MaxRequestBytes: a waiting one
// is not read (and so never replaced by a request made without its
// names), a new one is not written.
class ERequestTooLarge : public EHarbinet {
public:
  explicit ERequestTooLarge(std::filesystem::path file);
  const std::filesystem::path& File() const { return file_; }

private:
  std::filesystem::path file_;
};

enum class TRequestSave {
  Written,      // the request and its saved copy were written
  Removed,      // the request was empty: the waiting request file was removed
  NothingToDo,  // the request was empty and none was waiting
  Busy,         // another program holds the busy flag
};

enum class TRequestRecovery {
  NoSavedCopy,  // there is no ".rvp"
  NewerWaiting, // a request waits and replacing it was not allowed
  Restored,     // the saved copy is the request again
  Busy,
};

class TRequestStore {
public:
  // `wait`: how long to wait for the busy flag.
  TRequestStore(TOutbound& outbound, std::chrono::milliseconds wait);

  // The request file of `address` as it is named now (any case), else the
  // lower-case name it gets.
  std::filesystem::path RequestPath(const TFidoAddr& address) const;
  // Writes the request of `lines` (RequestFileText) for `address`; with no
  // file named, removes the waiting one. Throws ERequestTooLarge (nothing
  // changed) when the request would be larger than MaxRequestBytes,
  // EIoError when a file cannot be written or removed.
  TRequestSave Save(const TFidoAddr& address, const std::vector<std::string>& lines);
  // The lines of the waiting request; none when there is none. Every
  // request Save writes is read whole; a larger file throws
  // ERequestTooLarge, one that cannot be read EIoError.
  std::optional<std::vector<std::string>> Load(const TFidoAddr& address) const;
  // Makes the saved copy the request; a waiting request is replaced only
  // when `replaceWaiting`. Throws EIoError when a rename fails.
  TRequestRecovery Recover(const TFidoAddr& address, bool replaceWaiting);

  // The largest request file written and read: tens of thousands of names.
  static constexpr size_t MaxRequestBytes = 1 << 20;

private:
  TOutbound& outbound_;
  std::chrono::milliseconds wait_;
};

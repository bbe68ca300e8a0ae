#pragma once
// The data triggers of one device: 16 slots (handles 1 to 16), each a
// byte pattern of 1 to 255 bytes searched for in the received bytes. A
// pattern split over any number of chunks matches as if the bytes had come
// in one, and after a partial match breaks the search goes on from the
// longest part that can still begin a match ("***EMSI_REQ" fires the
// pattern "**EMSI_REQ"). A trigger fires once per arming; its handler gets
// the bytes after the pattern in that chunk and may re-arm it or ask for
// every following chunk whole (transmit-more). Used by one thread.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TQLDataTriggers {
public:
  static constexpr int Slots = 16;
  static constexpr size_t MaxPatternBytes = 255;
  // Called with the trigger's handle and the bytes delivered; may change
  // `transmitMore` and the table.
  using THandler = std::function<void(int handle, std::string_view bytes, bool& transmitMore)>;

  // Takes the lowest free slot, armed. Throws ETrigger when all are used or
  // the pattern is empty or longer than 255 bytes.
  int Add(std::string_view pattern);
  // Each throws ETrigger "Bad data trigger handle" for a handle outside 1
  // to 16; Arm and Disarm also for a free slot.
  void Remove(int handle);
  void Arm(int handle);
  void Disarm(int handle);

  // Runs every slot in handle order over one chunk of received bytes.
  void Scan(std::string_view bytes, const THandler& handler);

private:
  struct TSlot {
    bool Used = false;
    bool Armed = false;
    bool TransmitMore = false;
    std::string Pattern;
    std::vector<size_t> Fallback;  // longest proper border of each prefix
    size_t Matched = 0;
  };
  TSlot& Slot(int handle, bool mustBeUsed);
  void ScanSlot(int handle, std::string_view bytes, const THandler& handler);
  void Match(int handle, std::string_view bytes, const THandler& handler);

  std::array<TSlot, Slots> slots_;
};

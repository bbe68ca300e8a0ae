/*
 * Each slot keeps its progress into its pattern across chunks using a prefix-function search. Add
 * precomputes the fallback table, and Match advances the matched count byte by byte. On a full
 * match, Match disarms the slot, hands the rest of the chunk to the handler and then scans that
 * rest again.
 */
#include "comm/DataTriggers.h"

#include "comm/QLTypes.h"

int TQLDataTriggers::Add(std::string_view pattern) {
  if (pattern.empty() || pattern.size() > MaxPatternBytes) {
    throw ETrigger("A data trigger pattern has 1 to 255 bytes");
  }
  for (int handle = 1; handle <= Slots; ++handle) {
    TSlot& slot = slots_[handle - 1];
    if (slot.Used) continue;
    slot = TSlot{true, true, false, std::string(pattern), std::vector<size_t>(pattern.size(), 0), 0};
    // Example: for "**EMSI_REQ", Fallback[1] is 1. So after "**", a third '*' falls back to one
    // matched '*', and the search still matches.
    for (size_t i = 1, k = 0; i < pattern.size(); ++i) {
      while (k > 0 && pattern[i] != pattern[k]) k = slot.Fallback[k - 1];
      if (pattern[i] == pattern[k]) ++k;
      slot.Fallback[i] = k;
    }
    return handle;
  }
  throw ETrigger("No empty data trigger slot!");
}

TQLDataTriggers::TSlot& TQLDataTriggers::Slot(int handle, bool mustBeUsed) {
  if (handle < 1 || handle > Slots || (mustBeUsed && !slots_[handle - 1].Used)) {
    throw ETrigger("Bad data trigger handle");
  }
  return slots_[handle - 1];
}

void TQLDataTriggers::Remove(int handle) { Slot(handle, false) = TSlot{}; }

void TQLDataTriggers::Arm(int handle) {
  TSlot& slot = Slot(handle, true);
  slot.Matched = 0;
  slot.TransmitMore = false;
  slot.Armed = true;
}

void TQLDataTriggers::Disarm(int handle) { Slot(handle, true).Armed = false; }

void TQLDataTriggers::Scan(std::string_view bytes, const THandler& handler) {
  for (int handle = 1; handle <= Slots; ++handle) ScanSlot(handle, bytes, handler);
}

void TQLDataTriggers::ScanSlot(int handle, std::string_view bytes, const THandler& handler) {
  TSlot& slot = slots_[handle - 1];
  if (!slot.Used) return;
  if (slot.TransmitMore) {
    // A receiver of whole chunks: an armed pattern may still fire in them,
    // then the chunk is delivered whole.
    if (slot.Armed) {
      // Cleared so that a hit inside Match re-scans the remaining bytes without delivering them
      // whole a second time.
      slot.TransmitMore = false;
      Match(handle, bytes, handler);
      slot.TransmitMore = true;
    }
    handler(handle, bytes, slot.TransmitMore);
    return;
  }
  if (slot.Armed) Match(handle, bytes, handler);
}

void TQLDataTriggers::Match(int handle, std::string_view bytes, const THandler& handler) {
  TSlot& slot = slots_[handle - 1];
  for (size_t i = 0; i < bytes.size(); ++i) {
    while (slot.Matched > 0 && bytes[i] != slot.Pattern[slot.Matched]) slot.Matched = slot.Fallback[slot.Matched - 1];
    if (bytes[i] == slot.Pattern[slot.Matched]) ++slot.Matched;
    if (slot.Matched < slot.Pattern.size()) continue;
    slot.TransmitMore = false;
    slot.Armed = false;
    slot.Matched = 0;
    std::string_view rest = bytes.substr(i + 1);
    handler(handle, rest, slot.TransmitMore);
    // The handler may have re-armed the slot or asked for transmit-more, so the bytes after the
    // pattern are scanned again under the new settings.
    if (!rest.empty()) ScanSlot(handle, rest, handler);
    return;
  }
}

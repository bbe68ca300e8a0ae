#include "tosser/DupeChecker.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "core/AtomicFile.h"
#include "core/Crc32.h"
#include "core/FidoAddr.h"
#include "core/LittleEndian.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "msgbase/model/Mail.h"

namespace {

// The text that enters the key: the message text cut into lines at carriage
// returns, a line feed at the start of a line skipped, kludge and SEEN-BY
// lines left out, empty lines before the first kept line left out, and each
// kept line ended by one carriage return.
// A message whose text does not end with a carriage return must keep its key
// when another tosser forwards it: some append their SEEN-BY and PATH lines
// after a new line end, others glue the SEEN-BY line onto the last line. So
// the last line counts as if it had a line end, and a SEEN-BY line glued
// onto a line is left out like any other.
std::string KeyText(std::string_view text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t cr = std::min(text.find('\r', pos), text.size());
    std::string_view line = text.substr(pos, cr - pos);
    pos = cr + 1;
    if (line.starts_with('\n')) line.remove_prefix(1);
    if (line.empty() && cr == text.size()) break;
    if (line.starts_with('\x01') || line.starts_with(SeenByPrefix)) continue;
    line = line.substr(0, line.find(SeenByPrefix));
    if (out.empty() && line.empty()) continue;
    out.append(line);
    out.push_back('\r');
  }
  return out;
}

// FNV-1a, 32 bits: a hash unrelated to the CRC-32 of the first key.
uint32_t Fnv1a(uint32_t hash, std::string_view bytes) {
  for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
  return hash;
}

}  // namespace

TDupeChecker::TDupeChecker(std::filesystem::path fileName) : fileName_(std::move(fileName)) { Load(); }

TDupeChecker::~TDupeChecker() {
  try {
    Save();
  } catch (const std::exception& e) {
    LogError(std::string("Duplicate keys not saved: ") + e.what());
  }
}

TDupeKey TDupeChecker::DupeKey(const TMail& mail) {
  std::string_view bytes = mail.Bytes();
  size_t textOffset = std::min<size_t>(mail.Header.TextOffset, bytes.size());
  std::string_view namesPart = textOffset > PackedDateOffset
                                   ? bytes.substr(PackedDateOffset, textOffset - PackedDateOffset)
                                   : std::string_view();
  const std::string keyText = KeyText(mail.Text());
  const uint32_t key = Crc32(namesPart.data(), namesPart.size()) + AddrHash(mail.Header.OrigAddr) +
                       StrCrc32(keyText) + mail.Header.MsgIdKey;
  uint8_t more[FidoAddrSize + 4];
  StoreFidoAddr(mail.Header.OrigAddr, more);
  PutLE32(more + FidoAddrSize, mail.Header.MsgIdKey);
  uint32_t check = Fnv1a(2166136261u, namesPart);
  check = Fnv1a(check, keyText);
  check = Fnv1a(check, std::string_view(reinterpret_cast<const char*>(more), sizeof more));
  return {key, check == 0 ? 1 : check};
}

bool TDupeChecker::CheckAndAdd(const TMail& mail) { return CheckAndAddKey(DupeKey(mail)); }

bool TDupeChecker::CheckAndAddKey(TDupeKey key) {
  std::lock_guard guard(lock_);
  if (Contains(key)) return true;
  Add(key);
  return false;
}

bool TDupeChecker::IsKnown(TDupeKey key) const {
  std::lock_guard guard(lock_);
  return Contains(key);
}

size_t TDupeChecker::Count() const {
  std::lock_guard guard(lock_);
  return count_;
}

size_t TDupeChecker::Last() const {
  std::lock_guard guard(lock_);
  return last_;
}

bool TDupeChecker::Contains(TDupeKey key) const {
  return occurrences_.contains(key) || occurrences_.contains({key.Key, 0});
}

void TDupeChecker::Add(TDupeKey key) {
  last_ = last_ >= DupeRingSize ? 1 : last_ + 1;
  TDupeKey& slot = ring_[last_ - 1];
  if (count_ < DupeRingSize) {
    ++count_;
  } else {
    auto evicted = occurrences_.find(slot);
    if (--evicted->second == 0) occurrences_.erase(evicted);
  }
  slot = key;
  ++occurrences_[key];
  changed_ = true;
}

void TDupeChecker::Load() {
  std::lock_guard guard(lock_);
  count_ = 0;
  last_ = 0;
  std::ifstream in(fileName_, std::ios::binary);
  if (!in) return;
  std::string bytes(DupeFileSize, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const auto got = static_cast<size_t>(in.gcount());
  const bool current = got >= DupeFileMagic.size() && bytes.starts_with(DupeFileMagic);
  if (got < (current ? DupeFileSize : OldDupeFileSize)) {
    LogWarning("Dupe file " + fileName_.string() + " is incomplete; starting with an empty ring");
    return;
  }
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + (current ? DupeFileMagic.size() : 0);
  uint32_t count = GetLE32(p);
  uint32_t last = GetLE32(p + 4);
  // The ring fills slot by slot, so until it is full the slot written last
  // is the count; any other position would hide the keys added next.
  bool full = count == DupeRingSize;
  if (count > DupeRingSize || (full ? last < 1 || last > DupeRingSize : last != count)) {
    LogWarning("Dupe file " + fileName_.string() + " is damaged (count " + std::to_string(count) + ", last " +
               std::to_string(last) + "); starting with an empty ring");
    return;
  }
  const uint8_t* slots = p + 8;
  const size_t slotSize = current ? 8 : 4;
  for (size_t i = 0; i < DupeRingSize; ++i) {
    const uint8_t* slot = slots + slotSize * i;
    ring_[i] = {GetLE32(slot), current ? GetLE32(slot + 4) : 0};
  }
  count_ = count;
  last_ = last;
  occurrences_.reserve(DupeRingSize);
  for (size_t i = 0; i < count_; ++i) ++occurrences_[ring_[i]];
}

void TDupeChecker::Save() {
  std::lock_guard saveGuard(saveLock_);
  std::string bytes(DupeFileSize, '\0');
  {
    std::lock_guard guard(lock_);
    if (!changed_) return;
    changed_ = false;
    std::memcpy(bytes.data(), DupeFileMagic.data(), DupeFileMagic.size());
    auto* p = reinterpret_cast<uint8_t*>(bytes.data()) + DupeFileMagic.size();
    PutLE32(p, static_cast<uint32_t>(count_));
    PutLE32(p + 4, static_cast<uint32_t>(last_));
    for (size_t i = 0; i < DupeRingSize; ++i) {
      PutLE32(p + 8 + 8 * i, ring_[i].Key);
      PutLE32(p + 12 + 8 * i, ring_[i].Check);
    }
  }
  try {
    WriteFileAtomically(fileName_, bytes);
  } catch (...) {
    std::lock_guard guard(lock_);
    changed_ = true;
    throw;
  }
}

#include "msgbase/model/MailHeader.h"

#include <algorithm>
#include <cstring>

#include "core/LittleEndian.h"

std::string_view CutBytes(std::string_view s, size_t limit, bool utf8) {
  if (s.size() <= limit) return s;
  size_t end = limit;
  if (utf8) {
    // Step back over continuation bytes to the start of the cut character,
    // then keep that character only if it ends exactly at the limit.
    size_t start = end;
    while (start > 0 && (static_cast<uint8_t>(s[start]) & 0xC0) == 0x80 && end - start < 3) --start;
    if ((static_cast<uint8_t>(s[start]) & 0xC0) != 0x80) end = start;
  }
  return s.substr(0, end);
}

namespace {

template <size_t N>
void StoreShortString(const TShortString<N>& s, uint8_t* out) {
  out[0] = s.Length;
  std::memcpy(out + 1, s.Bytes.data(), N);
}

template <size_t N>
TShortString<N> LoadShortString(const uint8_t* in) {
  TShortString<N> s;
  s.Length = std::min<uint8_t>(in[0], N);
  std::memcpy(s.Bytes.data(), in + 1, N);
  return s;
}

}  // namespace

void StoreMailHeader(const TMailHeader& h, uint8_t out[MailHeaderSize]) {
  namespace O = MailHeaderOffset;
  std::memset(out, 0, MailHeaderSize);
  out[O::Charset] = h.Charset;
  StoreFidoAddr(h.OrigAddr, out + O::OrigAddr);
  StoreFidoAddr(h.DestAddr, out + O::DestAddr);
  StoreShortString(h.FromName, out + O::FromName);
  StoreShortString(h.ToName, out + O::ToName);
  StoreShortString(h.Subject, out + O::Subject);
  StoreShortString(h.AreaTag, out + O::AreaTag);
  PutLE32(out + O::DateWritten, h.DateWritten);
  PutLE32(out + O::DateArrived, h.DateArrived);
  PutLE32(out + O::ParentIndex, static_cast<uint32_t>(h.ParentIndex));
  PutLE32(out + O::MsgIdKey, h.MsgIdKey);
  PutLE32(out + O::ReplyKey, h.ReplyKey);
  PutLE16(out + O::TextOffset, h.TextOffset);
  PutLE32(out + O::BodyLength, h.BodyLength);
  PutLE32(out + O::BodyPos, static_cast<uint32_t>(h.BodyPos));
  PutLE16(out + O::Status, h.Status);
}

TMailHeader LoadMailHeader(const uint8_t in[MailHeaderSize]) {
  namespace O = MailHeaderOffset;
  TMailHeader h;
  h.Charset = in[O::Charset];
  h.OrigAddr = LoadFidoAddr(in + O::OrigAddr);
  h.DestAddr = LoadFidoAddr(in + O::DestAddr);
  h.FromName = LoadShortString<35>(in + O::FromName);
  h.ToName = LoadShortString<35>(in + O::ToName);
  h.Subject = LoadShortString<71>(in + O::Subject);
  h.AreaTag = LoadShortString<51>(in + O::AreaTag);
  h.DateWritten = GetLE32(in + O::DateWritten);
  h.DateArrived = GetLE32(in + O::DateArrived);
  h.ParentIndex = static_cast<int32_t>(GetLE32(in + O::ParentIndex));
  h.MsgIdKey = GetLE32(in + O::MsgIdKey);
  h.ReplyKey = GetLE32(in + O::ReplyKey);
  h.TextOffset = GetLE16(in + O::TextOffset);
  h.BodyLength = GetLE32(in + O::BodyLength);
  h.BodyPos = static_cast<int32_t>(GetLE32(in + O::BodyPos));
  h.Status = GetLE16(in + O::Status);
  return h;
}

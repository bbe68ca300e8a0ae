#pragma once
// A JAM base written byte by byte from the published layout, for the
// reader's tests: messages with their subfields, text and attributes, an
// index, a lastread record, and the offsets of each header so a test can
// damage exactly one message.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace jamtest {

inline void PutLE(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

inline void SetLE32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// JAM's CRC-32 (no final complement) of the lower-case text.
inline uint32_t JamCrc(std::string text) {
  uint32_t crc = 0xffffffff;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    crc ^= static_cast<uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

struct TJamMessage {
  uint32_t Number = 0;
  uint32_t Attribute = 0;
  uint32_t DateWritten = 0;
  std::vector<std::pair<uint16_t, std::string>> Subfields;
  std::string Text;
};

struct TJamFixture {
  std::string Headers, Texts, Index;
  std::vector<size_t> HeaderAt;  // offset of each message's header in Headers
  std::vector<std::pair<std::string, uint32_t>> LastRead;  // user name, last read number

  TJamFixture() {
    Headers = std::string("JAM\0", 4);
    Headers.resize(1024, '\0');
    SetLE32(Headers, 20, 1);  // BaseMsgNum
  }

  void Add(const TJamMessage& m) {
    std::string subfields;
    for (const auto& [id, value] : m.Subfields) {
      PutLE(subfields, id, 2);
      PutLE(subfields, 0, 2);
      PutLE(subfields, value.size(), 4);
      subfields += value;
    }
    HeaderAt.push_back(Headers.size());
    PutLE(Index, 0, 4);
    PutLE(Index, Headers.size(), 4);
    Headers += std::string("JAM\0", 4);
    PutLE(Headers, 1, 2);
    PutLE(Headers, 0, 2);
    PutLE(Headers, subfields.size(), 4);
    for (int i = 0; i < 6; ++i) PutLE(Headers, i == 1 || i == 2 ? 0xffffffff : 0, 4);  // times read .. reply next
    PutLE(Headers, m.DateWritten, 4);
    PutLE(Headers, 0, 4);
    PutLE(Headers, m.DateWritten + 60, 4);
    PutLE(Headers, m.Number, 4);
    PutLE(Headers, m.Attribute, 4);
    PutLE(Headers, 0, 4);
    PutLE(Headers, Texts.size(), 4);
    PutLE(Headers, m.Text.size(), 4);
    PutLE(Headers, 0xffffffff, 4);
    PutLE(Headers, 0, 4);
    Headers += subfields;
    Texts += m.Text;
  }

  // Offsets inside message i's header.
  size_t Field(size_t i, size_t offset) const { return HeaderAt[i] + offset; }

  void Write(const std::filesystem::path& base, bool withIndex = true) const {
    auto write = [&base](const char* ext, const std::string& bytes) {
      std::filesystem::path file = base;
      file += ext;
      std::ofstream(file, std::ios::binary) << bytes;
    };
    write(".jhr", Headers);
    write(".jdt", Texts);
    if (withIndex) write(".jdx", Index);
    std::string lastread;
    for (const auto& [name, number] : LastRead) {
      PutLE(lastread, JamCrc(name), 4);
      PutLE(lastread, 1, 4);
      PutLE(lastread, number, 4);
      PutLE(lastread, number, 4);
    }
    write(".jlr", lastread);
  }
};

}  // namespace jamtest

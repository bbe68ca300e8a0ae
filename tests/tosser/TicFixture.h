#pragma once
// A file in an inbound with the TIC that announces it as the uplink
// 2:5020/1 (password "secret") sends it: CR LF lines, Crc and Size right.
#include <cstdio>
#include <filesystem>
#include <string>

#include "FileText.h"
#include "core/Crc32.h"

inline void WriteAnnouncedFile(const std::filesystem::path& inbound, const std::string& tic, const std::string& file,
                               const std::string& content, const std::string& extra = "",
                               const std::string& area = "FILES") {
  WriteFileText(inbound / file, content);
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", Crc32(content.data(), content.size()));
  WriteFileText(inbound / tic, "Area " + area + "\r\nFile " + file + "\r\nFrom 2:5020/1\r\nOrigin 2:5020/1\r\nCrc " +
                                   crc + "\r\nSize " + std::to_string(content.size()) + "\r\nPw secret\r\n" + extra);
}

#pragma once
// Small archives for the packer tests: ARC, LHA and RAR archives built byte
// by byte (their makers are not free software or not packaged), ZIP archives
// with any entries through libarchive's writer, and the real archivers run
// from an argument vector.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Process.h"
#include "core/Crc32.h"

namespace packertest {

namespace fs = std::filesystem;

// One file of an archive; the name is stored as it stands.
struct TEntry {
  std::string Name;
  std::string Data;
};

inline std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

inline void Le(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// CRC-16 of ARC and LHA (reflected 0xA001, start 0).
inline uint16_t Crc16Arc(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

// ARC with stored members (method 2); names are cut to 12 bytes.
inline std::string ArcArchive(const std::vector<TEntry>& entries) {
  std::string out;
  for (const TEntry& e : entries) {
    std::string name = e.Name.substr(0, 12);
    name.resize(13, '\0');
    out += "\x1a\x02";
    out += name;
    Le(out, e.Data.size(), 4);
    Le(out, 0x5821, 2);  // date
    Le(out, 0, 2);       // time
    Le(out, Crc16Arc(e.Data), 2);
    Le(out, e.Data.size(), 4);
    out += e.Data;
  }
  out += std::string("\x1a\x00", 2);
  return out;
}

// LHA with level 0 headers and stored members (-lh0-).
inline std::string LhaArchive(const std::vector<TEntry>& entries) {
  std::string out;
  for (const TEntry& e : entries) {
    std::string header = "-lh0-";
    Le(header, e.Data.size(), 4);
    Le(header, e.Data.size(), 4);
    Le(header, 0x58210000, 4);  // DOS time stamp
    header += '\x20';           // attributes
    header += '\x00';           // level 0
    header += static_cast<char>(e.Name.size());
    header += e.Name;
    Le(header, Crc16Arc(e.Data), 2);
    unsigned sum = 0;
    for (unsigned char b : header)
      sum += b;
    out += static_cast<char>(header.size());
    out += static_cast<char>(sum & 0xFF);
    out += header;
    out += e.Data;
  }
  out += '\0';
  return out;
}

// RAR 1.5-4.x with stored members (method 0x30).
inline std::string RarArchive(const std::vector<TEntry>& entries) {
  auto block = [](const std::string& body) {
    std::string out;
    Le(out, Crc32(body.data(), body.size()) & 0xFFFF, 2);
    return out + body;
  };
  std::string out("Rar!\x1a\x07\x00", 7);
  std::string main;
  main += '\x73';
  Le(main, 0, 2);   // flags
  Le(main, 13, 2);  // header size
  Le(main, 0, 6);   // reserved
  out += block(main);
  for (const TEntry& e : entries) {
    std::string file;
    file += '\x74';
    Le(file, 0x8000, 2);  // flags: data follows
    Le(file, 32 + e.Name.size(), 2);
    Le(file, e.Data.size(), 4);
    Le(file, e.Data.size(), 4);
    file += '\x00';  // MS-DOS
    Le(file, Crc32(e.Data.data(), e.Data.size()), 4);
    Le(file, 0x58210000, 4);
    file += '\x14';  // version 2.0
    file += '\x30';  // stored
    Le(file, e.Name.size(), 2);
    Le(file, 0x20, 4);
    file += e.Name;
    out += block(file) + e.Data;
  }
  std::string end;
  end += '\x7b';
  Le(end, 0x4000, 2);
  Le(end, 7, 2);
  return out + block(end);
}

// What a ZIP entry is; regular files carry data, links their target.
enum class TZipKind { File, Symlink, Directory };

struct TZipEntry {
  std::string Name;
  std::string Data;
  TZipKind Kind = TZipKind::File;
};

// A ZIP written by libarchive: any names, duplicates, links and directories.
inline void WriteZip(const fs::path& file, const std::vector<TZipEntry>& entries) {
  archive* a = archive_write_new();
  ASSERT_EQ(archive_write_set_format_zip(a), ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(a, file.c_str()), ARCHIVE_OK);
  for (const TZipEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.Name.c_str());
    archive_entry_set_perm(entry, 0644);
    if (e.Kind == TZipKind::Symlink) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, e.Data.c_str());
    } else {
      archive_entry_set_filetype(entry, e.Kind == TZipKind::Directory ? AE_IFDIR : AE_IFREG);
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.Data.size()));
    }
    ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
    if (e.Kind == TZipKind::File)
      archive_write_data(a, e.Data.data(), e.Data.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// A ZIP of `names`, each `bytes` zero bytes long, written as a stream: the
// entry headers give no sizes, so only the data tells how much comes out.
inline void WriteZipOfZeros(const fs::path& file, const std::vector<std::string>& names, size_t bytes) {
  archive* a = archive_write_new();
  ASSERT_EQ(archive_write_set_format_zip(a), ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(a, file.c_str()), ARCHIVE_OK);
  const std::string block(64 * 1024, '\0');
  for (const std::string& name : names) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_unset_size(entry);
    ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
    for (size_t left = bytes; left > 0; left -= std::min(left, block.size()))
      archive_write_data(a, block.data(), std::min(left, block.size()));
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// Whether an archiver program is there. Missing: a failure under CI=true
// (the setup script installs it), else the caller skips.
inline bool HaveProgram(const fs::path& program, const char* debianPackage) {
  if (fs::exists(program))
    return true;
  const char* ci = std::getenv("CI");
  if (ci && std::string(ci) == "true")
    ADD_FAILURE() << program << " is not installed (Debian package " << debianPackage << "); run scripts/setup";
  return false;
}

#define REQUIRE_PROGRAM(program, package)                                                       \
  do {                                                                                          \
    if (!::packertest::HaveProgram(program, package))                                           \
      GTEST_SKIP() << program << " is not installed (Debian package " << package << ")"; \
  } while (0)

// Runs an archiver in `dir`: argv[0] with its full path.
inline void RunIn(const fs::path& dir, std::vector<std::string> argv) {
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  const TProcessResult r = RunProcess(argv);
  fs::current_path(before);
  ASSERT_EQ(r.Status, 0) << argv[0] << ": " << r.Out << r.Err;
}

// The names in `dir` (files, links, directories), sorted.
inline std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace packertest

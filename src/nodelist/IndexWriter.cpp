#include "nodelist/IndexWriter.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <utility>

#include "core/AtomicFile.h"
#include "core/LittleEndian.h"
#include "nodelist/IndexFiles.h"

namespace fs = std::filesystem;

namespace {
// The address as one number that orders as the address does (zone, net,
// node, point).
uint64_t AddrKey(TFidoAddr a) {
  return uint64_t{a.Zone} << 48 | uint64_t{a.Net} << 32 | uint64_t{a.Node} << 16 | a.Point;
}

std::string_view TextOf(const TNLEntry& e, TTextKind kind) {
  switch (kind) {
    case TTextKind::Names: return e.Name;
    case TTextKind::Sysops: return e.Sysop;
    case TTextKind::Cities: return e.Location;
    case TTextKind::Misc: return e.Misc;
  }
  return {};
}

void AppendLE32(std::string& out, uint32_t value) {
  uint8_t bytes[4];
  PutLE32(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The nine files of a set: name and content.
using TSetFiles = std::vector<std::pair<std::string, std::string>>;

// Runs the jobs each on a thread of its own and rethrows the first failure.
void RunTogether(const std::vector<std::function<void()>>& jobs) {
  std::vector<std::exception_ptr> errors(jobs.size());
  {
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < jobs.size(); ++i)
      threads.emplace_back([&, i] {
        try {
          jobs[i]();
        } catch (...) {
          errors[i] = std::current_exception();
        }
      });
  }
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}

// Eight bytes of a text from `from` on as one number, so that most
// comparisons of the sort are integer comparisons (texts that share their
// first sixteen bytes are then compared whole, which keeps the byte order
// exact).
uint64_t BytesKey(std::string_view text, size_t from) {
  uint64_t key = 0;
  for (size_t i = from; i < from + 8; ++i)
    key = (key << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  return key;
}

// One text kind: its data file and its index file; fills in each entry's
// offset of that kind.
std::pair<std::string, std::string> BuildTextKind(const std::vector<TNLEntry>& entries, TTextKind kind,
                                                  std::string_view unknownText,
                                                  std::vector<std::array<uint32_t, 4>>& offsets) {
  struct TItem {
    uint64_t Head, Next;
    uint32_t Entry;
    std::string_view Text;
  };
  std::vector<TItem> order(entries.size());
  size_t textBytes = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string_view text = TextOf(entries[i], kind);
    if (text.empty()) text = unknownText;
    order[i] = {BytesKey(text, 0), BytesKey(text, 8), static_cast<uint32_t>(i), text};
    textBytes += text.size() + 1;
  }
  // Entries with equal texts get equal or equally long records, so the
  // order among them changes nothing a reader sees.
  std::sort(order.begin(), order.end(), [](const TItem& a, const TItem& b) {
    if (a.Head != b.Head) return a.Head < b.Head;
    if (a.Next != b.Next) return a.Next < b.Next;
    // Equal keys: the texts agree in their first sixteen bytes, unless one
    // is shorter and goes on in zero bytes.
    if (a.Text.size() >= 16 && b.Text.size() >= 16) return a.Text.substr(16) < b.Text.substr(16);
    return a.Text < b.Text;
  });
  const bool shared = kind != TTextKind::Misc;
  std::string data, index;
  data.reserve(textBytes);
  index.reserve(entries.size() * IndexFile::OffsetSize);
  uint32_t offset = 0;
  for (size_t r = 0; r < order.size(); ++r) {
    const std::string_view text = order[r].Text;
    const TItem& before = order[r > 0 ? r - 1 : 0];
    const bool same = r > 0 && order[r].Head == before.Head && order[r].Next == before.Next && text == before.Text;
    if (!(shared && same)) {
      if (data.size() > UINT32_MAX - IndexFile::TextRead)
        throw EIoError("write", DataFileName(kind), "more than 4 GiB of texts");
      offset = static_cast<uint32_t>(data.size());
      data.append(text);
      data += '\r';
    }
    offsets[order[r].Entry][static_cast<int>(kind)] = offset;
    AppendLE32(index, offset);
  }
  return {std::move(data), std::move(index)};
}

std::string AddressRecords(const std::vector<TNLEntry>& entries, const std::vector<std::array<uint32_t, 4>>& offsets) {
  std::string records(entries.size() * IndexFile::RecordSize, '\0');
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* r = reinterpret_cast<uint8_t*>(records.data() + i * IndexFile::RecordSize);
    StoreFidoAddr(entries[i].Addr, r);
    for (int k = 0; k < 4; ++k) PutLE32(r + 8 + 4 * k, offsets[i][k]);
    PutLE32(r + 24, entries[i].Type);
  }
  return records;
}

// The four text kinds are sorted at once, and every file of the set is
// written and flushed on a thread of its own, so that the disk takes the
// flushes as one batch instead of one after the other (each write also
// flushes the set directory).
void WriteSet(const fs::path& set, const std::vector<TNLEntry>& entries, std::string_view unknownText) {
  std::vector<std::array<uint32_t, 4>> offsets(entries.size());
  std::array<std::pair<std::string, std::string>, 4> kinds;
  std::vector<std::function<void()>> jobs;
  for (TTextKind kind : TextKinds)
    jobs.push_back([&, kind] { kinds[static_cast<size_t>(kind)] = BuildTextKind(entries, kind, unknownText, offsets); });
  RunTogether(jobs);
  TSetFiles files;
  for (TTextKind kind : TextKinds) {
    files.emplace_back(DataFileName(kind), std::move(kinds[static_cast<size_t>(kind)].first));
    files.emplace_back(IndexFileName(kind), std::move(kinds[static_cast<size_t>(kind)].second));
  }
  files.emplace_back(IndexFile::Addresses, AddressRecords(entries, offsets));
  jobs.clear();
  for (const auto& file : files) jobs.push_back([&] { WriteFileAtomically(set / file.first, file.second); });
  RunTogether(jobs);
}

// Points "Current" at `set` in one rename, then drops the other sets.
void MakeCurrent(const fs::path& indexDir, const fs::path& set) {
  const fs::path link = indexDir / IndexFile::CurrentLink;
  const fs::path temp = indexDir / (std::string(IndexFile::CurrentLink) + ".new");
  std::error_code ec;
  fs::remove(temp, ec);
  if (::symlink(set.filename().c_str(), temp.c_str()) != 0) throw EIoError("create link", temp, errno);
  if (::rename(temp.c_str(), link.c_str()) != 0) {
    const int error = errno;
    fs::remove(temp, ec);
    throw EIoError("rename", temp, error);
  }
  SyncDirectory(indexDir);
  for (fs::directory_iterator it(indexDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(IndexFile::SetPrefix) && it->path() != set) fs::remove_all(it->path(), ec);
  }
}
}  // namespace

TIndexStats WriteIndexSet(const fs::path& indexDir, std::vector<TNLEntry>& entries, std::string_view unknownText) {
  TIndexStats stats;
  // The entries in address order, the first of equal addresses kept: the
  // keys are sorted (the position breaks ties, as a stable sort would), and
  // the entries are copied once into that order.
  std::vector<std::pair<uint64_t, uint32_t>> keys(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) keys[i] = {AddrKey(entries[i].Addr), static_cast<uint32_t>(i)};
  std::sort(keys.begin(), keys.end());
  std::vector<TNLEntry> sorted;
  sorted.reserve(entries.size());
  for (size_t k = 0; k < keys.size(); ++k)
    if (k == 0 || keys[k].first != keys[k - 1].first) sorted.push_back(entries[keys[k].second]);
  stats.DuplicatesRemoved = entries.size() - sorted.size();
  entries = std::move(sorted);
  stats.Records = entries.size();

  std::string pattern = (indexDir / (std::string(IndexFile::SetPrefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw EIoError("create", indexDir, errno);
  const fs::path set = pattern;
  try {
    WriteSet(set, entries, unknownText);
    MakeCurrent(indexDir, set);
  } catch (...) {
    std::error_code ec;
    fs::remove_all(set, ec);
    throw;
  }
  return stats;
}

#include "msgbase/storage/Lzrw1kh.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> Compress(const std::vector<uint8_t>& source) {
  std::vector<uint8_t> out;
  Lzrw1khCompress(source, out);
  return out;
}

std::vector<uint8_t> Decompress(const std::vector<uint8_t>& chunk, size_t capacity = Lzrw1khMaxSource) {
  std::vector<uint8_t> out(capacity);
  out.resize(Lzrw1khDecompress(chunk, out));
  return out;
}
}  // namespace

// Chunks worked out by hand from the compression rules.
TEST(Lzrw1kh, CompressesToTheExactBytes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> source;
    std::vector<uint8_t> chunk;
  };
  const std::vector<Case> cases = {
      {"16 equal bytes are one run item", std::vector<uint8_t>(16, 'A'), {0x40, 0x80, 0x00, 0x00, 0x00, 0x00, 'A'}},
      {"15 equal bytes are a literal and a copy", std::vector<uint8_t>(15, 'A'), {0x40, 0x40, 0x00, 'A', 0x00, 0x1B}},
      {"4095 equal bytes are the longest run", std::vector<uint8_t>(4095, 'z'), {0x40, 0x80, 0x00, 0x00, 0x0F, 0xEF, 'z'}},
      {"4096 equal bytes are a run and a literal",
       std::vector<uint8_t>(4096, 'z'),
       {0x40, 0x80, 0x00, 0x00, 0x0F, 0xEF, 'z', 'z'}},
      {"a chunk that does not shrink is stored", Bytes("abc"), {0x80, 'a', 'b', 'c'}},
      {"one byte is stored", Bytes("x"), {0x80, 'x'}},
      {"a repeat at distance 3",
       Bytes("abcabcabcabc"),
       {0x40, 0x10, 0x00, 'a', 'b', 'c', 0x00, 0x36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Compress(c.source), c.chunk);
    EXPECT_EQ(Decompress(c.chunk), c.source);
  }
}

TEST(Lzrw1kh, SeventeenItemsNeedASecondControlWord) {
  // 16 literals fill the first control word (all zero bits); the 17th item,
  // a copy of the first 16 bytes, gets a second control word shifted so that
  // its only bit is the top one.
  std::vector<uint8_t> source = Bytes("ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP");
  std::vector<uint8_t> expected = {0x40, 0x00, 0x00};
  for (char c = 'A'; c <= 'P'; ++c) expected.push_back(static_cast<uint8_t>(c));
  // Second control word: one copy item (bit 1 at the top), D = 16, length 16.
  expected.insert(expected.end(), {0x80, 0x00, 0x01, 0x0D});
  EXPECT_EQ(Compress(source), expected);
  EXPECT_EQ(Decompress(expected), source);
}

TEST(Lzrw1kh, RoundTripsVariedData) {
  std::mt19937 rng(1234);
  for (size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{17}, size_t{255}, size_t{4097}, size_t{32767}, Lzrw1khMaxSource}) {
    for (int kind = 0; kind < 4; ++kind) {
      std::vector<uint8_t> source(size);
      for (size_t i = 0; i < size; ++i) {
        switch (kind) {
          case 0: source[i] = static_cast<uint8_t>(rng()); break;                      // incompressible
          case 1: source[i] = static_cast<uint8_t>("Hello, Fido! "[i % 13]); break;   // text-like repeats
          case 2: source[i] = static_cast<uint8_t>((i / 300) & 1 ? 0 : rng() % 4); break;  // runs and noise
          case 3: source[i] = static_cast<uint8_t>(rng() % 3 == 0 ? 'x' : rng()); break;
        }
      }
      SCOPED_TRACE(testing::Message() << "size " << size << " kind " << kind);
      std::vector<uint8_t> chunk = Compress(source);
      EXPECT_LE(chunk.size(), Lzrw1khMaxChunk);
      EXPECT_LE(chunk.size(), size + 1);
      EXPECT_EQ(Decompress(chunk), source);
      // Into room for exactly the result: nothing is written past it.
      EXPECT_EQ(Decompress(chunk, size), source);
    }
  }
}

namespace {
// The chunk format decoded item by item, as plainly as it is defined: the
// reference the decompressor must agree with, output and rejection alike.
std::optional<std::vector<uint8_t>> ReferenceDecompress(const std::vector<uint8_t>& chunk, size_t capacity) {
  if (chunk.empty()) return std::nullopt;
  if (chunk[0] == 0x80) {
    if (chunk.size() - 1 > capacity) return std::nullopt;
    return std::vector<uint8_t>(chunk.begin() + 1, chunk.end());
  }
  if (chunk[0] != 0x40) return std::nullopt;
  std::vector<uint8_t> out;
  size_t r = 1;
  while (r < chunk.size()) {
    if (chunk.size() - r < 3) return std::nullopt;  // a control word needs an item after it
    unsigned control = chunk[r] << 8 | chunk[r + 1];
    r += 2;
    for (int bit = 15; bit >= 0 && r < chunk.size(); --bit) {
      if ((control >> bit & 1) == 0) {
        out.push_back(chunk[r++]);
      } else if (chunk.size() - r < 2) {
        return std::nullopt;
      } else if (size_t distance = size_t{chunk[r]} << 4 | chunk[r + 1] >> 4; distance == 0) {
        if (chunk.size() - r < 4) return std::nullopt;
        out.insert(out.end(), (size_t{chunk[r + 1]} << 8 | chunk[r + 2]) + 16, chunk[r + 3]);
        r += 4;
      } else {
        if (distance > out.size()) return std::nullopt;
        for (size_t k = 0; k < (chunk[r + 1] & 0x0Fu) + 3; ++k) {
          const uint8_t repeated = out[out.size() - distance];
          out.push_back(repeated);
        }
        r += 2;
      }
      if (out.size() > capacity) return std::nullopt;
    }
  }
  return out;
}
}  // namespace

// Damaged chunks (cut short, a byte changed) decompressed into buffers of
// exactly their size: the result or the rejection is the reference's, and
// nothing is read or written outside the buffers (the sanitizer build
// reports any such access).
TEST(Lzrw1kh, DamagedChunksAgreeWithTheReferenceAndStayInTheirBuffers) {
  std::mt19937 rng(77);
  std::vector<uint8_t> text;
  for (int i = 0; i < 600; ++i) text.push_back(static_cast<uint8_t>(rng() % 5 == 0 ? ' ' : 'a' + rng() % 6));
  text.insert(text.end(), 40, 'z');
  const std::vector<uint8_t> good = Compress(text);
  auto check = [](const std::vector<uint8_t>& chunk, size_t capacity) {
    const std::optional<std::vector<uint8_t>> expected = ReferenceDecompress(chunk, capacity);
    std::vector<uint8_t> out(capacity);
    try {
      out.resize(Lzrw1khDecompress(chunk, out));
      ASSERT_TRUE(expected.has_value()) << "accepted what the format rejects";
      EXPECT_EQ(out, *expected);
    } catch (const ELzrw1KHData&) {
      EXPECT_FALSE(expected.has_value()) << "rejected a well-formed chunk";
    }
  };
  for (const size_t capacity : {text.size(), text.size() - 1, text.size() + 24}) {
    SCOPED_TRACE(testing::Message() << "capacity " << capacity);
    check(good, capacity);
    for (size_t cut = 0; cut < good.size(); ++cut) check(std::vector<uint8_t>(good.begin(), good.begin() + cut), capacity);
    for (size_t at = 1; at < good.size(); ++at) {
      for (const uint8_t change : {0x01, 0x10, 0x80, 0xFF}) {
        std::vector<uint8_t> damaged = good;
        damaged[at] ^= change;
        check(damaged, capacity);
      }
    }
  }
}

TEST(Lzrw1kh, CompressAppendsToWhatIsThere) {
  std::vector<uint8_t> out = {1, 2};
  Lzrw1khCompress(Bytes("abc"), out);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 0x80, 'a', 'b', 'c'}));
}

TEST(Lzrw1kh, RejectsSourceSizesOutsideOneChunk) {
  std::vector<uint8_t> out;
  EXPECT_THROW(Lzrw1khCompress({}, out), ELzrw1KHCompressor);
  EXPECT_THROW(Lzrw1khCompress(std::vector<uint8_t>(Lzrw1khMaxSource + 1), out), ELzrw1KHCompressor);
}

TEST(Lzrw1kh, RejectsChunksThatDoNotFit) {
  struct Case {
    const char* name;
    std::vector<uint8_t> chunk;
    size_t capacity;
  };
  const std::vector<Case> cases = {
      {"empty", {}, 100},
      {"unknown flag", {0x00, 'a'}, 100},
      {"control word cut off", {0x40, 0x00}, 100},
      {"control word without items", {0x40, 0x00, 0x00}, 100},
      {"copy before the start", {0x40, 0x40, 0x00, 'a', 0x00, 0x20}, 100},
      {"copy at distance 1 with nothing written", {0x40, 0x80, 0x00, 0x00, 0x10}, 100},
      {"copy item cut off", {0x40, 0x40, 0x00, 'a', 0x00}, 100},
      {"run item cut off", {0x40, 0x80, 0x00, 0x00, 0x00, 0x00}, 100},
      {"run longer than the output", {0x40, 0x80, 0x00, 0x00, 0x00, 0x00, 'A'}, 15},
      {"copy longer than the output", {0x40, 0x40, 0x00, 'a', 0x00, 0x1F}, 10},
      {"literal past the output", {0x40, 0x00, 0x00, 'a', 'b'}, 1},
      {"stored chunk larger than the output", {0x80, 'a', 'b', 'c'}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out(c.capacity);
    EXPECT_THROW(Lzrw1khDecompress(c.chunk, out), ELzrw1KHData);
  }
}

TEST(Lzrw1kh, ErrorsAreEngineErrors) {
  std::vector<uint8_t> out(4);
  try {
    Lzrw1khDecompress(std::vector<uint8_t>{0x13}, out);
    FAIL();
  } catch (const EHarbinet& e) {
    EXPECT_NE(std::string(e.what()).find("LZRW1KH"), std::string::npos);
  }
}

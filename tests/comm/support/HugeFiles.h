#pragma once
// Memory files in which "/out/huge" claims 2 GiB without holding the
// bytes, for the tests of protocols whose positions are 32 bits.
#include <memory>
#include <string>

#include "comm/support/MemoryFiles.h"

class THugeFiles : public TQLMemoryFiles {
public:
  static constexpr int64_t HugeSize = int64_t{1} << 31;

  THugeFiles() { Put("/out/huge", ""); }
  std::unique_ptr<TQLStream> OpenForRead(const std::string& path) override {
    struct TStream : TQLStream {
      int64_t Read(char*, int64_t) override { return -1; }
      bool Write(std::string_view) override { return false; }
      bool Seek(int64_t) override { return true; }
      int64_t Position() const override { return 0; }
      int64_t Size() const override { return HugeSize; }
    };
    if (path == "/out/huge") return std::make_unique<TStream>();
    return TQLMemoryFiles::OpenForRead(path);
  }
};

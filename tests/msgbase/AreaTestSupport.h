/*
 * TTempDir gives each test its own directory under the system temp path and removes it, with its
 * contents, when destroyed. AreaMail builds a TMail from raw body bytes, puts a MSGID kludge line
 * in front only when an id is given, and parses the ids before it sets the status. TLogCapture
 * puts its own log sink in place for its lifetime and puts the previous sink back in its
 * destructor. A mutex guards the collected lines, so the sink and the queries can run at the same
 * time.
 */
#pragma once
// A fresh directory per test, messages to store in areas, and the log lines
// a test caused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/Log.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/model/Mail.h"

class TTempDir {
public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "harbinet-area-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, which is why the string's writable data is
    // passed.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TTempDir() {
    std::error_code ec;
    // This is the error_code overload, so a failed removal never throws out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

private:
  std::filesystem::path path_;
};

// A message with `text`, a MSGID kludge when `msgId` is given, and `status`.
inline std::unique_ptr<TMail> AreaMail(const std::string& text, uint16_t status = 0, const std::string& msgId = "") {
  // The kludge line starts with byte 0x01 and ends with a carriage return, and the text follows
  // it.
  std::string body = msgId.empty() ? text : "\x01MSGID: 2:5020/1 " + msgId + "\r" + text;
  auto mail = std::make_unique<TMail>(StoredBytes(body), TMailHeader{});
  mail->ParseIds();
  mail->Header.Status = status;
  return mail;
}

inline std::vector<uint8_t> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Collects the log lines written while it exists.
class TLogCapture {
public:
  TLogCapture() {
    previous_ = SetLogSink([this](TLogLevel, const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  // Each capture restores the sink it replaced, so nested captures have to end in reverse order.
  ~TLogCapture() { SetLogSink(previous_); }
  bool Has(const std::string& part) {
    std::lock_guard lock(mutex_);
    for (const std::string& line : lines_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  size_t Count() {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }

private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  TLogSink previous_;
};

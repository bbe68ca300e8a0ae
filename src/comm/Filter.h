#pragma once
// A byte filter between a device and its users: what it sends when a
// connection opens, how outgoing bytes are encoded, and how received bytes
// are decoded, with an answer the device sends back at once. The base
// passes everything unchanged. One filter serves one connection at a time;
// Reset starts it afresh for the next.
#include <string>
#include <string_view>

class TQLCustomFilter {
public:
  virtual ~TQLCustomFilter() = default;
  virtual void Reset() {}
  virtual std::string InitSequence() { return {}; }
  virtual std::string Encode(std::string_view data) { return std::string(data); }
  // The bytes for the users; bytes to answer the remote at once (sent
  // without Encode) are appended to `reply`.
  virtual std::string Decode(std::string_view data, std::string& /*reply*/) { return std::string(data); }
};

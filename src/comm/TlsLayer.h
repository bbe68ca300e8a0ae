#pragma once
// TLS for a TCP connection: the settings one side shares between its
// connections (TTlsContext) and one connection's TLS over a non-blocking
// socket (TTlsStream). Only TLS 1.2 and later are spoken; renegotiation
// is off. The peer's certificate is not a reason to fail the handshake:
// the stream reports whether a CA the system trusts signed it for the
// name called, and its fingerprint, and the owner decides.
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/Errors.h"

struct ssl_ctx_st;
struct ssl_st;

// A TLS context could not be made (library, certificate, key).
class ETls : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

class TTlsContext {
public:
  // The calling side, trusting the system's CAs.
  static std::shared_ptr<const TTlsContext> Client();
  // The answering side with the PEM certificate (chain) and key; ETls
  // when they cannot be used.
  static std::shared_ptr<const TTlsContext> Server(const std::filesystem::path& certificate,
                                                   const std::filesystem::path& key);
  ~TTlsContext();
  TTlsContext(const TTlsContext&) = delete;
  TTlsContext& operator=(const TTlsContext&) = delete;
  bool IsServer() const { return server_; }
  ssl_ctx_st* Handle() const { return context_; }

private:
  TTlsContext(ssl_ctx_st* context, bool server) : context_(context), server_(server) {}
  ssl_ctx_st* context_;
  bool server_;
};

// What the handshake showed of the other side.
struct TTlsPeer {
  std::string Version;      // "TLSv1.3"
  std::string Fingerprint;  // SHA-256 of its certificate, "AB:CD:…"; empty: it showed none
  bool Trusted = false;     // signed by a trusted CA for the name called
  std::string Untrusted;    // why not, in OpenSSL's words
};

// The SHA-256 fingerprint of the PEM certificate in `file`, as TTlsPeer
// gives it; ETls when there is none.
std::string CertificateFingerprint(const std::filesystem::path& file);

class TTlsStream {
public:
  // `host` is the name or address called (for the name check and SNI);
  // empty on the answering side.
  TTlsStream(const TTlsContext& context, int fd, const std::string& host);
  ~TTlsStream();
  TTlsStream(const TTlsStream&) = delete;
  TTlsStream& operator=(const TTlsStream&) = delete;

  // Runs the handshake until it is done, `deadline` passes or `wake`
  // becomes readable. False with Failure() set when it did not succeed.
  bool Handshake(int wake, std::chrono::steady_clock::time_point deadline);
  TTlsPeer Peer() const;
  std::string Failure() const { return failure_; }

  // Like recv and send on a non-blocking socket: bytes moved, 0 at the
  // peer's end (Receive), -1 with errno EAGAIN when the socket must become
  // ready first, else -1 (errno EPROTO, EPIPE). Safe to call from one reading
  // and one writing thread at once.
  long Receive(char* buffer, size_t size);
  long Send(std::string_view bytes);
  // Decrypted bytes waiting inside, which the socket no longer shows.
  bool Pending();
  // Sends the closing alert if the socket takes it now.
  void Close();

private:
  long Result(int result);
  mutable std::mutex mutex_;  // one SSL object, a reader and a writer thread
  ssl_st* ssl_;
  int fd_;
  std::string failure_;
};

/*
 * Wraps OpenSSL, reached through the TSslLibrary that SslLib returns, into shared contexts and
 * per-connection streams over non-blocking sockets. NewContext gives both sides the same settings;
 * Client adds the system's trust roots, and Server adds a certificate and key. Each TTlsStream
 * binds one SSL object to a socket in its context's role. Handshake drives SSL_do_handshake and
 * polls in whichever direction OpenSSL asks for. Receive and Send turn OpenSSL results into
 * recv/send-style values and errno. A mutex per stream serializes every use of its SSL object, and
 * failure_ carries the last error text from Result to the callers.
 */
#include "comm/TlsLayer.h"

#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "comm/SslLibrary.h"

namespace {

using TClock = std::chrono::steady_clock;

// The oldest error OpenSSL queued on this thread, else `otherwise`.
std::string ErrorText(const TSslLibrary& ssl, const std::string& otherwise) {
  // ERR_get_error takes the oldest queued error; clearing the rest afterwards keeps them from
  // showing up as the cause of a later failure.
  const unsigned long code = ssl.ERR_get_error();
  if (code == 0) return otherwise;
  char text[256];
  ssl.ERR_error_string_n(code, text, sizeof text);
  ssl.ERR_clear_error();
  return text;
}

ssl_ctx_st* NewContext(const TSslLibrary& ssl, bool server) {
  SSL_CTX* context = ssl.SSL_CTX_new(server ? ssl.TLS_server_method() : ssl.TLS_client_method());
  if (!context) throw ETls("TLS: " + ErrorText(ssl, "no context"));
  ssl.SSL_CTX_ctrl(context, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
  // Renegotiation would let a write wait for a read; BinkP frames end a
  // session themselves, so a peer that closes without the closing alert
  // ends the stream like one that sends it.
  ssl.SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION | SSL_OP_IGNORE_UNEXPECTED_EOF);
  // Partial writes let SSL_write return after part of a buffer, and a moving buffer lets a retried
  // write pass a different pointer to the same bytes.
  ssl.SSL_CTX_ctrl(context, SSL_CTRL_MODE, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER,
                   nullptr);
  // The handshake finishes whatever certificate is shown; the verification outcome is still
  // recorded, and Peer reads it.
  ssl.SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
  return context;
}

bool IsAddress(const std::string& host) {
  unsigned char bytes[16];
  // Only tells a literal IPv4 or IPv6 address from a host name; the parsed bytes are discarded.
  return ::inet_pton(AF_INET, host.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

std::string Hex(const unsigned char* bytes, unsigned int size) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    if (i) text += ':';
    // Each byte becomes two uppercase hex digits: bytes 0xAB, 0x01 give "AB:01".
    text += Digits[bytes[i] >> 4];
    text += Digits[bytes[i] & 15];
  }
  return text;
}

// "AB:CD:…" of the certificate's SHA-256; empty when it cannot be made.
std::string Fingerprint(const TSslLibrary& ssl, X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  return ssl.X509_digest(certificate, ssl.EVP_sha256(), digest, &size) == 1 ? Hex(digest, size) : std::string();
}

}  // namespace

std::string CertificateFingerprint(const std::filesystem::path& file) {
  const TSslLibrary& ssl = SslLib();
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "r"), std::fclose);
  X509* certificate = in ? ssl.PEM_read_X509(in.get(), nullptr, nullptr, nullptr) : nullptr;
  if (!certificate) throw ETls("TLS: no certificate in " + file.string());
  std::string fingerprint = Fingerprint(ssl, certificate);
  ssl.X509_free(certificate);
  return fingerprint;
}

std::shared_ptr<const TTlsContext> TTlsContext::Client() {
  const TSslLibrary& ssl = SslLib();
  ssl_ctx_st* context = NewContext(ssl, false);
  // The system CA paths only decide TTlsPeer::Trusted, because verification never fails the
  // handshake.
  ssl.SSL_CTX_set_default_verify_paths(context);
  return std::shared_ptr<const TTlsContext>(new TTlsContext(context, false));
}

std::shared_ptr<const TTlsContext> TTlsContext::Server(const std::filesystem::path& certificate,
                                                       const std::filesystem::path& key) {
  const TSslLibrary& ssl = SslLib();
  // The context is wrapped before the files are loaded, so a load failure that throws still frees
  // it through the destructor.
  std::shared_ptr<const TTlsContext> made(new TTlsContext(NewContext(ssl, true), true));
  // The last check confirms the key belongs to the certificate loaded just before.
  if (ssl.SSL_CTX_use_certificate_chain_file(made->context_, certificate.c_str()) != 1 ||
      ssl.SSL_CTX_use_PrivateKey_file(made->context_, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
      ssl.SSL_CTX_check_private_key(made->context_) != 1)
    throw ETls("TLS: " + certificate.string() + ", " + key.string() + ": " + ErrorText(ssl, "unusable"));
  return made;
}

TTlsContext::~TTlsContext() { SslLib().SSL_CTX_free(context_); }

TTlsStream::TTlsStream(const TTlsContext& context, int fd, const std::string& host) : fd_(fd) {
  const TSslLibrary& ssl = SslLib();
  ssl_ = ssl.SSL_new(context.Handle());
  if (!ssl_) throw ETls("TLS: " + ErrorText(ssl, "no connection"));
  ssl.SSL_set_fd(ssl_, fd);
  if (context.IsServer()) {
    ssl.SSL_set_accept_state(ssl_);
    return;
  }
  ssl.SSL_set_connect_state(ssl_);
  // With no host, neither a name check nor SNI is set up.
  if (host.empty()) return;
  if (IsAddress(host)) {
    // A literal address is checked against the certificate's IP entries and sent without SNI,
    // which carries host names only.
    ssl.X509_VERIFY_PARAM_set1_ip_asc(ssl.SSL_get0_param(ssl_), host.c_str());
  } else {
    ssl.SSL_set1_host(ssl_, host.c_str());
    // This sets the SNI name sent in the ClientHello; the ctrl call takes a non-const pointer.
    ssl.SSL_ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(host.c_str()));
  }
}

TTlsStream::~TTlsStream() { SslLib().SSL_free(ssl_); }

bool TTlsStream::Handshake(int wake, std::chrono::steady_clock::time_point deadline) {
  const TSslLibrary& ssl = SslLib();
  for (;;) {
    short events = 0;
    {
      std::lock_guard lock(mutex_);
      // Clearing first means ErrorText reports only what this handshake step queued.
      ssl.ERR_clear_error();
      const int result = ssl.SSL_do_handshake(ssl_);
      if (result == 1) return true;
      const int error = ssl.SSL_get_error(ssl_, result);
      if (error == SSL_ERROR_WANT_READ) events = POLLIN;
      else if (error == SSL_ERROR_WANT_WRITE) events = POLLOUT;
      else {
        failure_ = "TLS handshake: " + ErrorText(ssl, "the remote closed the connection");
        return false;
      }
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
    pollfd fds[2] = {{fd_, events, 0}, {wake, POLLIN, 0}};
    // With no time left, ready stays 0 and the handshake fails as timed out; the wait is capped at
    // INT_MAX ms because poll takes an int.
    const int ready = left > 0 ? ::poll(fds, 2, static_cast<int>(std::min<long long>(left, INT_MAX))) : 0;
    if (ready < 0 && errno == EINTR) continue;
    // A readable wake descriptor ends the handshake like the deadline does, with the same failure
    // text; the lock is not held during the wait.
    if (ready <= 0 || fds[1].revents != 0) {
      failure_ = "TLS handshake: no answer in time";
      return false;
    }
  }
}

TTlsPeer TTlsStream::Peer() const {
  const TSslLibrary& ssl = SslLib();
  std::lock_guard lock(mutex_);
  TTlsPeer peer;
  peer.Version = ssl.SSL_get_version(ssl_);
  // The get1 call adds a reference to the certificate, which the X509_free below releases.
  X509* certificate = ssl.SSL_get1_peer_certificate(ssl_);
  // With no certificate, Fingerprint stays empty and Trusted stays false.
  if (!certificate) return peer;
  peer.Fingerprint = Fingerprint(ssl, certificate);
  ssl.X509_free(certificate);
  const long verified = ssl.SSL_get_verify_result(ssl_);
  peer.Trusted = verified == X509_V_OK;
  if (!peer.Trusted) peer.Untrusted = ssl.X509_verify_cert_error_string(verified);
  return peer;
}

// Positive results pass through and a clean close gives 0. For WANT_READ and WANT_WRITE failure_
// is cleared, which the callers read as "try again"; any other error stores its text. Both return
// -1.
long TTlsStream::Result(int result) {
  if (result > 0) return result;
  const TSslLibrary& ssl = SslLib();
  const int error = ssl.SSL_get_error(ssl_, result);
  if (error == SSL_ERROR_ZERO_RETURN) return 0;
  failure_ = error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? std::string() : ErrorText(ssl, "lost");
  return -1;
}

long TTlsStream::Receive(char* buffer, size_t size) {
  long got = 0;
  bool again = false;
  {
    std::lock_guard lock(mutex_);
    SslLib().ERR_clear_error();
    got = Result(SslLib().SSL_read(ssl_, buffer, static_cast<int>(std::min<size_t>(size, INT_MAX))));
    // `again` is read under the lock because failure_ is shared with the writing thread.
    again = got < 0 && failure_.empty();
  }
  if (got < 0) errno = again ? EAGAIN : EPROTO;
  return got;
}

long TTlsStream::Send(std::string_view bytes) {
  long sent = 0;
  bool again = false;
  {
    std::lock_guard lock(mutex_);
    SslLib().ERR_clear_error();
    sent = Result(SslLib().SSL_write(ssl_, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX))));
    again = sent < 0 && failure_.empty();  // 0: the remote closed its side
  }
  if (sent <= 0) errno = again ? EAGAIN : EPIPE;
  // Send never returns 0: a remote that closed its side turns into -1 with EPIPE.
  return sent > 0 ? sent : -1;
}

bool TTlsStream::Pending() {
  std::lock_guard lock(mutex_);
  // Bytes already decrypted inside the SSL object do not make the socket readable, so a poll alone
  // would miss them.
  return SslLib().SSL_pending(ssl_) > 0;
}

void TTlsStream::Close() {
  std::lock_guard lock(mutex_);
  // On a non-blocking socket the shutdown may not finish; its queued errors are cleared so they do
  // not reach a later ErrorText on this thread.
  SslLib().SSL_shutdown(ssl_);
  SslLib().ERR_clear_error();
}

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "FileText.h"
#include "Process.h"
#include "TempDir.h"
#include "comm/TcpListener.h"
#include "comm/TlsIdentity.h"
#include "comm/TlsLayer.h"

namespace {

using namespace std::chrono_literals;
using S = TQLDeviceState;
using TGet = TQLChannel::TGet;

const char* const OpenSsl = "/usr/bin/openssl";

bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

bool WaitState(TQLTCP& device, std::initializer_list<S> states, std::chrono::milliseconds limit = 15s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::find(states.begin(), states.end(), device.State()) == states.end()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

std::string ReceiveAll(TQLTCP& device, size_t size) {
  std::string all, bytes;
  while (all.size() < size && device.Receive(bytes, {}, std::chrono::steady_clock::now() + 10s) == TGet::Data)
    all += bytes;
  return all;
}

// The SHA-256 fingerprint openssl itself reads from a PEM certificate.
std::string FingerprintOf(const std::filesystem::path& certificate) {
  const TProcessResult r = RunProcess({OpenSsl, "x509", "-noout", "-fingerprint", "-sha256", "-in", certificate});
  const size_t equals = r.Out.find('=');
  return equals == std::string::npos ? "" : r.Out.substr(equals + 1, r.Out.find('\n') - equals - 1);
}

// A listening device on `host` answering with `server`, and a calling one.
struct TTlsLink {
  TQLTcpListener Listener;
  TQLTCP Server, Client;
  std::string Host;

  TTlsLink(const std::string& host, std::shared_ptr<const TTlsContext> server) : Host(host) {
    Server.SetTls(std::move(server));
    Client.SetConnectTimeout(10s);
    Server.SetConnectTimeout(10s);
  }
  // Calls `name` (the listener's address when empty) at the listener's
  // port; whether both ends came to Connected.
  bool Connect(std::shared_ptr<const TTlsContext> client, const std::string& name = "") {
    if (!Listener.Listen(Host, 0)) return false;
    Client.SetTls(std::move(client));
    const std::string remote = name.empty() ? (Host.find(':') != std::string::npos ? "[" + Host + "]" : Host) : name;
    Client.SetRemote(remote + ":" + std::to_string(Listener.Port()));
    Client.Connect();
    const bool accepted = Listener.AcceptInto(Server, 10s);
    const bool called = WaitState(Client, {S::Connected, S::Idle}) && Client.State() == S::Connected;
    return accepted && WaitState(Server, {S::Connected, S::Idle}) && Server.State() == S::Connected && called;
  }
};

class TlsDevice : public ::testing::Test {
protected:
  void SetUp() override {
    if (::access(OpenSsl, X_OK) != 0) {
      if (UnderCi()) FAIL() << OpenSsl << " is missing: install the Debian package openssl (scripts/setup)";
      GTEST_SKIP() << OpenSsl << " is not installed (Debian package openssl)";
    }
    identity_ = EnsureTlsIdentity(dir_.Path(), "2:5020/1042");
  }
  TTempDir dir_;
  TTlsIdentity identity_;
};

TEST_F(TlsDevice, TheIdentityIsMadeOncePrivateAndSelfSigned) {
  for (const auto& file : {identity_.Certificate, identity_.Key}) {
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
  }
  const std::string fingerprint = FingerprintOf(identity_.Certificate);
  EXPECT_EQ(fingerprint.size(), 95u) << "32 bytes in hex with colons";
  EnsureTlsIdentity(dir_.Path(), "2:5020/1042");
  EXPECT_EQ(FingerprintOf(identity_.Certificate), fingerprint) << "an identity that exists is kept";
  const TProcessResult subject = RunProcess({OpenSsl, "x509", "-noout", "-subject", "-issuer", "-in",
                                             identity_.Certificate});
  EXPECT_NE(subject.Out.find("subject=CN = 2:5020/1042"), std::string::npos) << subject.Out;
  EXPECT_NE(subject.Out.find("issuer=CN = 2:5020/1042"), std::string::npos) << subject.Out;
}

TEST_F(TlsDevice, BytesCrossBothWaysAndTheCallerSeesTheSelfSignedCertificate) {
  TTlsLink link("127.0.0.1", TTlsContext::Server(identity_.Certificate, identity_.Key));
  ASSERT_TRUE(link.Connect(TTlsContext::Client())) << link.Client.TlsFailure();
  const TTlsPeer peer = link.Client.TlsPeer();
  EXPECT_EQ(peer.Fingerprint, FingerprintOf(identity_.Certificate));
  EXPECT_FALSE(peer.Trusted);
  EXPECT_NE(peer.Untrusted.find("self-signed"), std::string::npos) << peer.Untrusted;
  EXPECT_TRUE(peer.Version == "TLSv1.3" || peer.Version == "TLSv1.2") << peer.Version;
  EXPECT_EQ(link.Server.TlsPeer().Fingerprint, "") << "callers show no certificate";

  const std::string big(300000, 'x');  // many TLS records, more than one channel chunk
  ASSERT_EQ(link.Client.SendRaw(big), 0);
  EXPECT_EQ(ReceiveAll(link.Server, big.size()), big);
  ASSERT_EQ(link.Server.SendRaw("answer"), 0);
  EXPECT_EQ(ReceiveAll(link.Client, 6), "answer");

  link.Client.Disconnect();
  EXPECT_TRUE(WaitState(link.Server, {S::Idle})) << "the caller's hang-up ends the answering side";
}

// The remote going away while bytes are still written ends the connection,
// never the program (SIGPIPE from the TLS library's writes).
TEST_F(TlsDevice, ARemoteThatVanishesWhileWeWriteEndsOnlyTheConnection) {
  TTlsLink link("127.0.0.1", TTlsContext::Server(identity_.Certificate, identity_.Key));
  ASSERT_TRUE(link.Connect(TTlsContext::Client())) << link.Client.TlsFailure();
  link.Client.Disconnect();
  const std::string chunk(65536, 'x');
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (link.Server.State() == S::Connected && std::chrono::steady_clock::now() < deadline)
    link.Server.SendRaw(chunk);
  EXPECT_TRUE(WaitState(link.Server, {S::Idle})) << "the failed writes end the answering side's connection";
}

TEST_F(TlsDevice, OverIpv6Loopback) {
  TTlsLink link("::1", TTlsContext::Server(identity_.Certificate, identity_.Key));
  if (!link.Listener.Listen("::1", 0)) {
    if (UnderCi()) FAIL() << "no IPv6 loopback";
    GTEST_SKIP() << "the kernel offers no IPv6 loopback";
  }
  link.Listener.Close();
  ASSERT_TRUE(link.Connect(TTlsContext::Client())) << link.Client.TlsFailure();
  EXPECT_EQ(link.Client.Description().substr(0, 6), "[::1]:");
  ASSERT_EQ(link.Client.SendRaw("over six"), 0);
  EXPECT_EQ(ReceiveAll(link.Server, 8), "over six");
}

TEST_F(TlsDevice, APlainPeerFailsTheHandshakeWithAReason) {
  TQLTcpListener listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
  TQLTCP plain, client;
  client.SetTls(TTlsContext::Client());
  client.SetConnectTimeout(10s);
  client.SetRemote("127.0.0.1:" + std::to_string(listener.Port()));
  client.Connect();
  ASSERT_TRUE(listener.AcceptInto(plain, 10s));
  ASSERT_TRUE(WaitState(plain, {S::Connected}));
  plain.SendRaw(std::string("\x80\x0b\x00", 3) + "2:5020/1042 binkp hello");
  ASSERT_TRUE(WaitState(client, {S::Idle}));
  EXPECT_NE(client.TlsFailure(), "");
  EXPECT_EQ(client.TlsFailure().rfind("TLS handshake: ", 0), 0u) << client.TlsFailure();
}

TEST_F(TlsDevice, AServerWithoutUsableKeyIsRefused) {
  WriteFileText(dir_.Path() / "broken.key", "not a key\n");
  EXPECT_THROW(TTlsContext::Server(identity_.Certificate, dir_.Path() / "broken.key"), ETls);
  EXPECT_THROW(TTlsContext::Server(dir_.Path() / "missing.crt", identity_.Key), ETls);
}

// A certificate a CA signed for "localhost", and that CA as the only one
// the system trusts (OpenSSL reads SSL_CERT_FILE).
class TlsTrust : public TlsDevice {
protected:
  void SetUp() override {
    TlsDevice::SetUp();
    if (IsSkipped()) return;
    const auto d = dir_.Path();
    WriteFileText(d / "ext", "subjectAltName=DNS:localhost\n");
    const std::vector<std::vector<std::string>> steps = {
        {OpenSsl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
         d / "ca.key", "-out", d / "ca.crt", "-subj", "/CN=Test CA", "-days", "2"},
        {OpenSsl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", d / "srv.key",
         "-out", d / "srv.csr", "-subj", "/CN=localhost"},
        {OpenSsl, "x509", "-req", "-in", d / "srv.csr", "-CA", d / "ca.crt", "-CAkey", d / "ca.key",
         "-CAcreateserial", "-out", d / "srv.crt", "-days", "2", "-extfile", d / "ext"},
    };
    for (const auto& step : steps) ASSERT_EQ(RunProcess(step).Status, 0) << step[1];
    ::setenv("SSL_CERT_FILE", (d / "ca.crt").c_str(), 1);
  }
  void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }
};

TEST_F(TlsTrust, ACaSignedCertificateIsTrustedOnlyForItsName) {
  struct TCase {
    const char* Called;
    bool Trusted;
  };
  for (const TCase c : {TCase{"localhost", true}, TCase{"127.0.0.1", false}}) {
    TTlsLink link("127.0.0.1", TTlsContext::Server(dir_.Path() / "srv.crt", dir_.Path() / "srv.key"));
    ASSERT_TRUE(link.Connect(TTlsContext::Client(), c.Called)) << link.Client.TlsFailure();
    EXPECT_EQ(link.Client.TlsPeer().Trusted, c.Trusted) << c.Called << ": " << link.Client.TlsPeer().Untrusted;
    EXPECT_EQ(link.Client.TlsPeer().Fingerprint, FingerprintOf(dir_.Path() / "srv.crt"));
  }
}

}  // namespace

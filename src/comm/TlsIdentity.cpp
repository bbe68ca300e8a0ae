/*
 * Creates, on demand, a self-signed certificate and key for the answering side, and writes both as
 * PEM files that only the owner can read. EnsureTlsIdentity returns at once when both files
 * already exist. Otherwise it generates a P-256 key and fills in a version 3 certificate whose
 * subject and issuer are the same common name. It signs the certificate with SHA-256 and writes
 * both files through PrivateFile.
 */
#include "comm/TlsIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "comm/SslLibrary.h"
#include "comm/TlsLayer.h"

namespace {

// Counted in 366-day years, so the validity is a little over twenty calendar years.
constexpr long TwentyYears = 20L * 366 * 24 * 60 * 60;

// `path` opened for writing, created or emptied, mode 0600 either way.
std::unique_ptr<FILE, int (*)(FILE*)> PrivateFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // The mode given to open applies only to a new file, so fchmod also sets 0600 on an existing
  // file being emptied.
  if (fd < 0 || ::fchmod(fd, 0600) != 0) {
    if (fd >= 0) ::close(fd);
    throw ETls("TLS: cannot write " + path.string());
  }
  return {::fdopen(fd, "w"), ::fclose};
}

}  // namespace

TTlsIdentity EnsureTlsIdentity(const std::filesystem::path& directory, const std::string& commonName) {
  TTlsIdentity identity{directory / "harbinet-tls.crt", directory / "harbinet-tls.key"};
  if (std::filesystem::exists(identity.Certificate) && std::filesystem::exists(identity.Key)) return identity;
  const TSslLibrary& ssl = SslLib();
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(ssl.EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"),
                                                      ssl.EVP_PKEY_free);
  std::unique_ptr<X509, void (*)(X509*)> certificate(ssl.X509_new(), ssl.X509_free);
  if (!key || !certificate) throw ETls("TLS: cannot make a key");
  ssl.X509_set_version(certificate.get(), X509_VERSION_3);
  // The creation time in seconds is the serial number, so certificates made in different seconds
  // get different serials.
  ssl.ASN1_INTEGER_set_int64(ssl.X509_get_serialNumber(certificate.get()), static_cast<int64_t>(std::time(nullptr)));
  ssl.X509_gmtime_adj(ssl.X509_getm_notBefore(certificate.get()), 0);
  ssl.X509_gmtime_adj(ssl.X509_getm_notAfter(certificate.get()), TwentyYears);
  ssl.X509_set_pubkey(certificate.get(), key.get());
  X509_NAME* name = ssl.X509_get_subject_name(certificate.get());
  ssl.X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                                 -1, -1, 0);
  // The issuer is the subject itself, so the certificate is self-signed by its own key.
  ssl.X509_set_issuer_name(certificate.get(), name);
  if (ssl.X509_sign(certificate.get(), key.get(), ssl.EVP_sha256()) <= 0) throw ETls("TLS: cannot sign a certificate");
  // Nothing is written until signing has succeeded, so an error while making the key or
  // certificate leaves existing files untouched.
  std::filesystem::create_directories(directory);
  const auto keyFile = PrivateFile(identity.Key);
  const auto certificateFile = PrivateFile(identity.Certificate);
  if (!keyFile || !certificateFile ||
      ssl.PEM_write_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      ssl.PEM_write_X509(certificateFile.get(), certificate.get()) != 1)
    throw ETls("TLS: cannot write " + identity.Certificate.string());
  return identity;
}

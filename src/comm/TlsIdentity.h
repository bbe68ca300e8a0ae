#pragma once
// The answering side's TLS certificate and key: made on first use when
// there are none, self-signed (FidoNet systems rarely have CA-signed
// ones; callers pin its fingerprint), readable by the user alone.
#include <filesystem>
#include <string>

struct TTlsIdentity {
  std::filesystem::path Certificate;
  std::filesystem::path Key;
};

// "harbinet-tls.crt" and "harbinet-tls.key" in `directory`. When either
// is missing both are made anew: a P-256 key and a certificate for
// `commonName` valid for twenty years, each file mode 0600. ETls when they
// cannot be written.
TTlsIdentity EnsureTlsIdentity(const std::filesystem::path& directory, const std::string& commonName);

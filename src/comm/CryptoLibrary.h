#pragma once
// The functions of the system's libcrypto the mailer uses (BinkP's CRAM-MD5
// and challenge, the comparison of secrets), loaded on first use: a command
// that compares no password and starts no session never loads the library.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "core/SharedLibrary.h"

struct TCryptoLibrary {
  static constexpr const char* Name = "libcrypto.so.3";
  HB_LIBRARY_FUNCTION(Name, RAND_bytes);
  HB_LIBRARY_FUNCTION(Name, HMAC);
  HB_LIBRARY_FUNCTION(Name, EVP_md5);
  HB_LIBRARY_FUNCTION(Name, EVP_sha256);
  HB_LIBRARY_FUNCTION(Name, EVP_Digest);
  HB_LIBRARY_FUNCTION(Name, CRYPTO_memcmp);
};

// Loaded once; ESharedLibrary when the library or a function is missing
// (tried again on the next call).
const TCryptoLibrary& Crypto();

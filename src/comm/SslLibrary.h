#pragma once
// The functions of the system's libssl (and the certificate functions of
// its libcrypto) that BinkP over TLS uses, loaded on first use like the
// rest of libcrypto: a command that opens no TLS connection never loads
// them.
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "core/SharedLibrary.h"

struct TSslLibrary {
  static constexpr const char* Ssl = "libssl.so.3";
  static constexpr const char* Crypto = "libcrypto.so.3";
  HB_LIBRARY_FUNCTION(Ssl, TLS_client_method);
  HB_LIBRARY_FUNCTION(Ssl, TLS_server_method);
  HB_LIBRARY_FUNCTION(Ssl, SSL_CTX_new);
  HB_LIBRARY_FUNCTION(Ssl, SSL_CTX_free);
  HB_LIBRARY_FUNCTION(Ssl, SSL_CTX_ctrl);
  HB_LIBRARY_FUNCTION(Ssl, SSL_CTX_set_options);
  HB_LIBRARY_FUNCTION(Ssl, SSL_CTX_set_verify);
  HB_LIBRARY_FUNCTION(Ssl, SSL_CTX_set_default_verify_paths);
  HB_LIBRARY_FUNCTION(Ssl, SSL_CTX_use_certificate_chain_file);
  HB_LIBRARY_FUNCTION(Ssl, SSL_CTX_use_PrivateKey_file);
  HB_LIBRARY_FUNCTION(Ssl, SSL_CTX_check_private_key);
  HB_LIBRARY_FUNCTION(Ssl, SSL_new);
  HB_LIBRARY_FUNCTION(Ssl, SSL_free);
  HB_LIBRARY_FUNCTION(Ssl, SSL_ctrl);
  HB_LIBRARY_FUNCTION(Ssl, SSL_set_fd);
  HB_LIBRARY_FUNCTION(Ssl, SSL_set_connect_state);
  HB_LIBRARY_FUNCTION(Ssl, SSL_set_accept_state);
  HB_LIBRARY_FUNCTION(Ssl, SSL_set1_host);
  HB_LIBRARY_FUNCTION(Ssl, SSL_get0_param);
  HB_LIBRARY_FUNCTION(Ssl, SSL_do_handshake);
  HB_LIBRARY_FUNCTION(Ssl, SSL_read);
  HB_LIBRARY_FUNCTION(Ssl, SSL_write);
  HB_LIBRARY_FUNCTION(Ssl, SSL_pending);
  HB_LIBRARY_FUNCTION(Ssl, SSL_get_error);
  HB_LIBRARY_FUNCTION(Ssl, SSL_shutdown);
  HB_LIBRARY_FUNCTION(Ssl, SSL_get_version);
  HB_LIBRARY_FUNCTION(Ssl, SSL_get1_peer_certificate);
  HB_LIBRARY_FUNCTION(Ssl, SSL_get_verify_result);
  HB_LIBRARY_FUNCTION(Crypto, X509_VERIFY_PARAM_set1_ip_asc);
  HB_LIBRARY_FUNCTION(Crypto, X509_verify_cert_error_string);
  HB_LIBRARY_FUNCTION(Crypto, X509_digest);
  HB_LIBRARY_FUNCTION(Crypto, X509_new);
  HB_LIBRARY_FUNCTION(Crypto, X509_free);
  HB_LIBRARY_FUNCTION(Crypto, X509_set_version);
  HB_LIBRARY_FUNCTION(Crypto, X509_get_serialNumber);
  HB_LIBRARY_FUNCTION(Crypto, ASN1_INTEGER_set_int64);
  HB_LIBRARY_FUNCTION(Crypto, X509_gmtime_adj);
  HB_LIBRARY_FUNCTION(Crypto, X509_getm_notBefore);
  HB_LIBRARY_FUNCTION(Crypto, X509_getm_notAfter);
  HB_LIBRARY_FUNCTION(Crypto, X509_set_pubkey);
  HB_LIBRARY_FUNCTION(Crypto, X509_get_subject_name);
  HB_LIBRARY_FUNCTION(Crypto, X509_set_issuer_name);
  HB_LIBRARY_FUNCTION(Crypto, X509_NAME_add_entry_by_txt);
  HB_LIBRARY_FUNCTION(Crypto, X509_sign);
  HB_LIBRARY_FUNCTION(Crypto, EVP_PKEY_Q_keygen);
  HB_LIBRARY_FUNCTION(Crypto, EVP_PKEY_free);
  HB_LIBRARY_FUNCTION(Crypto, EVP_sha256);
  HB_LIBRARY_FUNCTION(Crypto, PEM_write_X509);
  HB_LIBRARY_FUNCTION(Crypto, PEM_read_X509);
  HB_LIBRARY_FUNCTION(Crypto, PEM_write_PrivateKey);
  HB_LIBRARY_FUNCTION(Crypto, ERR_get_error);
  HB_LIBRARY_FUNCTION(Crypto, ERR_clear_error);
  HB_LIBRARY_FUNCTION(Crypto, ERR_error_string_n);
};

// Loaded once; ESharedLibrary when a library or a function is missing
// (tried again on the next call).
const TSslLibrary& SslLib();

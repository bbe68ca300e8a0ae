/*
 * Hands out the one libcrypto function table, built on first call.
 */
#include "comm/CryptoLibrary.h"

const TCryptoLibrary& Crypto() {
  static const TCryptoLibrary library;
  return library;
}

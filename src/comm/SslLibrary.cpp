#include "comm/SslLibrary.h"

const TSslLibrary& SslLib() {
  static const TSslLibrary library;
  return library;
}

#include "core/SharedLibrary.h"

#include <dlfcn.h>

void* LibrarySymbol(const char* soname, const char* symbol) {
  // The loader counts each open and hands back the loaded library: no
  // handle has to be kept here, and none is ever closed.
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    throw ESharedLibrary(std::string(soname) + " cannot be loaded: " + (why ? why : "unknown error"));
  }
  ::dlerror();
  void* address = ::dlsym(library, symbol);
  if (!address) throw ESharedLibrary(std::string(soname) + " has no " + symbol);
  return address;
}

#pragma once
// Functions of a system library that only some commands use (archives,
// cryptography), looked up when first needed: a program start loads none of
// them, and a command that needs none never pays for loading them.
#include <string>

#include "core/Errors.h"

// The library or one of its functions is not there; the message names both.
class ESharedLibrary : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

// The address of `symbol` in the library `soname` ("libarchive.so.13"),
// which is loaded on the first call and stays loaded. Any thread may call.
void* LibrarySymbol(const char* soname, const char* symbol);

// The function `name` of the library, typed as the library's header
// declares `declared`.
template <class F>
F* LibraryFunction(const char* soname, const char* name, F& /*declared*/) {
  return reinterpret_cast<F*>(LibrarySymbol(soname, name));
}

// A member of a table of library functions: `f`, typed and named as the
// header declares it, looked up when the table is made.
#define HB_LIBRARY_FUNCTION(soname, f) decltype(&::f) f = LibraryFunction(soname, #f, ::f)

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

// A member of a table of library functions: `f`, typed as the library's
// header declares it and looked up by its name when the table is made. The
// header's declaration only gives the type, so the program does not link
// the library.
#define HB_LIBRARY_FUNCTION(soname, f) decltype(&::f) f = reinterpret_cast<decltype(&::f)>(LibrarySymbol(soname, #f))

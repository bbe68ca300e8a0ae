#pragma once
// The built-in unpackers that run in process (libarchive): ZIP, LHA and RAR.
// Only regular files are extracted, each flat under its last name component
// made safe; directories, links and devices in the archive are skipped.
#include <filesystem>

#include "tosser/UnpackControl.h"

class TUnpackTarget;

enum class TArchiveFormat { Zip, Lha, Rar };

// Extracts every regular file of `archive` into `target`. EUnpackError with
// the library's message when the archive cannot be read; the control is
// checked before each entry and each data block, and EUnpackTooBig ends the
// extraction before the block that would exceed the output budget is written.
void ExtractArchive(const std::filesystem::path& archive, TArchiveFormat format, TUnpackTarget& target,
                    const TUnpackControl& control);

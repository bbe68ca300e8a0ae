#pragma once
// Unpacking through an external program (the ARJ and ARC unpackers of the
// system, or a command configured by the user). The program runs in a fresh
// private directory, never in the destination itself; when it succeeds only
// the regular files it left there are moved into the destination, flat, under
// safe names and without replacing anything. Links, devices and directories
// it created are dropped with the private directory.
#include <filesystem>
#include <string>
#include <vector>

#include "tosser/UnpackControl.h"

class TUnpackTarget;

// Runs `argv` plus the archive path as the last argument. With a non-empty
// `archiveExtension` the program is given a link to the archive named
// "archive" + extension (for programs that insist on an extension) instead of
// the archive's own path. Returns true when the program ended with status 0
// and its files were moved into `target`; false (nothing moved) for any other
// status. Throws EUnpackError as RunProgram does.
bool RunExternalUnpacker(std::vector<std::string> argv, const std::filesystem::path& archive,
                         const std::string& archiveExtension, TUnpackTarget& target, const TUnpackControl& control,
                         const std::string& debianPackage = {});

#pragma once
// Runs an unpacker program through the shared external program runner:
// in its own process group, in a given working directory, with standard
// input, output and error on /dev/null. The wait ends when the program ends,
// when the stop token is triggered, when the deadline passes, or when the
// files below the working directory exceed the output budget (measured every
// 100 ms and once more at the end); in all but the first case the whole
// process group is killed. Any processes the program left behind in its
// group are killed when it ends.
#include <filesystem>
#include <string>
#include <vector>

#include "tosser/UnpackControl.h"

// `argv[0]` is looked up in PATH. Returns the exit status (128 + signal
// number when a signal ended the program). Throws EUnpackError when the
// program cannot be started; when it is not installed the text names it and,
// when `debianPackage` is given, the Debian package to install.
// EUnpackAborted / EUnpackError when stopped or out of time; EUnpackTooBig
// when the output exceeds the budget, whatever the program's end.
int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
               const TUnpackControl& control, const std::string& debianPackage = {});

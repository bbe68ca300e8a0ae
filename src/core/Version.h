#pragma once
// The one version of the build (the CMake project's version, which the core
// library passes to everything built on it as HARBINET_VERSION): --version,
// the Info box, the tear line and PID, BinkP's VER and EMSI's mailer
// version all name it.
#include <string_view>

inline constexpr std::string_view HarbinetVersion = HARBINET_VERSION;
// The program's name and version as the tear line and the PID kludge carry it.
inline constexpr std::string_view ProgramId = "Harbinet " HARBINET_VERSION;

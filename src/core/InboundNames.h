#pragma once
// The names the program keeps for itself inside an inbound directory: the
// import's directories and the lock file of the profile. A received file
// never takes one of them (in any case), so nothing a remote sends stands in
// the way of the import or takes the place of its work.
#include <array>
#include <string_view>

// Where the import keeps the bundles and packets of its last run.
inline constexpr std::string_view BackupDirName = "Backup";
// One directory per unpacked bundle of the running import.
inline constexpr std::string_view WorkDirName = "Import.Work";
// Files the import or the nodelist update will not take (bundles that
// unpack to too much, faulty TIC files, damaged list archives), kept for
// the user and never tried again.
inline constexpr std::string_view RefusedDirName = "Refused";
// Damaged packets, kept for the user; no import empties or reads it.
inline constexpr std::string_view DamagedDirName = "Damaged";

// The directories above, which the import makes when it needs them.
inline constexpr std::array<std::string_view, 4> InboundDirNames = {BackupDirName, WorkDirName, RefusedDirName,
                                                                    DamagedDirName};

// True for a name of InboundDirNames or the lock file, in any case.
bool IsReservedInboundName(std::string_view name);

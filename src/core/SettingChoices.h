#pragma once
// The stored "Tosser" choices as words. `TSettings` keeps the stored codes
// (the settings window edits them as positions of its choice boxes); its
// readers hand these to everything else, so no call site compares a code.
enum class TAutoImport { Never = 0, AfterPoll = 1 };    // "AutoImport": toss after a poll that brought files
enum class TDupeAction { ToDupes = 0, Delete = 1, Keep = 2 };  // "Dupes"
enum class TNewAreaAction { Create = 0, ToBad = 1 };     // "OnNewArea": an unknown tag from an uplink
// "UnprotectedArea": an unknown tag of mail from a caller without a password.
enum class TUnprotectedArea { ToBad = 0, ToOwnArea = 1 };
enum class TTicFiles { Process = 0, Ignore = 1 };        // "TIC"
// "Automatic" "Diff": the nodelist update after every import, or only on command.
enum class TListUpdateMode { AfterImport = 0, OnCommand = 1 };
// "Optimize" and "Maintain": when the run over all areas is due.
enum class TRunWhen { Never = 0, AtStart = 1, AtEnd = 2, AtStartAndEnd = 3 };
inline bool DueAtStart(TRunWhen when) { return when == TRunWhen::AtStart || when == TRunWhen::AtStartAndEnd; }
inline bool DueAtEnd(TRunWhen when) { return when == TRunWhen::AtEnd || when == TRunWhen::AtStartAndEnd; }

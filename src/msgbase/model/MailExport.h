#pragma once
// Writing one message out of the message base: as a readable text file and
// as an FTS-0001 stored message (".MSG"). Both report failure by their result.
#include <filesystem>

#include "msgbase/model/Mail.h"

inline constexpr size_t StoredMsgHeaderSize = 190;

// The 190-byte FTS-0001 header followed by the text from TextOffset to the
// end of the stored bytes. The file is replaced atomically.
bool ToStoredMsgFile(const TMail& mail, const std::filesystem::path& file);

struct TTextExportOptions {
  bool Append = false;  // add to an existing file instead of replacing it
  bool WithSeenBy = false;
  bool WithAreaLine = false;
  bool WithKludges = false;
};

// A framed block with area, subject, names, addresses, date and time,
// followed by the text converted from the DOS code page and wrapped at 78
// columns with quote prefixes kept on every piece.
bool ExportText(const TMail& mail, const std::filesystem::path& file, const TTextExportOptions& options);
// The text ExportText writes, without the file.
std::string ExportTextBlock(const TMail& mail, const TTextExportOptions& options);

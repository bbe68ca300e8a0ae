#pragma once
// Writing one message out of the message base: as a readable text file and
// as an FTS-0001 stored message (".MSG"). Both report failure by their result.
#include <filesystem>
#include <string>
#include <vector>

#include "msgbase/model/Mail.h"

inline constexpr size_t StoredMsgHeaderSize = 190;

// The 190-byte FTS-0001 header followed by the text from TextOffset to the
// end of the stored bytes. The file is replaced atomically.
bool ToStoredMsgFile(const TMail& mail, const std::filesystem::path& file);

// The header labels, each right-aligned to nine characters by its text.
struct TExportLabels {
  std::u16string Area = u"     Area";
  std::u16string Subject = u"  Betreff";
  std::u16string Sender = u" Absender";
  std::u16string Receiver = u"Empf\u00E4nger";
  std::u16string Date = u"    Datum";
  std::u16string Time = u"     Zeit";
  std::u16string Invalid = u"ung\u00FCltig";  // a date or time with a NUL in it
};

struct TTextExportOptions {
  bool Append = false;  // add to an existing file instead of replacing it
  bool WithSeenBy = false;
  bool WithAreaLine = false;
  bool WithKludges = false;
};

struct TExportLine {
  std::u16string Text;
  bool Header = false;  // one of the framed header lines (printed bold)
};

// A framed block with area, subject, names, addresses, date and time,
// followed by the text wrapped at `width` columns with quote prefixes kept
// on every piece, and the closing frame. Names, subject and text are
// decoded with the message's own character set.
std::vector<TExportLine> ExportLines(const TMail& mail, const TTextExportOptions& options, size_t width,
                                     const TExportLabels& labels = {});
// ExportLines at 78 columns, in UTF-8, each line ended by LF, and three
// empty lines after the closing frame.
std::string ExportTextBlock(const TMail& mail, const TTextExportOptions& options, const TExportLabels& labels = {});
// Writes ExportTextBlock into `file`: appended (the file made when missing)
// or replacing it atomically.
bool ExportText(const TMail& mail, const std::filesystem::path& file, const TTextExportOptions& options,
                const TExportLabels& labels = {});

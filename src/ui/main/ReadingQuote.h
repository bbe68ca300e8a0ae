#pragma once
// What an answer quotes of the reading pane: the paragraphs of the message
// as the pane shows them (its switches and character set), or, when part of
// the text is selected, only that part: the selected paragraphs, the first
// cut at the start of the selection and the last at its end, each keeping
// its quote prefix. Header lines and kludges are never part of it.
#include <vector>

#include "msgbase/compose/Quoting.h"

class TMail;
class TReadingView;

std::vector<TQuoteParagraph> ShownForQuote(const TReadingView& view, const TMail& mail);

#pragma once
// The single-byte code pages a message may be written in, as the Windows code
// pages define them: bytes 0x00-0x7F are ASCII and the C0 controls, and the
// bytes a code page leaves undefined decode to the C1 control of the same
// value. Plus the Kamenicky table of Czech and Slovak DOS texts.
#include <vector>

#include "core/CharsetCodePage.h"

// The table of a Windows code page number (437, 850, 852, 866, 1250, 1251,
// 1252, 10000, 28591, 28592); nullptr for any other number.
const TSingleByteCodePage* FindSingleByteCodePage(int codePage);
// Every table FindSingleByteCodePage knows.
const std::vector<const TSingleByteCodePage*>& SingleByteCodePages();
// Kamenicky (code page number 895): code page 437 with the Czech and Slovak
// letters in place of some of its accented letters and symbols.
const TSingleByteCodePage& KamenickyCodePage();

#pragma once
// Phone numbers for a modem call. A number with a leading "+" reads as
// international and is shown in canonical form ("+49 (30) 123456" for
// "+49-30-123456"); the modem dials the digits and its dial modifiers
// ("," pause, "W" wait for the dial tone, "*", "#", "P" pulse, "T" tone)
// in their order, so a PBX prefix with a pause survives.
#include <string>

// The canonical form; empty when `number` does not start with "+".
std::string CanonicalNumber(const std::string& number);
// What follows the dial command: the digits and dial modifiers of
// `number`, the letters upper-cased.
std::string DialString(const std::string& number);

#pragma once
// Small lists for the nodelist tests: a body of lines (CR LF added), and a
// whole list or difference file with the header's check value computed.
#include <string>
#include <vector>

#include "nodelist/ListCrc.h"

inline std::string ListBody(const std::vector<std::string>& lines) {
  std::string body;
  for (const std::string& line : lines) body += line + "\r\n";
  return body;
}

// ";A Test Nodelist for Friday, DAY -- Day number N : CRC" and the body, with EOF.
inline std::string MakeList(int day, const std::vector<std::string>& lines) {
  const std::string body = ListBody(lines);
  return ";A Test Nodelist for Friday -- Day number " + std::to_string(day) + " : " +
         std::to_string(ListCrc16(body)) + "\r\n" + body + "\x1A";
}

// The first line of a list (with its CR LF).
inline std::string HeaderOf(const std::string& list) { return list.substr(0, list.find('\n') + 1); }

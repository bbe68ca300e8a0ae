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

// A list in its real shape (zones, regions, nets, hubs, nodes with phone,
// speed and flags) and next week's list made from it by changing every
// 50th line, deleting every 97th and adding a node after every 200th,
// with the difference file between them (without a final EOF, as nlpatch
// wants it).
struct TListWeek {
  std::string Old, New, Diff;
};

inline std::vector<std::string> RealShapedLines(int nodes) {
  std::vector<std::string> lines;
  int zone = 0, region = 0, net = 0, node = 0;
  for (int n = 0; n < nodes; ++n) {
    if (n % 4000 == 0) {
      ++zone;
      lines.push_back("Zone," + std::to_string(zone) + ",Zone_" + std::to_string(zone) +
                      "_Coordinator,Earth,Zone_Sysop,000-0-0,33600,CM,XA,IBN");
      region = zone * 10;
    } else if (n % 800 == 0) {
      ++region;
      lines.push_back("Region," + std::to_string(region) + ",Region_" + std::to_string(region) +
                      ",Somewhere,Region_Sysop,-Unpublished-,300,CM,INA:r" + std::to_string(region) + ".example");
    } else if (n % 40 == 0) {
      net = region * 100 + n / 40 % 1000;
      lines.push_back("Host," + std::to_string(net) + ",Net_" + std::to_string(net) + "_Host,City_" +
                      std::to_string(net % 97) + ",Host_Sysop_" + std::to_string(net % 13) + ",7-095-" +
                      std::to_string(100000 + n) + ",33600,CM,XA,V34,IBN");
      node = 0;
    } else {
      const std::string keyword = n % 50 == 7 ? "Hub" : n % 37 == 0 ? "Pvt" : n % 61 == 0 ? "Hold" : "";
      lines.push_back(keyword + "," + std::to_string(node += 1 + n % 3) + ",BBS_" + std::to_string(n % 4999) +
                      ",City_" + std::to_string(n % 211) + ",Sysop_" + std::to_string(n % 3001) + "_" +
                      std::to_string(n % 7) + ",7-812-" + std::to_string(200000 + n) + ",33600,CM,XA,V34,IBN:" +
                      "n" + std::to_string(n) + ".example.org");
    }
  }
  return lines;
}

inline TListWeek RealShapedWeek(int nodes) {
  const std::vector<std::string> old = RealShapedLines(nodes);
  std::vector<std::string> next;
  std::vector<std::string> commands;
  int copy = 0;
  auto flush = [&] {
    if (copy > 0) commands.push_back("C" + std::to_string(copy));
    copy = 0;
  };
  for (size_t i = 0; i < old.size(); ++i) {
    if (i % 97 == 96) {
      flush();
      commands.push_back("D1");
    } else if (i % 50 == 49) {
      flush();
      const std::string changed = old[i] + ",MO";
      commands.insert(commands.end(), {"D1", "A1", changed});
      next.push_back(changed);
    } else {
      ++copy;
      next.push_back(old[i]);
    }
    if (i % 200 == 199) {
      flush();
      const std::string added = ",9999,New_BBS_" + std::to_string(i) + ",New_City,New_Sysop,-Unpublished-,300";
      commands.insert(commands.end(), {"A1", added});
      next.push_back(added);
    }
  }
  flush();
  TListWeek week{MakeList(1, old), MakeList(8, next), {}};
  commands.insert(commands.begin(), {"D1", "A1", HeaderOf(week.New).substr(0, HeaderOf(week.New).size() - 2)});
  week.Diff = HeaderOf(week.Old) + ListBody(commands);
  return week;
}

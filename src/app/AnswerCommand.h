#pragma once
// "harbinet answer [--listen [HOST:]PORT] [--once]": waits for BinkP calls
// on HOST (default all IPv4 addresses) and PORT (default 24554) and
// answers each like a poll: session log printed, report posted, toss when
// "Import nach Poll" is set and files came. Callers are accepted with the
// session passwords of the uplinks whose address they present. Ends on
// SIGINT or SIGTERM (a running session is hung up), or with --once after
// one session.
// Exit status: 0, or with --once 1 when that session did not end normally;
// 1 when the address cannot be listened on; 2 for a bad argument.
#include <iosfwd>
#include <string>
#include <vector>

class TSettingsModel;

int RunAnswerCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                     std::ostream& err);

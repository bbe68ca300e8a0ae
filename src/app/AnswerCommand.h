#pragma once
// "harbinet answer [--emsi] [--listen [HOST:]PORT] [--once]": waits for
// BinkP (or EMSI) calls on HOST (default all IPv4 addresses) and PORT
// (default 24554, EMSI 60179) and answers each like a poll: the unsent
// mail exported first, session log printed, report posted, toss when
// "Import nach Poll" is set and files came. Callers are accepted with the
// session passwords of the uplinks whose address they present. Between
// sessions the profile is free for other commands. Ends on SIGINT or
// SIGTERM (running sessions are hung up), or with --once after one session.
// Exit status: 0, or with --once 1 when that session did not end normally;
// 1 when the address cannot be listened on; 2 for a bad argument; 3 when
// the profile stays in use.
#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

struct TProfile;

// The profile is held only while sessions run (TProfileHold), waiting up
// to `wait` for a command that holds it; 3 when it cannot be had at start.
int RunAnswerCommand(const std::vector<std::string>& args, const TProfile& profile, std::chrono::milliseconds wait,
                     std::ostream& out, std::ostream& err);

#pragma once
// "harbinet answer [--emsi] [--listen [HOST:]PORT] [--tls [--plain
// [HOST:]PORT]] [--once]": waits for BinkP (or EMSI) calls on HOST
// (default every address of both families) and PORT (default 24554, EMSI
// 60179, TLS 24553) and answers each like a poll: the unsent mail exported
// first, session log printed, report posted, toss when "Import nach Poll"
// is set and files came. Callers are accepted with the session passwords
// of the uplinks whose address they present.
//
// Nobody can keep a caller that proves itself out: one loop takes the
// calls of every listener as they come. A caller that has not logged in
// holds nothing scarce: it waits in a pool of its own, larger than the
// sessions', with seconds for its TLS handshake and its first byte, and
// when that pool is full the oldest caller of the address with the most
// is dropped for the new one. Only a caller that logged in takes a session
// slot and the profile (waiting for a command that holds it, and saying
// so); its slot is free again as soon as its session's protocol ends. An
// address whose login was refused is barred for a while (doubling up to a
// limit): its calls are refused at once with the reason. Between sessions
// the profile is free for other commands. Ends on SIGINT or SIGTERM
// (running sessions are hung up), or with --once after one session.
// Exit status: 0, or with --once 1 when that session did not end normally;
// 1 when the address cannot be listened on; 2 for a bad argument; 3 when
// the profile stays in use.
#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

struct TProfile;

// The profile is held only while sessions of callers that logged in run
// (TProfileHold), waiting up to `wait` for a command that holds it; 3 when
// it cannot be had at start.
int RunAnswerCommand(const std::vector<std::string>& args, const TProfile& profile, std::chrono::milliseconds wait,
                     std::ostream& out, std::ostream& err);

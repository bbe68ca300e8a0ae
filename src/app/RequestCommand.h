#pragma once
// "harbinet request": queues a file request for scripts, as the file
// request editor saves one:
//   request ADDRESS NAME [NAME ...] [--password PW]
// The names join the request already waiting for ADDRESS (a name waiting
// already is not added twice), each with the password when one is given;
// "harbinet poll ADDRESS" sends the request. The password is never printed.
// Exit status: 0 queued, 1 not queued (the node busy, the outbound not
// writable), 2 wrong arguments.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class TSettingsModel;

// The usage error of `args`, said on `err`; none when they read right.
std::optional<int> RequestUsageError(const std::vector<std::string>& args, std::ostream& err);
// `args` are the words after "request".
int RunRequestCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                      std::ostream& err);

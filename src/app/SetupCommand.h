#pragma once
// "harbinet setup": what the first-start assistant does, for a point
// without a display. The options name the own address and name, the
// uplink's address and its host (BinkP, or EMSI over TCP or telnet), and
// optionally the network's name, the system name and the origin line; the
// session, packet and AreaFix passwords come through PasswordInput, never
// from the command line. The uplink replaces the placeholder as the
// assistant's does (an uplink with the same address is updated instead),
// its mailbox gets the host (and, only with --plain-password, a warning
// and leave to send the password in plain text to an uplink that offers
// no CRAM-MD5), the configuration is written at once and the
// summary (ConfigSummary, without passwords) is printed.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/ForeignSetup.h"
#include "app/PasswordInput.h"
#include "core/FidoAddr.h"
#include "mailer/MailBoxFlags.h"

class TSettingsModel;

struct TSetupRequest {
  TFidoAddr Own, Uplink;
  std::string Name, Host, Port, Network = "FidoNet";
  TIpProtocol Protocol = TIpProtocol::BinkP;
  std::optional<std::string> System, Origin, PasswordFile;
  // The session password may go in plain text to an uplink without CRAM-MD5.
  bool PlainPassword = false;
  TSetupPasswords Passwords;
  // What --from-binkd and --from-crashmail took from those files; their
  // passwords replace the password input.
  std::optional<TForeignSetup> Foreign;
};

// The request the arguments make; none after a usage error, said on `err`.
std::optional<TSetupRequest> ParseSetupCommand(const std::vector<std::string>& args, std::ostream& err);

// Reads the passwords, then sets the profile up. Exit status 0, or 1 when
// the password file cannot be read (nothing is changed then).
int RunSetupCommand(TSetupRequest request, TSettingsModel& model, std::istream& in, std::ostream& out,
                    std::ostream& err);

#pragma once
// The password step of the BinkP handshake: plain passwords and the keyed
// MD5 answer to a challenge (FTS-1027). Challenges come from a secure
// random source, 16 bytes each, new for every session; a password is
// compared in a time that does not depend on where it differs.
#include <optional>
#include <string>
#include <string_view>

// 16 random bytes as 32 lowercase hexadecimal digits.
std::string NewBinkPChallenge();
// The challenge an "OPT" text offers ("CRAM-MD5-<hex>" among its words),
// as hexadecimal digits; none without one or with a malformed one.
std::optional<std::string> CramChallengeOf(std::string_view optText);
// "CRAM-MD5-" + the keyed MD5 digest of the challenge's bytes in hexadecimal.
std::string CramMd5Answer(std::string_view password, std::string_view challengeHex);
// Whether `given` (an M_PWD argument) proves `password`: its keyed digest
// when we sent `challengeHex`, otherwise the plain password; "-" for none.
bool BinkPPasswordMatches(std::string_view password, std::string_view given, std::string_view challengeHex);

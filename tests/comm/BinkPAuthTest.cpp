/*
 * Tests the CRAM-MD5 part of BinkP logins: the keyed answer to a challenge, picking the challenge
 * out of an OPT line, making new challenges, and matching a received password against the stored
 * one either as plain text or as the digest of our own challenge.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "comm/BinkPAuth.h"

namespace {

// Sixteen bytes counting up from zero, written as 32 hex digits.
const std::string Counting = "000102030405060708090a0b0c0d0e0f";

TEST(BinkPAuth, KeyedDigestOfTheKnownVector) {
  EXPECT_EQ(CramMd5Answer("TESTPASS", Counting), "CRAM-MD5-5b49898c5e8e2fad0b9e366b951be5c6");
}

TEST(BinkPAuth, TheChallengeIsReadFromAnOptLine) {
  EXPECT_EQ(CramChallengeOf("OPT NDA EXTCMD CRAM-MD5-" + Counting + " GZ"), Counting);
  EXPECT_EQ(CramChallengeOf("OPT NR"), std::nullopt);
  EXPECT_EQ(CramChallengeOf("SYS CRAM-MD5-" + Counting), std::nullopt) << "only an OPT line offers one";
  EXPECT_EQ(CramChallengeOf("OPT CRAM-MD5-0g"), std::nullopt);
  EXPECT_EQ(CramChallengeOf("OPT CRAM-MD5-abc"), std::nullopt) << "odd number of digits";
  // 130 hex digits are an even count but are still refused for their length.
  EXPECT_EQ(CramChallengeOf("OPT CRAM-MD5-" + std::string(130, 'a')), std::nullopt) << "absurd length";
}

TEST(BinkPAuth, ChallengesAreSixteenFreshRandomBytes) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string challenge = NewBinkPChallenge();
    EXPECT_EQ(challenge.size(), 32u);
    EXPECT_EQ(challenge.find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert(challenge);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(BinkPAuth, PasswordsMatchPlainOrAsTheDigestOfOurChallenge) {
  const std::string digest = CramMd5Answer("secret", Counting);
  struct Case {
    std::string password, given, challenge;
    bool matches;
  } cases[] = {
      {"secret", "secret", "", true},
      {"secret", "Secret", "", false},
      {"secret", "secre", "", false},
      {"secret", digest, Counting, true},
      {"secret", "secret", Counting, true},
      {"other", digest, Counting, false},
      {"secret", digest, "", false},
      {"secret", CramMd5Answer("secret", "ffff"), Counting, false},
      {"", "-", "", true},
  };
  // With a challenge sent, both the digest and the plain password pass; with none, a digest is
  // treated as a plain password and fails; an empty password matches the given "-".
  for (const auto& c : cases) {
    EXPECT_EQ(BinkPPasswordMatches(c.password, c.given, c.challenge), c.matches) << c.password << " / " << c.given;
  }
}

}  // namespace

#include <gtest/gtest.h>

#include "mailer/CertificateCheck.h"

namespace {

using C = TCertificateCheck;

TEST(CertificateCheck, TrustFirstThenThePinnedFingerprint) {
  const std::string fp = "0A:1B:2C";
  struct TCase {
    bool Trusted;
    std::string Shown, Pinned;
    C Expected;
  };
  const TCase cases[] = {
      {true, fp, "", C::Trusted},
      {true, fp, "FF:FF", C::Trusted},  // a CA-signed certificate for the name wins over a stale pin
      {false, fp, "", C::FirstSeen},
      {false, fp, " : ", C::FirstSeen},  // no digits: nothing pinned
      {false, fp, fp, C::Pinned},
      {false, fp, "0a1b2c", C::Pinned},  // case and colons do not matter
      {false, fp, "0A:1B:2D", C::Changed},
      {false, fp, "0A:1B", C::Changed},  // a prefix is not the fingerprint
      {false, "", "", C::Changed},       // no certificate at all
  };
  for (const TCase& c : cases) {
    TTlsPeer peer;
    peer.Trusted = c.Trusted;
    peer.Fingerprint = c.Shown;
    EXPECT_EQ(CheckCertificate(peer, c.Pinned), c.Expected) << c.Shown << " pinned " << c.Pinned;
  }
}

}  // namespace

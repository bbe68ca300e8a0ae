#pragma once
// Messages whose first dupe keys are equal although they differ.
#include <cstdio>
#include <string>

#include "msgbase/model/Mail.h"
#include "tosser/DupeChecker.h"
#include "tosser/PacketFixture.h"

namespace dupetest {

inline TMail MailFrom(const TPackedMsg& msg, TFidoAddr origin) {
  TMailHeader h;
  h.OrigAddr = origin;
  TMail mail(PackedBytes(msg), h);
  mail.ParseIds();
  return mail;
}

// `m` with `body` put in place of `oldBody` and the eight-digit MSGID serial
// chosen so that the first key stays that of `m`: the serial enters the key
// as a number and makes up the difference the new text makes.
inline TPackedMsg CollidingTwin(const TPackedMsg& m, const std::string& oldBody, const std::string& body,
                                TFidoAddr origin) {
  TPackedMsg twin = m;
  twin.Text.replace(twin.Text.find(oldBody), oldBody.size(), body);
  const size_t serial = twin.Text.find(' ', twin.Text.find("MSGID: ") + 7) + 1;
  twin.Text.replace(serial, 8, "00000000");
  const uint32_t wanted = TDupeChecker::DupeKey(MailFrom(m, origin)).Key;
  const uint32_t without = TDupeChecker::DupeKey(MailFrom(twin, origin)).Key;
  char id[9];
  std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(wanted - without));
  twin.Text.replace(serial, 8, id);
  return twin;
}

}  // namespace dupetest

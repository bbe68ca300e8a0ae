#pragma once
// Whether a BinkP-over-TLS session with an uplink goes on, judged by the
// certificate the uplink showed: one a trusted CA signed for the name
// called always does; otherwise its fingerprint must be the one pinned
// with the mailbox, and when none is pinned yet it is the one to pin after
// the session succeeds. A changed fingerprint stops the session until the
// user accepts the new one.
#include <string>

#include "comm/TlsLayer.h"

enum class TCertificateCheck { Trusted, Pinned, FirstSeen, Changed };

// `pinned` as the mailbox stores it; hex digits compare without regard to
// case and the colons between them.
TCertificateCheck CheckCertificate(const TTlsPeer& peer, const std::string& pinned);

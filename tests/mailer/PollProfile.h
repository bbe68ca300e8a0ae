#pragma once
// What tests that poll through the program need: a profile's uplink and
// mailbox pointed at a BinkP or EMSI port on 127.0.0.1, a free port there,
// and a check that something listens on a port that does not connect to
// it (a connection would be an answering side's one call).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "LoopbackPort.h"
#include "areamgr/LinkList.h"
#include "core/WinRegistry.h"
#include "mailer/MBList.h"

// The profile's first uplink gets `uplink`, `own` and the session
// password; with a port, the profile's one mailbox "Uplink" calls the
// uplink on 127.0.0.1 at that port, over BinkP or the transport the flag
// `group` names (IFC: EMSI over raw TCP, ITN: over telnet).
inline void ConfigurePoll(const std::filesystem::path& home, TFidoAddr uplink, TFidoAddr own,
                          const std::string& session, int port, const std::string& group = "IBN") {
  TWinRegistry store;
  store.Load(home / "harbinet.reg");
  TLinkList links;
  links.Load(store);
  links.Item(0)->UplinkAddress = uplink;
  links.Item(0)->SysopAddress = own;
  links.Item(0)->Session = session;
  links.Save(store);
  if (port != 0) {
    TMBList boxes;
    auto box = std::make_unique<TMailBox>();
    box->Name = u"Uplink";
    box->Address.SetAddress(uplink);
    box->Flags = "INA:127.0.0.1," + group + ":" + std::to_string(port);
    boxes.AddMailBox(std::move(box));
    boxes.Save(store, TMBList::ListKey);
  }
  store.Save(home / "harbinet.reg");
}

// The TLS settings of the profile's first mailbox.
struct TMailboxTls {
  bool Tls = false;
  int Port = 0;
  std::string Pinned, Offered;
  std::string Flags;  // empty: unchanged
};

inline TMailboxTls ReadMailboxTls(const std::filesystem::path& home) {
  TWinRegistry store;
  store.Load(home / "harbinet.reg");
  TMBList boxes;
  boxes.Load(store, TMBList::ListKey, true);
  const TMailBox& box = *boxes.Item(0);
  return {box.Tls, box.TlsPort, box.TlsPinned, box.TlsOffered, box.Flags};
}

inline void WriteMailboxTls(const std::filesystem::path& home, const TMailboxTls& tls) {
  TWinRegistry store;
  store.Load(home / "harbinet.reg");
  TMBList boxes;
  boxes.Load(store, TMBList::ListKey, true);
  TMailBox& box = *boxes.Item(0);
  box.Tls = tls.Tls;
  box.TlsPort = tls.Port;
  box.TlsPinned = tls.Pinned;
  box.TlsOffered = tls.Offered;
  if (!tls.Flags.empty()) box.Flags = tls.Flags;
  boxes.Save(store, TMBList::ListKey);
  store.Save(home / "harbinet.reg");
}

// Whether something listens on 127.0.0.1:`port`, read from the kernel's
// table.
inline bool ListeningOnLoopback(uint16_t port) {
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  std::ifstream table("/proc/net/tcp");
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == wanted && state == "0A") return true;
  }
  return false;
}

// "harbinet poll" and "harbinet answer" in real processes: a point polls
// its uplink (another profile answering once), the scan's packet crosses
// and is tossed there; a refused connection, a wrong password, no mailbox
// and a bad address end the poll with a one-line reason, the mail queued.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "PointProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "mailer/MBList.h"

namespace fs = std::filesystem;

namespace {

TProcessResult Harbinet(const fs::path& home, std::vector<std::string> args) {
  args.insert(args.begin(), {Program, "--home", home.string()});
  return RunProcess(args, {BuiltInTexts});
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A port on 127.0.0.1 that nobody listens on now.
uint16_t FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Whether something listens on 127.0.0.1:`port`, without connecting (a
// connection would be the answering side's one call).
bool Listening(uint16_t port) {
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

// The profile's uplink gets `uplink`, `own` and the session password; with
// a port, a mailbox for the uplink on 127.0.0.1 at that port.
void Configure(const fs::path& home, TFidoAddr uplink, TFidoAddr own, const std::string& session, int port) {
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
    box->Flags = "INA:127.0.0.1,IBN:" + std::to_string(port);
    boxes.AddMailBox(std::move(box));
    boxes.Save(store, TMBList::ListKey);
  }
  store.Save(home / "harbinet.reg");
}

constexpr TFidoAddr Uplink{2, 240, 5853, 0}, Point{2, 240, 5853, 1};

class PollCommand : public ::testing::Test {
protected:
  void SetUp() override {
    CreatePointProfile(point_.Path());
    CreatePointProfile(hub_.Path());
    TProcessResult post = Harbinet(point_.Path(), {"post", "--area", "NETMAIL", "--to", "Uplink Sysop", "--to-addr",
                                                   "2:240/5853", "--subject", "Hallo Boss"});
    ASSERT_EQ(post.Status, 0) << post.Err;
  }
  // The hub answering one call on `port`.
  std::unique_ptr<TProcess> Answer(uint16_t port) {
    auto hub = std::make_unique<TProcess>(std::vector<std::string>{Program, "--home", hub_.Path().string(), "answer",
                                                                   "--listen", "127.0.0.1:" + std::to_string(port), "--once"},
                                          std::vector<std::string>{BuiltInTexts});
    for (int i = 0; i < 400 && !Listening(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return hub;
  }
  size_t Queued() const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(point_.Path() / "Outbound"))
      n += e.path().extension() == ".flo" && fs::file_size(e.path()) > 0;
    return n;
  }
  TTempDir point_, hub_;
};

TEST_F(PollCommand, ThePointsMailReachesTheAnsweringUplinkAndIsTossedThere) {
  const uint16_t port = FreePort();
  Configure(point_.Path(), Uplink, Point, "geheim", port);
  Configure(hub_.Path(), Point, Uplink, "geheim", 0);
  std::unique_ptr<TProcess> hub = Answer(port);
  TProcessResult poll = Harbinet(point_.Path(), {"poll"});
  TProcessResult answered = hub->Wait(std::chrono::seconds(30));
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err;
  EXPECT_EQ(answered.Status, 0) << answered.Out << answered.Err;
  for (const char* line : {"  Insgesamt wurden 1 Mails exportiert\n", " DSYS Verbinde mit Uplink(2:240/5853)",
                           " PASS Benutze Sessionpasswort", " SEND ", " SENT ", " DELE ", " DISC "})
    EXPECT_TRUE(Has(poll.Out, line)) << line << "\n" << poll.Out;
  EXPECT_FALSE(Has(poll.Out + poll.Err + answered.Out + answered.Err, "geheim"));
  EXPECT_EQ(Queued(), 0u);
  EXPECT_TRUE(Has(answered.Out, " RECD ")) << answered.Out;
  TProcessResult read = Harbinet(hub_.Path(), {"area", "read", "NETMAIL", "1"});
  EXPECT_TRUE(Has(read.Out, "Hallo Boss")) << read.Out << read.Err;
  TProcessResult report = Harbinet(point_.Path(), {"area", "read", "REPORT", "2"});
  EXPECT_TRUE(Has(report.Out, "Connected to Uplink(2:240/5853)")) << report.Out << report.Err;
}

TEST_F(PollCommand, APollThatCannotBeDoneSaysWhyAndKeepsTheMail) {
  {
    SCOPED_TRACE("nobody listens");
    Configure(point_.Path(), Uplink, Point, "geheim", FreePort());
    TProcessResult poll = Harbinet(point_.Path(), {"poll", "2:240/5853"});
    EXPECT_EQ(poll.Status, 1) << poll.Out << poll.Err;
    EXPECT_TRUE(Has(poll.Err, "harbinet: keine Verbindung zu Uplink (2:240/5853); die Mail bleibt im Outbound\n"))
        << poll.Err;
    EXPECT_EQ(Queued(), 1u);
  }
  {
    SCOPED_TRACE("wrong password");
    const uint16_t port = FreePort();
    Configure(point_.Path(), Uplink, Point, "geheim", port);
    Configure(hub_.Path(), Point, Uplink, "anders", 0);
    std::unique_ptr<TProcess> hub = Answer(port);
    TProcessResult poll = Harbinet(point_.Path(), {"poll"});
    TProcessResult answered = hub->Wait(std::chrono::seconds(30));
    EXPECT_EQ(poll.Status, 1) << poll.Out << poll.Err;
    EXPECT_TRUE(Has(poll.Err, "harbinet: Uplink (2:240/5853) hat die Sitzung abgelehnt")) << poll.Err;
    EXPECT_EQ(answered.Status, 1) << answered.Out << answered.Err;
    EXPECT_FALSE(Has(poll.Out + poll.Err + answered.Out + answered.Err, "geheim"));
    EXPECT_FALSE(Has(answered.Out + answered.Err, "anders"));
    EXPECT_EQ(Queued(), 1u);
  }
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"poll", "2:240/9999"}, 1, "harbinet: 2:240/9999 ist weder eine Mailbox noch in der Nodeliste\n"},
      {{"poll", "Boss"}, 2, "harbinet: Boss ist keine FidoNet-Adresse\n"},
      {{"poll", "2:240/5853", "more"}, 2, "harbinet: Aufruf: harbinet poll [ADRESSE]\n"},
      {{"answer", "--listen", "127.0.0.1:0"}, 2, "harbinet: Aufruf: harbinet answer"},
  };
  for (const Case& c : cases) {
    TProcessResult run = Harbinet(point_.Path(), c.args);
    EXPECT_EQ(run.Status, c.status) << c.args[1] << run.Err;
    EXPECT_TRUE(Has(run.Err, c.err)) << run.Err;
  }
  TTempDir fresh;
  CreatePointProfile(fresh.Path());
  TProcessResult none = Harbinet(fresh.Path(), {"poll"});
  EXPECT_EQ(none.Status, 1);
  EXPECT_EQ(none.Err, "harbinet: Es ist keine Mailbox eingerichtet\n");
}

}  // namespace

// A foreign base stored into an area: the stored form keeps names,
// addresses, date, kludges and flags; a second run stores nothing; a dry
// run stores nothing; and a base the JAM writer made reads back the same.
#include <gtest/gtest.h>

#include "JamFixture.h"
#include "TempDir.h"
#include "core/AtomicFile.h"
#include "msgbase/model/Mail.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "msgimport/BaseImport.h"
#include "msgimport/JamLayout.h"
#include "msgimport/JamReader.h"
#include "msgimport/JamWriter.h"

namespace {
using namespace jamtest;
namespace fs = std::filesystem;

constexpr uint32_t Written = 1797284455;  // 14 Dec 2026 21:40:55

class BaseImport : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(dir_.Path() / "base");
    areas_.SetDirectory(dir_.Path() / "base");
    echo_ = areas_.AddAreaSilently("FIDO.TEST", "FIDO.TEST", AreaType::Echomail, -1);
    TJamFixture base;
    base.Add({1, Jam::Attr::TypeEcho | Jam::Attr::Sent, Written,
              {{Jam::Subfield::SenderName, "Ann Poster"},
               {Jam::Subfield::ReceiverName, "Test Point"},
               {Jam::Subfield::Subject, "echo one"},
               {Jam::Subfield::OAddress, "2:5020/1042.3"},
               {Jam::Subfield::MsgId, "2:5020/1042.3 0000abcd"},
               {Jam::Subfield::FtsKludge, "CHRS: CP866 2"},
               {Jam::Subfield::SeenBy2D, "5020/1042"},
               {Jam::Subfield::Path2D, "5020/1042"}},
              "Hello\r--- x\r * Origin: Here (2:5020/1042.3)\r"});
    base.Add({2, Jam::Attr::TypeEcho | Jam::Attr::Local | Jam::Attr::Sent, Written + 60,
              {{Jam::Subfield::SenderName, "Test Point"},
               {Jam::Subfield::ReceiverName, "Ann Poster"},
               {Jam::Subfield::Subject, "Re: echo one"},
               {Jam::Subfield::OAddress, "2:5020/1042.7"},
               {Jam::Subfield::ReplyId, "2:5020/1042.3 0000abcd"}},
              "No MSGID here\r * Origin: Point (2:5020/1042.7)\r"});
    base.LastRead = {{"Test Point", 1}};
    base.Write(dir_.Path() / "fido.test");
  }

  TBaseImportCounts Import(bool dryRun = false) {
    TJamReader reader(dir_.Path() / "fido.test", "Test Point", [](const std::string&, const std::string&) {});
    TBaseImportConfig config{.AreaTag = "FIDO.TEST", .DryRun = dryRun, .SysopNames = {"Test Point"}};
    return ImportBase(reader, *echo_, config);
  }

  std::vector<std::unique_ptr<TMail>> Stored() {
    std::vector<std::unique_ptr<TMail>> out;
    if (!echo_->Open()) return out;
    for (int i = 0; i < echo_->Count(); ++i) out.push_back(echo_->ReadMessage(i));
    echo_->Close();
    return out;
  }

  TTempDir dir_;
  TAreaList areas_;
  TArea* echo_ = nullptr;
};

TEST_F(BaseImport, StoresEachMessageWholeOnceAndADryRunStoresNothing) {
  TBaseImportCounts dry = Import(true);
  EXPECT_EQ(dry.Read, 2u);
  EXPECT_EQ(dry.Stored, 2u);
  EXPECT_TRUE(Stored().empty());

  TBaseImportCounts first = Import();
  EXPECT_EQ(first.Stored, 2u);
  EXPECT_FALSE(first.StoreFailed);
  auto stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  const TMail& echo = *stored[0];
  EXPECT_EQ(echo.Header.FromName.Str(), "Ann Poster");
  EXPECT_EQ(echo.Header.ToName.Str(), "Test Point");
  EXPECT_EQ(echo.Header.Subject.Str(), "echo one");
  EXPECT_EQ(echo.Header.OrigAddr, (TFidoAddr{2, 5020, 1042, 3}));
  EXPECT_EQ(echo.DateField().substr(0, 19), "14 Dec 26  21:40:55");
  EXPECT_EQ(echo.Text(),
            "AREA:FIDO.TEST\r\x01MSGID: 2:5020/1042.3 0000abcd\r\x01" "CHRS: CP866 2\r"
            "Hello\r--- x\r * Origin: Here (2:5020/1042.3)\rSEEN-BY: 5020/1042\r\x01PATH: 5020/1042\r");
  EXPECT_EQ(echo.Header.Charset, echo.CharsetFromKludges());
  EXPECT_NE(echo.Header.MsgIdKey, 0u);
  // Read by the lastread record, for the user, not sent from here.
  EXPECT_TRUE(echo.Header.Has(MailStatus::Imported | MailStatus::ToUser));
  EXPECT_FALSE(echo.Header.Has(MailStatus::Unread));
  EXPECT_FALSE(echo.Header.Has(MailStatus::Sent));

  const TMail& reply = *stored[1];
  EXPECT_EQ(reply.Header.ReplyKey, echo.Header.MsgIdKey);
  EXPECT_EQ(reply.Header.OrigAddr, (TFidoAddr{2, 5020, 1042, 7}));
  EXPECT_TRUE(reply.Header.Has(MailStatus::Unread | MailStatus::Own | MailStatus::Sent));
  EXPECT_FALSE(reply.Header.Has(MailStatus::Unsent));

  // Once more: everything is there already, the message without a MSGID too.
  TBaseImportCounts again = Import();
  EXPECT_EQ(again.Read, 2u);
  EXPECT_EQ(again.Stored, 0u);
  EXPECT_EQ(again.Known, 2u);
  EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(BaseImport, TheJamWriterWritesWhatTheReaderReadsBack) {
  Import();
  auto stored = Stored();
  {
    TJamWriter writer(dir_.Path() / "out");
    for (const auto& mail : stored) writer.Add(*mail);
    writer.Finish();
  }
  EXPECT_THROW(TJamWriter(dir_.Path() / "out"), EIoError);  // never over an existing base
  TJamReader reader(dir_.Path() / "out", "", [](const std::string& what, const std::string& why) {
    ADD_FAILURE() << what << ": " << why;
  });
  TImportedMessage back;
  for (const auto& mail : stored) {
    ASSERT_TRUE(reader.Next(back));
    SCOPED_TRACE(back.Subject);
    EXPECT_EQ(back.FromName, mail->Header.FromName.Str());
    EXPECT_EQ(back.ToName, mail->Header.ToName.Str());
    EXPECT_EQ(back.OrigAddr, mail->Header.OrigAddr);
    EXPECT_EQ(FtsDateText(back.DateWritten), mail->DateField().substr(0, 19));
    EXPECT_EQ("AREA:FIDO.TEST\r" + back.Text, mail->Text());
    EXPECT_EQ(back.Read, !mail->Header.Has(MailStatus::Unread));
    EXPECT_EQ(back.Local, mail->Header.Has(MailStatus::Own));
  }
  EXPECT_FALSE(reader.Next(back));
}

}  // namespace

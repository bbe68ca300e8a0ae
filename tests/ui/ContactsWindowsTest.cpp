// The address book's windows: the contacts tab of the main window following
// every change of the address book and saving it at once, the contact
// commands, the properties window's storing rules, and the editor's
// contacts menus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include "MessageEditorSupport.h"
#include "automation/AddressBook.h"
#include "msgbase/model/HBMail.h"
#include "ui/contacts/AddressProperties.h"
#include "ui/contacts/ContactsView.h"
#include "ui/editor/ContactMenus.h"
#include "ui/main/MessageListWindow.h"

namespace {

// The main window over the editor tests' message base, with an address
// book whose every save is written into `stored`.
class ContactsWindows : public ::testing::Test, protected TEditorSubject {
protected:
  void SetUp() override {
    TestApp();
    book.AddFriend({u"bert", u"", {21, 1, 5, 0}, {}});
    book.AddFriend({u"Anna", u"anna@example.org", {2, 240, 7, 0}, {u"first line", u"second line"}});
    book.AddFriend({u"Carl", u"carl@example.org", {}, {}});
    window = std::make_unique<TMessageListWindow>(areas, links, texts, charsets, registry, settings);
    window->SetNotifier(&notifier);
    window->SetConfigurationHooks({nullptr, [this] {
                                     stored.DeleteKey("AddressbookW");
                                     book.Save(stored, "AddressbookW");
                                     ++saves;
                                   }});
    window->SetContacts(book);
    view = window->ContactsView();
  }
  void TearDown() override {
    window.reset();
    FreeClosedWindows();
  }

  void ShowContactsTab() {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* tabs = qobject_cast<QTabWidget*>(view->parentWidget()->parentWidget());
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentWidget(view);
  }
  QStringList Rows() const {
    QStringList rows;
    for (int i = 0; i < view->topLevelItemCount(); ++i) rows << view->topLevelItem(i)->text(0);
    return rows;
  }
  void Choose(const QString& name) {
    const QList<QTreeWidgetItem*> found = view->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    view->setCurrentItem(found[0]);
  }
  // The names the last save wrote.
  std::vector<std::u16string> StoredNames() const {
    TGroup loaded;
    loaded.Load(stored, "AddressbookW");
    std::vector<std::u16string> names;
    for (int i = 0; i < loaded.Count(); ++i) names.push_back(loaded.Name(i));
    return names;
  }
  TAddressProperties* PropertiesOf(int index) {
    return TAddressProperties::ShowFor(book, *book.Item(index), window.get());
  }

  TGroup book;
  TWinRegistry stored;
  int saves = 0;
  std::unique_ptr<TMessageListWindow> window;
  TContactsView* view = nullptr;
};

TEST_F(ContactsWindows, TheTabListsContactsByNameWithoutRegardToCaseAndFollowsEveryChange) {
  EXPECT_EQ(Rows(), (QStringList{"Anna", "bert", "Carl"}));
  ShowContactsTab();
  QHeaderView* header = view->header();
  const QPoint onName(header->sectionViewportPosition(0) + 5, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onName);
  EXPECT_EQ(Rows(), (QStringList{"Carl", "bert", "Anna"})) << "a click on the header reverses the order";
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onName);

  // An addition from elsewhere (the nodelist lookup) shows at once, keeps
  // the chosen contact and is saved.
  Choose(QStringLiteral("bert"));
  EXPECT_TRUE(book.AddUnlessKnown({u"alfred", u"", {2, 240, 9, 0}, {u"Ist Sysop von Box"}}));
  EXPECT_EQ(Rows(), (QStringList{"alfred", "Anna", "bert", "Carl"}));
  EXPECT_EQ(view->CurrentContact(), book.Item(0));
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(StoredNames(), (std::vector<std::u16string>{u"bert", u"Anna", u"Carl", u"alfred"}));
  EXPECT_FALSE(book.AddUnlessKnown({u"ALFRED", u"", {2, 240, 9, 0}, {}})) << "known with that address";
  EXPECT_EQ(saves, 1);
}

TEST_F(ContactsWindows, TheTabShowsNameAddressAndEMailAndSortsByTheColumnClicked) {
  ShowContactsTab();
  const QStringList headers{view->headerItem()->text(0), view->headerItem()->text(1), view->headerItem()->text(2)};
  EXPECT_EQ(headers, (QStringList{"Name", "Adresse", "E-Mail"}));
  QStringList shown;
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    for (int c = 0; c < 3; ++c) shown << view->topLevelItem(i)->text(c);
  // A contact without an address shows none, not "0:0/0".
  EXPECT_EQ(shown, (QStringList{"Anna", "2:240/7", "anna@example.org", "bert", "21:1/5", "", "Carl", "",
                                "carl@example.org"}));
  QHeaderView* header = view->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(TContactsView::ColAddress) + 5, header->height() / 2));
  // Addresses in their order, not as texts ("21:1/5" after "2:240/7").
  EXPECT_EQ(Rows(), (QStringList{"Carl", "Anna", "bert"}));
}

TEST_F(ContactsWindows, TheContextMenuOffersOnlyANewContactAwayFromAContact) {
  ShowContactsTab();
  using C = TMainCommand;
  const QRect carl = view->visualItemRect(view->topLevelItem(2));
  EXPECT_EQ(view->MenuActionsAt(carl.center()),
            (QList<QAction*>{window->Action(C::AcWriteToContact), window->Action(C::AcDelContact),
                             window->Action(C::AcContactProperties), window->Action(C::AcNewContact)}));
  EXPECT_EQ(view->CurrentContact(), book.Item(2)) << "the contact under the mouse is the one meant";
  EXPECT_EQ(view->MenuActionsAt(QPoint(carl.center().x(), carl.bottom() + 40)),
            QList<QAction*>{window->Action(C::AcNewContact)});
}

TEST_F(ContactsWindows, ThePropertiesStoreTheAddressOnlyWhenItReads) {
  struct TCase {
    const char* typed;
    bool taken;
    TFidoAddr stored;
    const char* shown;  // the field after OK (taken) or as typed (refused)
  };
  const TCase cases[] = {
      {"2:240/5853.1", true, {2, 240, 5853, 1}, "2:240/5853.1"},
      {" 2:240/5853.0 ", true, {2, 240, 5853, 0}, "2:240/5853"},
      {"", true, {}, ""},
      {"hallo", false, {21, 1, 5, 0}, "hallo"},
      {"0:0/5", false, {21, 1, 5, 0}, "0:0/5"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.typed);
    book.Item(0)->Address = {21, 1, 5, 0};
    TAddressProperties* properties = PropertiesOf(0);
    EXPECT_EQ(Child<QLineEdit>(properties, "ContactAddress")->text(), QStringLiteral("21:1/5"));
    Type(properties, "ContactAddress", QString::fromLatin1(c.typed));
    EXPECT_TRUE(Child<QPushButton>(properties, "BtnApply")->isEnabled());
    if (!c.taken) {
      EXPECT_FALSE(Child<QLabel>(properties, "AddressReason")->text().isEmpty()) << "named beside it";
    }
    Click(properties, "BtnApply");
    EXPECT_EQ(book.Item(0)->Address, c.stored);
    EXPECT_EQ(Child<QLineEdit>(properties, "ContactAddress")->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(Child<QPushButton>(properties, "BtnApply")->isEnabled(), !c.taken) << "what was typed stays to mend";
    delete properties;
  }
}

TEST_F(ContactsWindows, RenamingInThePropertiesRenamesTheRowAtOnceAndIsSaved) {
  Choose(QStringLiteral("Anna"));
  window->Action(TMainCommand::AcContactProperties)->trigger();
  auto* properties = window->findChild<TAddressProperties*>();
  ASSERT_NE(properties, nullptr);
  EXPECT_EQ(properties->windowTitle(), QStringLiteral("Eigenschaften von Anna"));
  EXPECT_EQ(TabTexts(properties), (QStringList{"Daten", "Notizen"}));
  EXPECT_EQ(Child<QLineEdit>(properties, "ContactEMail")->text(), QStringLiteral("anna@example.org"));
  EXPECT_EQ(Child<QPlainTextEdit>(properties, "Notes")->toPlainText(), QStringLiteral("first line\nsecond line"));
  EXPECT_FALSE(Child<QPushButton>(properties, "BtnApply")->isEnabled());

  Type(properties, "ContactName", QStringLiteral("Anneliese"));
  EXPECT_EQ(properties->windowTitle(), QStringLiteral("Eigenschaften von Anneliese"));
  Child<QPlainTextEdit>(properties, "Notes")->setPlainText(QStringLiteral("only line"));
  EXPECT_EQ(Rows(), (QStringList{"Anna", "bert", "Carl"})) << "nothing is stored before OK";
  Click(properties, "BtnOK");
  EXPECT_EQ(Rows(), (QStringList{"Anneliese", "bert", "Carl"}));
  EXPECT_EQ(book.Item(1)->Notes, std::vector<std::u16string>{u"only line"});
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(StoredNames(), (std::vector<std::u16string>{u"bert", u"Anneliese", u"Carl"}));
  EXPECT_FALSE(properties->isVisible());

  // One window per contact; it closes when its contact goes.
  TAddressProperties* first = PropertiesOf(0);
  EXPECT_EQ(PropertiesOf(0), first);
  QPointer<TAddressProperties> watched = first;
  book.Delete(0);
  FreeClosedWindows();
  EXPECT_TRUE(watched.isNull());
}

TEST_F(ContactsWindows, ANewContactOpensItsPropertiesWithTheNameFocused) {
  window->Action(TMainCommand::AcNewContact)->trigger();
  ASSERT_EQ(book.Count(), 4);
  EXPECT_EQ(book.Name(3), u"Hans Mustermann");
  EXPECT_EQ(book.Item(3)->Address, TFidoAddr{});
  EXPECT_EQ(view->CurrentContact(), book.Item(3));
  auto* properties = window->findChild<TAddressProperties*>();
  ASSERT_NE(properties, nullptr);
  EXPECT_EQ(properties->focusWidget(), Child<QLineEdit>(properties, "ContactName"));
  EXPECT_EQ(Child<QLineEdit>(properties, "ContactAddress")->text(), QString()) << "no address shows empty";
  EXPECT_EQ(saves, 1);
}

TEST_F(ContactsWindows, DeletingNeedsTheFocusAsksAndSaves) {
  ShowContactsTab();
  Choose(QStringLiteral("bert"));
  QAction* remove = window->Action(TMainCommand::AcDelContact);
  ASSERT_TRUE(remove->isEnabled());
  remove->trigger();
  EXPECT_TRUE(notifier.Questions.isEmpty()) << "without the focus in the tab nothing is asked";

  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  view->setFocus();
  ASSERT_TRUE(view->hasFocus());
  notifier.Answer = false;
  remove->trigger();
  EXPECT_EQ(notifier.Questions, QStringList{QStringLiteral("Wollen Sie den Kontakt bert wirklich löschen?")});
  EXPECT_EQ(book.Count(), 3);
  EXPECT_EQ(saves, 0);

  notifier.Answer = true;
  remove->trigger();
  EXPECT_EQ(Rows(), (QStringList{"Anna", "Carl"}));
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(StoredNames(), (std::vector<std::u16string>{u"Anna", u"Carl"}));
}

TEST_F(ContactsWindows, WritingToAContactOpensANetmailThroughTheBestMatchingUplink) {
  window->Action(TMainCommand::AcWriteToContact)->trigger();
  EXPECT_EQ(notifier.Infos, QStringList{QStringLiteral("Bitte wählen Sie zuerst einen Kontakt aus.")});
  EXPECT_TRUE(window->Editors()->Editors().empty());

  // A double click writes too; bert's zone 21 is the second uplink's.
  const QList<QTreeWidgetItem*> bert = view->findItems(QStringLiteral("bert"), Qt::MatchExactly);
  emit view->itemDoubleClicked(bert[0], 0);
  ASSERT_EQ(window->Editors()->Editors().size(), 1u);
  TDraft draft = window->Editors()->Editors().back()->Draft();
  EXPECT_EQ(draft.Mode, TDraftMode::Netmail);
  EXPECT_EQ(draft.ToName, u"bert");
  EXPECT_EQ(draft.ToAddress, "21:1/5");
  EXPECT_FALSE(draft.UseGateway);
  ASSERT_TRUE(draft.Uplink);
  EXPECT_EQ(draft.FromName, u"Tom Other");

  // A contact without a FidoNet address is written through the gateway.
  Choose(QStringLiteral("Carl"));
  window->Action(TMainCommand::AcWriteToContact)->trigger();
  ASSERT_EQ(window->Editors()->Editors().size(), 2u);
  draft = window->Editors()->Editors().back()->Draft();
  EXPECT_TRUE(draft.UseGateway);
  EXPECT_EQ(draft.ReplyAddr, u"carl@example.org");
  // With the gateway of the settings it is addressed to the gateway, under its receiver name.
  settings.GatewayEnabled = true;
  settings.GatewayAddress = "2:240/2188";
  settings.GatewayName = "UUCP";
  window->Action(TMainCommand::AcWriteToContact)->trigger();
  ASSERT_EQ(window->Editors()->Editors().size(), 3u);
  draft = window->Editors()->Editors().back()->Draft();
  EXPECT_EQ(draft.ToAddress, "2:240/2188");
  EXPECT_EQ(draft.ToName, u"UUCP");
  EXPECT_EQ(draft.ReplyAddr, u"carl@example.org");

  // Without an active uplink there is none to write through.
  for (int i = 0; i < links.Count(); ++i) links.Item(i)->Active = false;
  window->Action(TMainCommand::AcWriteToContact)->trigger();
  EXPECT_EQ(notifier.Infos.back(), QStringLiteral("Kein passender Uplink für die neue Nachricht."));
  EXPECT_EQ(window->Editors()->Editors().size(), 3u);
  window->Editors()->CloseAll();
}

TEST_F(ContactsWindows, AddingTheSendersOfTheSelectedMessagesSkipsKnownOnes) {
  auto stored = [this](std::u16string from, TFidoAddr orig) {
    THBMail b;
    b.TargetArea = TTargetArea{"FIDO.GER", true};
    b.FromName = std::move(from);
    b.OrigAddr = orig;
    b.ToName = u"Alle";
    b.Subject = u"Treffen";
    b.Charset = meLatin1;
    fido->AddMessage(b.Build());
  };
  fido->Open();
  stored(u"BERT", {21, 1, 5, 0});        // known under another case
  stored(u"Jörg", {2, 240, 3, 0});
  stored(u"Jörg", {2, 240, 3, 0});       // the same sender twice
  ASSERT_TRUE(fido->Flush(false));
  fido->Close();
  window->SelectArea(fido);
  window->Action(TMainCommand::AcSelectAll)->trigger();
  window->Action(TMainCommand::AcAddContact)->trigger();
  ASSERT_EQ(book.Count(), 4);
  EXPECT_EQ(book.Name(3), u"Jörg");
  EXPECT_EQ(book.Item(3)->Address, (TFidoAddr{2, 240, 3, 0}));
  EXPECT_EQ(book.Item(3)->Notes,
            std::vector<std::u16string>{u"War Absender einer Nachricht an Alle um Thema Treffen in der Area FIDO.GER."});
  EXPECT_EQ(Rows(), (QStringList{"Anna", "bert", "Carl", "Jörg"}));
  EXPECT_EQ(saves, 1);
}

TEST_F(ContactsWindows, TheEditorsMenusOfferTheContactsWithThatAddressSortedAndAsTheyAreNow) {
  context.Contacts = &book;
  auto* editor = new TMessageEditor(context, NewIn("NETMAIL"));
  QMenu* menu = editor->ContactsButton()->menu();
  auto entries = [](QMenu* m) {
    emit m->aboutToShow();
    QStringList texts;
    for (QAction* a : m->actions()) texts << a->text();
    return texts;
  };
  EXPECT_EQ(entries(menu), (QStringList{"Anna (2:240/7)", "bert (21:1/5)"}));
  book.AddFriend({u"Zeno", u"", {2, 240, 8, 1}, {}});
  EXPECT_EQ(entries(menu), (QStringList{"Anna (2:240/7)", "bert (21:1/5)", "Zeno (2:240/8.1)"}));
  menu->actions()[1]->trigger();
  EXPECT_EQ(Child<QLineEdit>(editor, "DestName")->text(), QStringLiteral("bert"));
  EXPECT_EQ(Child<QLineEdit>(editor, "DestAddress")->text(), QStringLiteral("21:1/5"));
  EXPECT_EQ(editor->Draft().FromName, u"Tom Other") << "the receiver's uplink is taken";

  QMenu* mail = editor->EMailContactsButton()->menu();
  EXPECT_EQ(entries(mail), (QStringList{"Anna (anna@example.org)", "Carl (carl@example.org)"}));
  mail->actions()[1]->trigger();
  EXPECT_EQ(Child<QLineEdit>(editor, "ReplyAddr")->text(), QStringLiteral("carl@example.org"));
  EXPECT_TRUE(editor->Modified());
  delete editor;
}

}  // namespace

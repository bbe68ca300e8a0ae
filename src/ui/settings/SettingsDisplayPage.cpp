#include "ui/settings/SettingsDisplayPage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/settings/SettingsInputs.h"

TSettingsDisplayPage::TSettingsDisplayPage(TSettings& settings, const TChooseColour& chooseColour,
                                           const TChooseFont& chooseFont, std::function<void()> redisplay,
                                           QWidget* parent)
    : TSettingsPage(parent),
      settings_(settings),
      chooseColour_(chooseColour),
      chooseFont_(chooseFont),
      redisplay_(std::move(redisplay)) {
  QWidget* page = this;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(NewLooksGroup(QStringLiteral("Reader"), QStringLiteral(" Nachrichtenanzeige "),
                                  {{"ReaderBackground", "Hintergrund", &TSettings::XBGCol},
                                   {"ReaderText", "Nachrichtentext", &TSettings::XTextCol},
                                   {"ReaderQuote", "Zitate", &TSettings::XQuoteCol},
                                   {"ReaderKludge", "Kontrollinformation", &TSettings::XKludgeCol}},
                                  &TSettings::MailreaderFont, page));
  layout->addWidget(NewFileListGroup(page));
  layout->addWidget(NewLooksGroup(QStringLiteral("Editor"), QStringLiteral(" Nachrichteneditor "),
                                  {{"EditorBackground", "Hintergrund", &TSettings::XEditorBGCol},
                                   {"EditorText", "Nachrichtentext", &TSettings::XEditorFGCol},
                                   {"EditorQuote", "Zitate", &TSettings::XEditorQuoteCol}},
                                  &TSettings::MaileditorFont, page));
  layout->addStretch();
}

QWidget* TSettingsDisplayPage::NewLooksGroup(const QString& prefix, const QString& title,
                                             std::initializer_list<TColourButton> colours,
                                             TFontSetting TSettings::*font, QWidget* page) {
  auto* box = NewGroup(prefix + QStringLiteral("Box"), title, page);
  auto* buttons = new QHBoxLayout(box);
  for (const TColourButton& c : colours) {
    auto* button = NewButton(QString::fromLatin1(c.Name), QString::fromUtf8(c.Caption), box);
    connect(button, &QPushButton::clicked, this, [this, colour = c.Colour] { PickColour(colour); });
    buttons->addWidget(button);
  }
  auto* fontButton = NewButton(prefix + QStringLiteral("Font"), QStringLiteral("Zeichensatz ..."), box);
  connect(fontButton, &QPushButton::clicked, this, [this, font] { PickFont(font); });
  buttons->addWidget(fontButton);
  return box;
}

QWidget* TSettingsDisplayPage::NewFileListGroup(QWidget* page) {
  auto* box = NewGroup(QStringLiteral("FileListBox"), QStringLiteral(" Filerequesteditor "), page);
  auto* row = new QHBoxLayout(box);
  fileListAnsi_ = new QCheckBox(QStringLiteral("In ANSI konvertieren"), box);
  fileListAnsi_->setObjectName(QStringLiteral("FileListAnsi"));
  auto* font = NewButton(QStringLiteral("FileListFont"), QStringLiteral("Zeichensatz ..."), box);
  connect(font, &QPushButton::clicked, this, [this] {
    if (const std::optional<TFontSetting> chosen = chooseFont_(fileListFont_)) fileListFont_ = *chosen;
  });
  row->addWidget(fileListAnsi_);
  row->addWidget(font);
  row->addStretch();
  return box;
}

void TSettingsDisplayPage::ShowValues() {
  fileListAnsi_->setChecked(settings_.FLANSI);
  fileListFont_ = settings_.FilelistFont;
}

void TSettingsDisplayPage::StoreValues() {
  settings_.FLANSI = fileListAnsi_->isChecked();
  settings_.FilelistFont = fileListFont_;
}

void TSettingsDisplayPage::PickColour(TColorValue TSettings::*colour) {
  if (const std::optional<TColorValue> chosen = chooseColour_(settings_.*colour)) {
    settings_.*colour = *chosen;
    redisplay_();
  }
}

void TSettingsDisplayPage::PickFont(TFontSetting TSettings::*font) {
  if (const std::optional<TFontSetting> chosen = chooseFont_(settings_.*font)) {
    settings_.*font = *chosen;
    redisplay_();
  }
}

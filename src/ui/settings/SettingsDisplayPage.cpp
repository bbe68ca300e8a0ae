#include "ui/settings/SettingsDisplayPage.h"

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
  auto* box = NewGroup(QStringLiteral("ReaderBox"), QStringLiteral(" Nachrichtenanzeige "), page);
  auto* buttons = new QHBoxLayout(box);
  const std::pair<const char*, TColorValue TSettings::*> colours[] = {
      {"ReaderBackground", &TSettings::XBGCol},
      {"ReaderText", &TSettings::XTextCol},
      {"ReaderQuote", &TSettings::XQuoteCol},
      {"ReaderKludge", &TSettings::XKludgeCol},
  };
  const char* captions[] = {"Hintergrund", "Nachrichtentext", "Zitate", "Kontrollinformation"};
  for (size_t i = 0; i < std::size(colours); ++i) {
    auto* button = NewButton(QString::fromLatin1(colours[i].first), QString::fromUtf8(captions[i]), box);
    connect(button, &QPushButton::clicked, this, [this, colour = colours[i].second] { PickColour(colour); });
    buttons->addWidget(button);
  }
  auto* font = NewButton(QStringLiteral("ReaderFont"), QStringLiteral("Zeichensatz ..."), box);
  connect(font, &QPushButton::clicked, this, [this] { PickFont(); });
  buttons->addWidget(font);
  layout->addWidget(box);
  layout->addStretch();
}

void TSettingsDisplayPage::PickColour(TColorValue TSettings::*colour) {
  if (const std::optional<TColorValue> chosen = chooseColour_(settings_.*colour)) {
    settings_.*colour = *chosen;
    redisplay_();
  }
}

void TSettingsDisplayPage::PickFont() {
  if (const std::optional<TFontSetting> chosen = chooseFont_(settings_.MailreaderFont)) {
    settings_.MailreaderFont = *chosen;
    redisplay_();
  }
}

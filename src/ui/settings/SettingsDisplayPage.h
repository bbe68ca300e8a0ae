#pragma once
// The settings page "Anzeige": the reading pane's colours and font, each
// chosen through the window's chooser and applied at once (the reading pane
// shown again); a cancelled choice changes nothing.
#include <functional>
#include <optional>

#include "core/Settings.h"
#include "ui/settings/SettingsPage.h"

class TSettingsDisplayPage : public TSettingsPage {
  Q_OBJECT
public:
  using TChooseColour = std::function<std::optional<TColorValue>(TColorValue current)>;
  using TChooseFont = std::function<std::optional<TFontSetting>(const TFontSetting& current)>;
  // The settings and the choosers (the window's, replaceable) outlive the page.
  TSettingsDisplayPage(TSettings& settings, const TChooseColour& chooseColour, const TChooseFont& chooseFont,
                       std::function<void()> redisplay, QWidget* parent = nullptr);

private:
  void PickColour(TColorValue TSettings::*colour);
  void PickFont();

  TSettings& settings_;
  const TChooseColour& chooseColour_;
  const TChooseFont& chooseFont_;
  std::function<void()> redisplay_;
};

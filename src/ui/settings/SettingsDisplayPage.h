#pragma once
// The settings page "Anzeige": the reading pane's and the message editor's
// colours and fonts, each chosen through the window's chooser and applied
// at once (the reading pane shown again, every open editor restyled); a
// cancelled choice changes nothing. The file request
// editor's group: whether file lists are converted from the DOS code page,
// and their font, taken on "&OK" (the editor uses them when it next loads a
// list).
#include <functional>
#include <initializer_list>
#include <optional>

#include "core/Settings.h"
#include "ui/settings/SettingsPage.h"

class QCheckBox;

class TSettingsDisplayPage : public TSettingsPage {
  Q_OBJECT
public:
  using TChooseColour = std::function<std::optional<TColorValue>(TColorValue current)>;
  using TChooseFont = std::function<std::optional<TFontSetting>(const TFontSetting& current)>;
  // The settings and the choosers (the window's, replaceable) outlive the page.
  TSettingsDisplayPage(TSettings& settings, const TChooseColour& chooseColour, const TChooseFont& chooseFont,
                       std::function<void()> redisplay, QWidget* parent = nullptr);
  void ShowValues() override;
  void StoreValues() override;

private:
  struct TColourButton {
    const char* Name;
    const char* Caption;
    TColorValue TSettings::*Colour;
  };
  // The group prefix + "Box": a button for each colour, then prefix + "Font"
  // for `font`.
  QWidget* NewLooksGroup(const QString& prefix, const QString& title, std::initializer_list<TColourButton> colours,
                         TFontSetting TSettings::*font, QWidget* page);
  QWidget* NewFileListGroup(QWidget* page);
  void PickColour(TColorValue TSettings::*colour);
  void PickFont(TFontSetting TSettings::*font);

  TSettings& settings_;
  const TChooseColour& chooseColour_;
  const TChooseFont& chooseFont_;
  std::function<void()> redisplay_;
  QCheckBox* fileListAnsi_ = nullptr;
  TFontSetting fileListFont_;
};

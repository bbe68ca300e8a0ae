#include "ui/common/SettingLooks.h"

QColor SettingColor(TColorValue value, const QPalette& palette) {
  if ((value & 0xFF000000u) == 0)
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
  switch (value & 0x00FFFFFFu) {
    case SysColorWindow: return palette.color(QPalette::Base);
    case SysColorHighlight: return palette.color(QPalette::Highlight);
    case SysColorGrayText: return palette.color(QPalette::PlaceholderText);
    default: return palette.color(QPalette::Text);
  }
}

QFont SettingFont(const TFontSetting& setting) {
  QFont font(QString::fromStdString(setting.Name), setting.Size > 0 ? setting.Size : 10);
  font.setStyleHint(QFont::TypeWriter);
  font.setBold(setting.Style & 1);
  font.setUnderline(setting.Style & 2);
  font.setItalic(setting.Style & 4);
  font.setStrikeOut(setting.Style & 8);
  return font;
}

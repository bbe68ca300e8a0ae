#include "ui/mailer/CertificateWarning.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

#include "core/MsgLangRes.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_Stored", u"Gespeichert:"},
    {"MSG_Shown", u"Jetzt gezeigt:"},
};
const TsmlMsgLangRes Messages("TCertificateWarning", Texts);

// The warning colour: dark red text on a light amber ground, readable in
// light and dark styles alike since both colours are set.
constexpr const char* Look =
    "TCertificateWarning { background: #fff3cd; border: 2px solid #c0392b; border-radius: 4px; }"
    "TCertificateWarning QLabel { color: #7a1212; background: transparent; }";

QLabel* Fingerprint(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setStyleHint(QFont::TypeWriter);
  fixed.setFixedPitch(true);
  label->setFont(fixed);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}
}  // namespace

QString FingerprintLines(const std::string& fingerprint, int perLine) {
  const QStringList bytes = QString::fromStdString(fingerprint).split(u':');
  if (bytes.size() < 2 || perLine < 1) return QString::fromStdString(fingerprint);
  QStringList lines;
  for (qsizetype at = 0; at < bytes.size(); at += perLine) lines << bytes.mid(at, perLine).join(u':');
  return lines.join(u'\n');
}

TCertificateWarning::TCertificateWarning(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("CertificateWarning"));
  setStyleSheet(QString::fromLatin1(Look));
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("CertificateWarningIcon"));
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
  icon->setAlignment(Qt::AlignTop);
  heading_ = new QLabel(this);
  heading_->setObjectName(QStringLiteral("CertificateHeading"));
  heading_->setWordWrap(true);
  QFont bold = heading_->font();
  bold.setBold(true);
  heading_->setFont(bold);
  // The captions are messages of this widget (Retranslate), not form texts
  // of the window that holds it.
  storedCaption_ = new QLabel(this);
  storedCaption_->setObjectName(QStringLiteral("StoredCaption"));
  shownCaption_ = new QLabel(this);
  shownCaption_->setObjectName(QStringLiteral("ShownCaption"));
  stored_ = Fingerprint(this, "StoredFingerprint");
  shown_ = Fingerprint(this, "ShownFingerprint");
  auto* grid = new QGridLayout;
  grid->addWidget(heading_, 0, 0, 1, 2);
  grid->addWidget(storedCaption_, 1, 0, Qt::AlignTop);
  grid->addWidget(stored_, 1, 1);
  grid->addWidget(shownCaption_, 2, 0, Qt::AlignTop);
  grid->addWidget(shown_, 2, 1);
  grid->setColumnStretch(1, 1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(icon);
  layout->addLayout(grid, 1);
  Retranslate();
}

void TCertificateWarning::ShowCertificates(const QString& heading, const std::string& stored,
                                           const std::string& shown) {
  heading_->setText(heading);
  stored_->setText(FingerprintLines(stored));
  storedCaption_->setVisible(!stored.empty());
  stored_->setVisible(!stored.empty());
  shown_->setText(FingerprintLines(shown));
}

void TCertificateWarning::Retranslate() {
  storedCaption_->setText(QString::fromStdU16String(Messages.Format("MSG_Stored", {})));
  shownCaption_->setText(QString::fromStdU16String(Messages.Format("MSG_Shown", {})));
}

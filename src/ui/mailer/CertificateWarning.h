#pragma once
// A changed TLS certificate shown as a warning: the warning icon beside a
// framed note in the warning colour, its heading above the two
// fingerprints, the stored one over the one the system showed, in a
// fixed-width font and 16 bytes to a line, so that the groups line up
// for comparison byte by byte.
#include <QFrame>
#include <string>

class QLabel;

class TCertificateWarning : public QFrame {
  Q_OBJECT
public:
  explicit TCertificateWarning(QWidget* parent = nullptr);

  // `stored` empty: nothing is pinned yet, only the one shown is listed.
  void ShowCertificates(const QString& heading, const std::string& stored, const std::string& shown);
  // Their captions in the current language.
  void Retranslate();

private:
  QLabel* heading_;
  QLabel* storedCaption_;
  QLabel* stored_;
  QLabel* shownCaption_;
  QLabel* shown_;
};

// `fingerprint` ("AB:CD:…") in lines of `perLine` bytes; any other text
// as it is.
QString FingerprintLines(const std::string& fingerprint, int perLine = 16);

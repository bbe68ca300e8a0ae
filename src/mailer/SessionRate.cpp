#include "mailer/SessionRate.h"

#include <algorithm>

TTransferFigures TSessionRate::Add(const TQLProgress& progress, TQLTime now) {
  if (progress.FileName != file_) {
    earlier_ += current_;
    file_ = progress.FileName;
  }
  current_ = std::max<int64_t>(progress.CurrentPosition - progress.StartPosition, 0);
  TTransferFigures figures;
  figures.Rate = TransferRate(start_, now, earlier_ + current_, 0);
  const int64_t left = progress.FileSize - progress.CurrentPosition;
  if (left <= 0)
    figures.Left = std::chrono::seconds(0);
  else if (figures.Rate > 0)
    figures.Left = std::chrono::seconds((left + figures.Rate - 1) / figures.Rate);
  return figures;
}

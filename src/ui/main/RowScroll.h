#pragma once
// Scrolling a message view to the row being read: a row that would come to
// rest on the last visible line (or below it) is brought to the middle, so
// the rows that follow stay in sight while reading forward; a row already
// in view above that line stays where it is, and one above the view is
// scrolled in at the top.
class QModelIndex;
class QTreeView;

void ScrollToReadingRow(QTreeView& view, const QModelIndex& row);

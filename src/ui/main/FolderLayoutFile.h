#pragma once
// The folder layout file "Folderlayout.xml": XML 1.0, indented, root
// element "folderlayout" holding, in tree order, "folder" elements (attribute
// "name", with further "folder" and "area" elements inside) and "area"
// elements (attributes "name", the display name, and "areaname", the area's
// name in the area list).
#include <QByteArray>
#include <QString>
#include <functional>

#include "core/Errors.h"

class TArea;
struct TFolderNode;

// The layout cannot be read: not well-formed XML, or no "folderlayout" root.
class EFolderLayout : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

// Adds the layout in `data` below `root`. `findArea` gives the area of an
// "areaname", or null: such an "area" element is skipped, and so is one
// naming an area an earlier element placed (the first one stays). Unknown
// elements are skipped with their content. The nesting depth is not limited
// by the stack.
void ReadFolderLayout(const QByteArray& data, TFolderNode& root, const std::function<TArea*(const QString&)>& findArea);
// The layout of the tree below `root`; `areaName` gives the "areaname" of
// an area. Names are cleaned with XmlSafeName, so the file always reads back.
QByteArray WriteFolderLayout(const TFolderNode& root, const std::function<QString(const TArea&)>& areaName);

// `text` without the characters XML 1.0 cannot hold (control characters
// other than TAB, LF and CR; U+FFFE, U+FFFF; unpaired surrogates).
QString XmlSafeName(const QString& text);

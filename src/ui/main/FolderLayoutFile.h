#pragma once
// The folder layout file "Folderlayout.xml": XML 1.0, indented, root
// element "folderlayout" holding, in tree order, "folder" elements (attribute
// "name", with further "folder" and "area" elements inside) and "area"
// elements (attributes "name", the display name, and "areaname", the area's
// name in the area list).
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>

#include "core/Errors.h"

class TArea;
struct TFolderNode;

// The layout cannot be read: not well-formed XML, or no "folderlayout" root.
class EFolderLayout : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

// Folders nest at most this deep in a tree read from a layout file.
inline constexpr size_t MaxFolderDepth = 32;

// Adds the layout in `data` below `root`. `findArea` gives the area of an
// "areaname", or null: such an "area" element is skipped, and so is one
// naming an area an earlier element placed (the first one stays). Unknown
// elements are skipped with their content. A folder that would lie deeper
// than MaxFolderDepth goes to the top level with its content, so a hostile
// or damaged file cannot build a tree that costs more than its size.
// Returns the number of folders moved to the top level.
size_t ReadFolderLayout(const QByteArray& data, TFolderNode& root, const std::function<TArea*(const QString&)>& findArea);
// The layout of the tree below `root`; `areaName` gives the "areaname" of
// an area. Names are cleaned with XmlSafeName, so the file always reads back.
// The indentation stops growing below MaxFolderDepth levels, so the size
// is linear in the number of nodes.
QByteArray WriteFolderLayout(const TFolderNode& root, const std::function<QString(const TArea&)>& areaName);

// `text` without the characters XML 1.0 cannot hold (control characters
// other than TAB, LF and CR; U+FFFE, U+FFFF; unpaired surrogates).
QString XmlSafeName(const QString& text);

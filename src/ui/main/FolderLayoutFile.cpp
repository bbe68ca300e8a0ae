#include "ui/main/FolderLayoutFile.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "ui/main/FolderTreeNode.h"

namespace {

const QString RootElement = QStringLiteral("folderlayout");
const QString FolderElement = QStringLiteral("folder");
const QString AreaElement = QStringLiteral("area");
const QString NameAttribute = QStringLiteral("name");
const QString AreaNameAttribute = QStringLiteral("areaname");

// A new line indented for `level` (the root's children are on level 1).
// Indentation stops growing below MaxFolderDepth + 1 levels, so the file
// stays linear in the number of nodes however deep the tree is.
void NewLine(QXmlStreamWriter& xml, size_t level) {
  xml.writeCharacters(QLatin1Char('\n') + QString(2 * std::min(level, MaxFolderDepth + 1), QLatin1Char(' ')));
}

void WriteChildren(QXmlStreamWriter& xml, const TFolderNode& node,
                   const std::function<QString(const TArea&)>& areaName) {
  // Tree order with an explicit stack: the depth a user can build by
  // dragging is not limited by recursion.
  struct TFrame {
    const TFolderNode* Node;
    size_t Next;
  };
  std::vector<TFrame> stack{{&node, 0}};
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.Next == top.Node->Children.size()) {
      const bool hadChildren = top.Next > 0;
      stack.pop_back();
      if (hadChildren) NewLine(xml, stack.size());
      if (!stack.empty()) xml.writeEndElement();
      continue;
    }
    const TFolderNode& child = *top.Node->Children[top.Next++];
    if (child.IsFolder()) {
      NewLine(xml, stack.size());
      xml.writeStartElement(FolderElement);
      xml.writeAttribute(NameAttribute, XmlSafeName(child.Name));
      stack.push_back({&child, 0});
    } else if (child.Area) {
      NewLine(xml, stack.size());
      xml.writeEmptyElement(AreaElement);
      xml.writeAttribute(NameAttribute, XmlSafeName(child.Name));
      xml.writeAttribute(AreaNameAttribute, XmlSafeName(areaName(*child.Area)));
    }
  }
}

}  // namespace

QString XmlSafeName(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        out += text[i];
        out += text[++i];
      }
      continue;
    }
    bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
    if (allowed) out += text[i];
  }
  return out;
}

size_t ReadFolderLayout(const QByteArray& data, TFolderNode& root,
                        const std::function<TArea*(const QString&)>& findArea) {
  QXmlStreamReader xml(data);
  if (!xml.readNextStartElement() || xml.name() != RootElement) {
    throw EFolderLayout(xml.hasError() ? xml.errorString().toStdString()
                                       : std::string("the root element is not \"folderlayout\""));
  }
  // The tree node of each open "folder" element and its depth in the tree.
  struct TOpen {
    TFolderNode* Node;
    size_t Depth;
  };
  std::vector<TOpen> open;
  size_t moved = 0;
  std::unordered_set<const TArea*> placed;
  while (!xml.atEnd()) {
    QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      if (xml.name() == FolderElement && !open.empty()) open.pop_back();
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    TFolderNode* current = open.empty() ? &root : open.back().Node;
    QXmlStreamAttributes attributes = xml.attributes();
    QString name = attributes.value(NameAttribute).toString();
    if (xml.name() == FolderElement) {
      size_t depth = open.empty() ? 1 : open.back().Depth + 1;
      if (depth > MaxFolderDepth) {
        current = &root;
        depth = 1;
        ++moved;
      }
      open.push_back({current->Insert(std::make_unique<TFolderNode>(TFolderNode::TKind::Folder, name)), depth});
    } else if (xml.name() == AreaElement) {
      TArea* area = findArea(attributes.value(AreaNameAttribute).toString());
      if (area && placed.insert(area).second)
        current->Insert(std::make_unique<TFolderNode>(TFolderNode::TKind::Area, name, area));
      xml.skipCurrentElement();
    } else {
      xml.skipCurrentElement();
    }
  }
  if (xml.hasError()) {
    throw EFolderLayout(QStringLiteral("line %1, column %2: %3")
                            .arg(xml.lineNumber())
                            .arg(xml.columnNumber())
                            .arg(xml.errorString())
                            .toStdString());
  }
  return moved;
}

QByteArray WriteFolderLayout(const TFolderNode& root, const std::function<QString(const TArea&)>& areaName) {
  QByteArray data;
  QXmlStreamWriter xml(&data);
  xml.writeStartDocument(QStringLiteral("1.0"));
  NewLine(xml, 0);
  xml.writeStartElement(RootElement);
  WriteChildren(xml, root, areaName);
  xml.writeEndElement();
  xml.writeEndDocument();
  return data;
}

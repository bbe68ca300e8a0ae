#include "ui/main/FolderLayoutFile.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <unordered_set>
#include <vector>

#include "ui/main/FolderTreeNode.h"

namespace {

const QString RootElement = QStringLiteral("folderlayout");
const QString FolderElement = QStringLiteral("folder");
const QString AreaElement = QStringLiteral("area");
const QString NameAttribute = QStringLiteral("name");
const QString AreaNameAttribute = QStringLiteral("areaname");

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
      stack.pop_back();
      if (!stack.empty()) xml.writeEndElement();
      continue;
    }
    const TFolderNode& child = *top.Node->Children[top.Next++];
    if (child.IsFolder()) {
      xml.writeStartElement(FolderElement);
      xml.writeAttribute(NameAttribute, XmlSafeName(child.Name));
      stack.push_back({&child, 0});
    } else if (child.Area) {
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

void ReadFolderLayout(const QByteArray& data, TFolderNode& root,
                      const std::function<TArea*(const QString&)>& findArea) {
  QXmlStreamReader xml(data);
  if (!xml.readNextStartElement() || xml.name() != RootElement) {
    throw EFolderLayout(xml.hasError() ? xml.errorString().toStdString()
                                       : std::string("the root element is not \"folderlayout\""));
  }
  TFolderNode* current = &root;
  std::unordered_set<const TArea*> placed;
  while (!xml.atEnd()) {
    QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      if (xml.name() == FolderElement && current != &root) current = current->Parent;
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    QXmlStreamAttributes attributes = xml.attributes();
    QString name = attributes.value(NameAttribute).toString();
    if (xml.name() == FolderElement) {
      current = current->Insert(std::make_unique<TFolderNode>(TFolderNode::TKind::Folder, name));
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
}

QByteArray WriteFolderLayout(const TFolderNode& root, const std::function<QString(const TArea&)>& areaName) {
  QByteArray data;
  QXmlStreamWriter xml(&data);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(2);
  xml.writeStartDocument(QStringLiteral("1.0"));
  xml.writeStartElement(RootElement);
  WriteChildren(xml, root, areaName);
  xml.writeEndElement();
  xml.writeEndDocument();
  return data;
}

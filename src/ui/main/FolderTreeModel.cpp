#include "ui/main/FolderTreeModel.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QMimeData>
#include <QPalette>
#include <QStyle>
#include <algorithm>

#include "areamgr/LinkList.h"
#include "core/AtomicFile.h"
#include "core/Language.h"
#include "core/Log.h"
#include "core/UserNotifier.h"
#include "msgbase/storage/AreaList.h"
#include "ui/common/MainTexts.h"
#include "ui/main/FolderLayoutFile.h"

namespace {

const TMsgText Texts[] = {
    // Names of the folders and area nodes the program makes. A node that
    // still bears such a name, in whatever language, follows the language
    // spoken; one the user renamed is the user's.
    {"MSG_FidonetFolder", u"Fidonet Ordner"},
    {"MSG_InternalFolder", u"Interne Ordner"},
    {"MSG_CustomFolder", u"Eigene Ordner"},
    {"MSG_EchomailFrom", u"Echomail von %s"},
    {"MSG_EchomailNoUplink", u"Echomail ohne Uplink"},
    {"MSG_Badmail", u"Nicht zuzuordnen"},
    {"MSG_Netmail", u"Netmail"},
    {"MSG_Dupes", u"Doppelte Nachrichten"},
    {"MSG_Reports", u"Berichte"},
    {"MSG_NewFolder", u"Neuer Ordner"},
    {"Lv_Name", u"Ordner"},
    {"Lv_Unread", u"Ungelesen"},
    {"MSG_UnreadHint", u"%s ungelesen"},
    {"MSG_UnreadToYouHint", u"%s ungelesen, davon %s an Sie"},
    {"MSG_UnreadColumnHint", u"Ungelesen (davon an Sie)"},
    {"MSG_LayoutNotKept",
     u"Die Ordneranordnung \"%s\" ist nicht lesbar (%s) und konnte nicht beiseitegelegt werden (%s). Sie wird "
     u"in dieser Sitzung nicht gespeichert."},
    {"MSG_LayoutKept",
     u"Die Ordneranordnung \"%s\" ist nicht lesbar (%s). Sie wurde als \"%s\" aufbewahrt; die Ordner werden neu "
     u"angelegt."},
    {"MSG_LayoutSaveFailed", u"Die Ordneranordnung konnte nicht gespeichert werden: %s"},
    {"MSG_ConfirmDeleteFolder",
     u"Wollen Sie den Ordner \"%s\" wirklich endgültig Löchen ?\nEventuell vorhanden Unterordner bleiben dabei "
     u"erhalten"},
};
const TsmlMsgLangRes Messages("TFolderTreeView", Texts);

QString Text(const char* key, const QStringList& args = {}) { return LangText(Messages, key, args); }

// The legend of the unread column's "50(5)": unread, and unread to the user.
QVariant UnreadHint(const TAreaCounters& counters) {
  if (counters.UnreadCount <= 0) return {};
  const QString unread = QString::number(counters.UnreadCount);
  if (counters.UnreadToUserCount <= 0) return Text("MSG_UnreadHint", {unread});
  return Text("MSG_UnreadToYouHint", {unread, QString::number(counters.UnreadToUserCount)});
}

QString ListName(const TArea& area) { return QString::fromStdU16String(TAreaList::ListName(area.Name())); }

bool IsSeparator(const TArea& area) { return area.Type() == AreaType::Separator; }

// Calls `visit` for every node below `root`, depth first, in tree order,
// until it returns true; returns that node.
template <class TVisit>
TFolderNode* FindNode(TFolderNode& root, TVisit visit) {
  std::vector<TFolderNode*> stack;
  for (auto it = root.Children.rbegin(); it != root.Children.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    TFolderNode* node = stack.back();
    stack.pop_back();
    if (visit(*node)) return node;
    for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

std::vector<int> PathOf(const TFolderNode* node) {
  std::vector<int> path;
  for (; node->Parent; node = node->Parent) path.insert(path.begin(), node->Row());
  return path;
}

}  // namespace

const TsmlMsgLangRes& FolderTreeTexts() { return Messages; }

TFolderTreeModel::TFolderTreeModel(TAreaList& areas, const TLinkList& uplinks, std::filesystem::path layoutFile,
                                   TUserNotifier& notifier, QObject* parent)
    : QAbstractItemModel(parent),
      areas_(areas),
      uplinks_(uplinks),
      layoutFile_(std::move(layoutFile)),
      notifier_(&notifier),
      root_(std::make_unique<TFolderNode>(TFolderNode::TKind::Folder, QString())) {}

TFolderTreeModel::~TFolderTreeModel() = default;

// ---- building ---------------------------------------------------------------------

void TFolderTreeModel::Load() {
  beginResetModel();
  root_ = std::make_unique<TFolderNode>(TFolderNode::TKind::Folder, QString());
  nodeOfArea_.clear();
  QString problem;
  QFile file(QString::fromStdString(layoutFile_.string()));
  if (file.exists()) {
    if (!file.open(QIODevice::ReadOnly)) {
      problem = file.errorString();
    } else {
      QHash<QString, TArea*> byName;
      for (int i = 0; i < areas_.Count(); ++i) {
        TArea* area = areas_.Item(i);
        if (!IsSeparator(*area)) byName.insert(ListName(*area).toLower(), area);
      }
      try {
        size_t moved = ReadFolderLayout(file.readAll(), *root_, [&byName](const QString& name) {
          return byName.value(name.toLower(), nullptr);
        });
        if (moved > 0)
          LogWarning("Folder layout " + layoutFile_.string() + ": " + std::to_string(moved) +
                     " folders lay deeper than " + std::to_string(MaxFolderDepth) +
                     " levels and were moved to the top level");
      } catch (const EFolderLayout& e) {
        problem = QString::fromStdString(e.what());
        root_->Children.clear();
      }
    }
  }
  endResetModel();
  if (!problem.isEmpty()) KeepDamagedLayout(problem);
  bool renamed = FollowLanguageNames();
  Rebuild();
  if (renamed) Save();
}

void TFolderTreeModel::KeepDamagedLayout(const QString& reason) {
  std::filesystem::path aside = layoutFile_;
  aside += ".damaged";
  for (int n = 1; std::filesystem::exists(aside); ++n) {
    aside = layoutFile_;
    aside += ".damaged." + std::to_string(n);
  }
  std::error_code error;
  std::filesystem::rename(layoutFile_, aside, error);
  QString file = QString::fromStdString(layoutFile_.string());
  QString text;
  if (error) {
    saveBlocked_ = true;
    text = Text("MSG_LayoutNotKept", {file, reason, QString::fromStdString(error.message())});
  } else {
    text = Text("MSG_LayoutKept", {file, reason, QString::fromStdString(aside.string())});
  }
  LogWarning(text.toStdString());
  notifier_->ShowError(text.toStdU16String());
}

void TFolderTreeModel::Rebuild() {
  bool changed = false;
  QHash<const TArea*, bool> live;
  for (int i = 0; i < areas_.Count(); ++i)
    if (!IsSeparator(*areas_.Item(i))) live.insert(areas_.Item(i), true);

  std::vector<TFolderNode*> gone;
  QHash<const TArea*, TFolderNode*> seen;
  FindNode(*root_, [&](TFolderNode& node) {
    if (!node.IsFolder() && (!live.contains(node.Area) || seen.contains(node.Area))) gone.push_back(&node);
    else if (!node.IsFolder()) seen.insert(node.Area, &node);
    return false;
  });
  for (TFolderNode* node : gone) RemoveNode(node);
  nodeOfArea_ = seen;
  changed = !gone.empty();

  for (int i = 0; i < areas_.Count(); ++i) {
    TArea* area = areas_.Item(i);
    if (IsSeparator(*area) || nodeOfArea_.contains(area)) continue;
    TFolderNode* parent = PlacementParent(*area);
    InsertNode(parent, std::make_unique<TFolderNode>(TFolderNode::TKind::Area, PlacementName(*area), area));
    changed = true;
  }
  if (changed) Save();
}

TFolderNode* TFolderTreeModel::FindFolder(const QString& name) const {
  return FindNode(*root_, [&name](const TFolderNode& node) {
    return node.IsFolder() && node.Name.compare(name, Qt::CaseInsensitive) == 0;
  });
}

TFolderNode* TFolderTreeModel::FindNamedFolder(const char* key, const QStringList& args) const {
  if (TFolderNode* folder = FindFolder(Text(key, args))) return folder;
  return FindFolder(BuiltInLangText(Messages, key, args));
}

TFolderNode* TFolderTreeModel::DefaultFolder(const char* key) {
  if (TFolderNode* folder = FindNamedFolder(key)) return folder;
  return InsertNode(root_.get(), std::make_unique<TFolderNode>(TFolderNode::TKind::Folder, Text(key)));
}

TFolderNode* TFolderTreeModel::PlacementParent(const TArea& area) {
  switch (area.Type()) {
    case AreaType::Echomail: {
      int uplink = area.Settings().Uplink;
      bool known = uplink >= 0 && uplink < uplinks_.Count();
      const char* key = known ? "MSG_EchomailFrom" : "MSG_EchomailNoUplink";
      QStringList args;
      if (known) args << QString::fromStdU16String(uplinks_.Item(uplink)->Name);
      if (TFolderNode* folder = FindNamedFolder(key, args)) return folder;
      return InsertNode(DefaultFolder("MSG_FidonetFolder"),
                        std::make_unique<TFolderNode>(TFolderNode::TKind::Folder, Text(key, args)));
    }
    case AreaType::Badmail:
    case AreaType::Netmail:
      return DefaultFolder("MSG_FidonetFolder");
    case AreaType::Dupes:
    case AreaType::Report:
      return DefaultFolder("MSG_InternalFolder");
    case AreaType::Internal:
      return DefaultFolder("MSG_CustomFolder");
    default:
      return root_.get();
  }
}

QString TFolderTreeModel::PlacementName(const TArea& area) const {
  switch (area.Type()) {
    case AreaType::Badmail: return Text("MSG_Badmail");
    case AreaType::Netmail: return Text("MSG_Netmail");
    case AreaType::Dupes: return Text("MSG_Dupes");
    case AreaType::Report: return Text("MSG_Reports");
    default: return ListName(area);
  }
}

bool TFolderTreeModel::UplinkUsable(const TArea& area) const {
  int uplink = area.Settings().Uplink;
  return uplink >= 0 && uplink < uplinks_.Count() && uplinks_.Item(uplink)->Active;
}

bool TFolderTreeModel::Save() {
  if (saveBlocked_) return false;
  try {
    WriteFileAtomically(layoutFile_, WriteFolderLayout(*root_, ListName).toStdString());
    return true;
  } catch (const EHarbinet& e) {
    LogError(std::string("The folder layout could not be saved: ") + e.what());
    notifier_->ShowError(Text("MSG_LayoutSaveFailed", {QString::fromStdString(e.what())}).toStdU16String());
    return false;
  }
}

// ---- lookups ----------------------------------------------------------------------

TFolderNode* TFolderTreeModel::Node(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TFolderNode*>(index.internalPointer()) : root_.get();
}

const TFolderNode* TFolderTreeModel::NodeAt(const QModelIndex& index) const {
  return index.isValid() ? Node(index) : nullptr;
}

QModelIndex TFolderTreeModel::IndexOf(const TFolderNode* node, int column) const {
  if (!node || node == root_.get()) return {};
  return createIndex(node->Row(), column, const_cast<TFolderNode*>(node));
}

TArea* TFolderTreeModel::AreaAt(const QModelIndex& index) const {
  const TFolderNode* node = NodeAt(index);
  return node && !node->IsFolder() ? node->Area : nullptr;
}

bool TFolderTreeModel::IsFolder(const QModelIndex& index) const {
  const TFolderNode* node = NodeAt(index);
  return node && node->IsFolder();
}

QModelIndex TFolderTreeModel::IndexOfArea(const TArea* area) const { return IndexOf(nodeOfArea_.value(area)); }

QString TFolderTreeModel::AreaDisplayName(const TArea& area) const {
  const TFolderNode* node = nodeOfArea_.value(&area);
  return node ? node->Name : ListName(area);
}

void TFolderTreeModel::RefreshArea(const TArea* area) {
  const TFolderNode* node = nodeOfArea_.value(area);
  if (node) emit dataChanged(IndexOf(node, ColName), IndexOf(node, ColUnread));
}

// ---- changes ----------------------------------------------------------------------

TFolderNode* TFolderTreeModel::InsertNode(TFolderNode* parent, std::unique_ptr<TFolderNode> node, int row) {
  int count = static_cast<int>(parent->Children.size());
  if (row < 0 || row > count) row = count;
  beginInsertRows(IndexOf(parent), row, row);
  TFolderNode* inserted = parent->Insert(std::move(node), row);
  endInsertRows();
  if (!inserted->IsFolder()) nodeOfArea_.insert(inserted->Area, inserted);
  return inserted;
}

void TFolderTreeModel::RemoveNode(TFolderNode* node) {
  int row = node->Row();
  beginRemoveRows(IndexOf(node->Parent), row, row);
  std::unique_ptr<TFolderNode> taken = node->Parent->Take(row);
  endRemoveRows();
  FindNode(*taken, [this](TFolderNode& n) {
    if (nodeOfArea_.value(n.Area) == &n) nodeOfArea_.remove(n.Area);
    return false;
  });
  if (nodeOfArea_.value(taken->Area) == taken.get()) nodeOfArea_.remove(taken->Area);
}

QModelIndex TFolderTreeModel::AddFolder(const QModelIndex& at) {
  TFolderNode* parent = Node(at);
  if (!parent->IsFolder()) parent = parent->Parent;
  TFolderNode* folder =
      InsertNode(parent, std::make_unique<TFolderNode>(TFolderNode::TKind::Folder, Text("MSG_NewFolder")));
  Save();
  return IndexOf(folder);
}

void TFolderTreeModel::SortFolder(const QModelIndex& folderIndex) {
  TFolderNode* folder = Node(folderIndex);
  if (!folder->IsFolder()) return;
  QModelIndexList persistent = persistentIndexList();
  emit layoutAboutToBeChanged({QPersistentModelIndex(folderIndex)}, QAbstractItemModel::VerticalSortHint);
  std::stable_sort(folder->Children.begin(), folder->Children.end(),
                   [](const auto& a, const auto& b) { return a->Name.compare(b->Name, Qt::CaseSensitive) < 0; });
  for (const QModelIndex& old : persistent) {
    auto* node = static_cast<TFolderNode*>(old.internalPointer());
    if (node->Parent == folder) changePersistentIndex(old, IndexOf(node, old.column()));
  }
  emit layoutChanged({QPersistentModelIndex(folderIndex)}, QAbstractItemModel::VerticalSortHint);
  Save();
}

void TFolderTreeModel::DeleteFolder(const QModelIndex& folderIndex) {
  TFolderNode* folder = Node(folderIndex);
  if (!folderIndex.isValid() || !folder->IsFolder()) return;
  TFolderNode* parent = folder->Parent;
  int count = static_cast<int>(folder->Children.size());
  if (count > 0) {
    beginMoveRows(folderIndex, 0, count - 1, IndexOf(parent), static_cast<int>(parent->Children.size()));
    while (!folder->Children.empty()) parent->Insert(folder->Take(0));
    endMoveRows();
  }
  RemoveNode(folder);
  Save();
}

bool TFolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != ColName || role != Qt::EditRole) return false;
  QString name = XmlSafeName(value.toString());
  if (name.trimmed().isEmpty()) return false;
  TFolderNode* node = Node(index);
  if (node->Name == name) return true;
  node->Name = name;
  emit dataChanged(index, index);
  Save();
  if (!node->IsFolder()) emit AreaRenamed(node->Area);
  return true;
}

// ---- the model interface ------------------------------------------------------------

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (!hasIndex(row, column, parent)) return {};
  return createIndex(row, column, Node(parent)->Children[static_cast<size_t>(row)].get());
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return IndexOf(Node(child)->Parent);
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != ColName) return 0;
  return static_cast<int>(Node(parent)->Children.size());
}

int TFolderTreeModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TFolderNode* node = Node(index);
  const TArea* area = node->IsFolder() ? nullptr : node->Area;
  const TAreaCounters counters = area ? area->Counters() : TAreaCounters{};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      if (index.column() == ColName) return node->Name;
      if (role == Qt::DisplayRole && counters.UnreadCount > 0) {
        QString text = QString::number(counters.UnreadCount);
        if (counters.UnreadToUserCount > 0) text += QStringLiteral("(%1)").arg(counters.UnreadToUserCount);
        return text;
      }
      return {};
    case Qt::ToolTipRole: {
      if (index.column() == ColUnread) return UnreadHint(counters);
      // The whole name, which the tree may elide, and the tag behind a name the user gave.
      QString tag = area ? QString::fromStdString(area->Name()) : QString();
      return tag.isEmpty() || tag == node->Name ? node->Name : node->Name + QLatin1Char('\n') + tag;
    }
    case Qt::FontRole: {
      // Bold says "unread here" and nothing else, so folders keep the plain font.
      QFont font = QApplication::font();
      font.setBold(counters.UnreadCount > 0);
      return font;
    }
    case Qt::ForegroundRole:
      if (counters.UnreadToUserCount > 0) return QApplication::palette().color(QPalette::Highlight);
      if (area && area->Type() == AreaType::Echomail && !UplinkUsable(*area))
        return QApplication::palette().color(QPalette::PlaceholderText);
      return {};
    case Qt::DecorationRole:
      if (index.column() != ColName) return {};
      return QApplication::style()->standardIcon(node->IsFolder() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    case Qt::TextAlignmentRole:
      if (index.column() == ColUnread) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    default:
      return {};
  }
}

QVariant TFolderTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::ToolTipRole && section == ColUnread) return Text("MSG_UnreadColumnHint");
  if (role != Qt::DisplayRole) return {};
  return Text(section == ColName ? "Lv_Name" : "Lv_Unread");
}

void TFolderTreeModel::Retranslate() {
  emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
  if (FollowLanguageNames()) Save();
}

bool TFolderTreeModel::FollowLanguageNames() {
  struct TName {
    const char* Key;
    QStringList Args;
  };
  std::vector<TName> names{{"MSG_FidonetFolder", {}}, {"MSG_InternalFolder", {}}, {"MSG_CustomFolder", {}},
                           {"MSG_EchomailNoUplink", {}}, {"MSG_Badmail", {}},      {"MSG_Netmail", {}},
                           {"MSG_Dupes", {}},           {"MSG_Reports", {}}};
  for (int i = 0; i < uplinks_.Count(); ++i)
    names.push_back({"MSG_EchomailFrom", {QString::fromStdU16String(uplinks_.Item(i)->Name)}});
  std::vector<std::shared_ptr<const TLangFile>> languages;
  for (const std::string& name : AvailableLanguages(LanguageDirectory()))
    languages.push_back(LoadLanguage(LanguageDirectory(), name));

  QHash<QString, QString> renamed;  // a name in any language -> the name now
  for (const TName& name : names) {
    QString now = Text(name.Key, name.Args);
    std::u16string builtIn(Messages.BuiltIn(name.Key));
    std::vector<std::u16string> args;
    for (const QString& arg : name.Args) args.push_back(arg.toStdU16String());
    renamed.insert(BuiltInLangText(Messages, name.Key, name.Args), now);
    QString id = QString::fromLatin1(name.Key) + QLatin1Char('\n') + name.Args.join(QLatin1Char('\n'));
    if (auto last = given_.constFind(id); last != given_.constEnd()) renamed.insert(*last, now);
    given_.insert(id, now);
    for (const auto& language : languages) {
      std::u16string text = ReadText(*language, Messages.Section(), name.Key, builtIn);
      if (!text.empty()) renamed.insert(QString::fromStdU16String(FillPlaceholders(text, args)), now);
    }
  }
  bool changed = false;
  FindNode(*root_, [&](TFolderNode& node) {
    auto it = renamed.constFind(node.Name);
    if (it != renamed.constEnd() && *it != node.Name) {
      node.Name = *it;
      QModelIndex index = createIndex(node.Row(), ColName, &node);
      emit dataChanged(index, index);
      changed = true;
    }
    return false;
  });
  return changed;
}

Qt::ItemFlags TFolderTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  if (index.column() == ColName) f |= Qt::ItemIsEditable;
  return f;
}

// ---- drag and drop ----------------------------------------------------------------

Qt::DropActions TFolderTreeModel::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }

Qt::DropActions TFolderTreeModel::supportedDragActions() const { return Qt::MoveAction; }

QStringList TFolderTreeModel::mimeTypes() const { return {NodeMimeType(), MessageMimeType()}; }

QMimeData* TFolderTreeModel::mimeData(const QModelIndexList& indexes) const {
  QStringList lines;
  for (const QModelIndex& index : indexes) {
    if (!index.isValid() || index.column() != ColName) continue;
    QStringList rows;
    for (int row : PathOf(Node(index))) rows << QString::number(row);
    lines << rows.join(QLatin1Char('/'));
  }
  auto* mime = new QMimeData;
  mime->setData(NodeMimeType(), lines.join(QLatin1Char('\n')).toLatin1());
  return mime;
}

std::vector<TFolderNode*> TFolderTreeModel::DecodeNodes(const QMimeData* data) const {
  std::vector<TFolderNode*> nodes;
  for (const QByteArray& line : data->data(NodeMimeType()).split('\n')) {
    if (line.isEmpty()) continue;
    TFolderNode* node = root_.get();
    for (const QByteArray& part : line.split('/')) {
      bool ok = false;
      int row = part.toInt(&ok);
      if (!ok || row < 0 || row >= static_cast<int>(node->Children.size())) return {};
      node = node->Children[static_cast<size_t>(row)].get();
    }
    nodes.push_back(node);
  }
  return nodes;
}

bool TFolderTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                       const QModelIndex& parent) const {
  if (!data) return false;
  if (data->hasFormat(NodeMimeType())) {
    const TFolderNode* target = NodeDropTarget(parent, row).first;
    std::vector<TFolderNode*> nodes = DecodeNodes(data);
    if (action != Qt::MoveAction || nodes.empty()) return false;
    return std::none_of(nodes.begin(), nodes.end(), [target](const TFolderNode* n) { return n->Contains(target); });
  }
  if (data->hasFormat(MessageMimeType()))
    return row < 0 && parent.isValid() && !Node(parent)->IsFolder() &&
           (action == Qt::MoveAction || action == Qt::CopyAction);
  return false;
}

std::pair<TFolderNode*, int> TFolderTreeModel::NodeDropTarget(const QModelIndex& parent, int row) const {
  TFolderNode* target = Node(parent);
  if (target->IsFolder()) return {target, row};
  return {target->Parent, target->Row() + 1};
}

bool TFolderTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  if (data->hasFormat(NodeMimeType())) {
    auto [target, at] = NodeDropTarget(parent, row);
    return MoveNodes(DecodeNodes(data), target, at);
  }
  QList<int> indexes;
  for (const QByteArray& line : data->data(MessageMimeType()).split('\n')) {
    bool ok = false;
    int i = line.toInt(&ok);
    if (ok && i >= 0) indexes << i;
  }
  if (indexes.isEmpty()) return false;
  emit MessagesDropped(Node(parent)->Area, indexes, action == Qt::CopyAction);
  return true;
}

bool TFolderTreeModel::MoveNodes(std::vector<TFolderNode*> nodes, TFolderNode* target, int row) {
  // A node inside another dragged node travels with it.
  std::erase_if(nodes, [&nodes](const TFolderNode* n) {
    return std::any_of(nodes.begin(), nodes.end(), [n](const TFolderNode* other) {
      return other != n && other->Contains(n);
    });
  });
  std::sort(nodes.begin(), nodes.end(), [](const TFolderNode* a, const TFolderNode* b) { return PathOf(a) < PathOf(b); });
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  int at = row < 0 ? static_cast<int>(target->Children.size()) : std::min(row, static_cast<int>(target->Children.size()));
  for (TFolderNode* node : nodes) {
    TFolderNode* from = node->Parent;
    int fromRow = node->Row();
    if (from == target && (fromRow == at || fromRow + 1 == at)) {
      at = fromRow + 1;
      continue;
    }
    beginMoveRows(IndexOf(from), fromRow, fromRow, IndexOf(target), at);
    std::unique_ptr<TFolderNode> taken = from->Take(fromRow);
    if (from == target && fromRow < at) --at;
    target->Insert(std::move(taken), at);
    endMoveRows();
    ++at;
  }
  Save();
  return true;
}

// Folder layouts nested far deeper than anyone builds by hand: reading keeps
// every node but caps the depth, writing stays linear in the number of
// nodes, and the desktop start with such a file neither hangs nor loses an
// area.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <vector>

#include "QtApp.h"
#include "areamgr/LinkList.h"
#include "core/Log.h"
#include "core/UserNotifier.h"
#include "msgbase/storage/AreaList.h"
#include "ui/main/FolderLayoutFile.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/FolderTreeNode.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t HostileDepth = 100000;

// `levels` nested folders "0", "1", ...; the innermost holds the area.
QByteArray NestedLayout(size_t levels, const char* areaName) {
  QByteArray data = "<?xml version=\"1.0\"?>\n<folderlayout>";
  for (size_t i = 0; i < levels; ++i) data += "<folder name=\"" + QByteArray::number(qulonglong(i)) + "\">";
  data += QByteArray("<area name=\"Inner\" areaname=\"") + areaName + "\"/>";
  for (size_t i = 0; i < levels; ++i) data += "</folder>";
  data += "</folderlayout>\n";
  return data;
}

// What a walk in tree order sees, without recursion.
struct TShape {
  size_t MaxDepth = 0;  // of folders
  size_t TopLevel = 0;
  std::vector<QString> FolderNames;
  std::vector<std::pair<QString, size_t>> Areas;  // display name, depth
};

TShape ShapeOf(const TFolderNode& root) {
  TShape shape;
  shape.TopLevel = root.Children.size();
  std::vector<std::pair<const TFolderNode*, size_t>> stack;
  for (auto it = root.Children.rbegin(); it != root.Children.rend(); ++it) stack.push_back({it->get(), 1});
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (!node->IsFolder()) {
      shape.Areas.push_back({node->Name, depth});
      continue;
    }
    shape.MaxDepth = std::max(shape.MaxDepth, depth);
    shape.FolderNames.push_back(node->Name);
    for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it) stack.push_back({it->get(), depth + 1});
  }
  return shape;
}

// A chain of `levels` folders built in memory, the area at the bottom.
std::unique_ptr<TFolderNode> Chain(size_t levels, TArea* area) {
  auto root = std::make_unique<TFolderNode>(TFolderNode::TKind::Folder, QString());
  TFolderNode* at = root.get();
  for (size_t i = 0; i < levels; ++i)
    at = at->Insert(std::make_unique<TFolderNode>(TFolderNode::TKind::Folder, QString::number(i)));
  at->Insert(std::make_unique<TFolderNode>(TFolderNode::TKind::Area, QStringLiteral("Inner"), area));
  return root;
}

size_t LongestIndent(const QByteArray& data) {
  size_t longest = 0;
  for (const QByteArray& line : data.split('\n')) {
    size_t spaces = 0;
    while (spaces < size_t(line.size()) && line[qsizetype(spaces)] == ' ') ++spaces;
    longest = std::max(longest, spaces);
  }
  return longest;
}

class FolderLayoutDepth : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    areas.SetDirectory(Dir());
    areas.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
    areas.AddAreaSilently("FIDO.GER", "FIDO.GER", AreaType::Echomail, -1);
    ger = areas.FindByName("FIDO.GER");
  }

  fs::path Dir() const { return fs::path(dir.path().toStdString()); }
  fs::path LayoutFile() const { return Dir() / TFolderTreeModel::LayoutFileName; }
  TArea* Find(const QString& name) const { return areas.FindByName(name.toStdString()); }
  static QString Name(const TArea& area) { return QString::fromStdString(area.Name()); }

  QTemporaryDir dir;
  TAreaList areas;
  TLinkList uplinks;
  TUserNotifier notifier;
  TArea* ger = nullptr;
};

TEST_F(FolderLayoutDepth, ReadingCapsTheDepthAndKeepsEveryFolderInOrder) {
  TFolderNode root(TFolderNode::TKind::Folder, QString());
  size_t moved = ReadFolderLayout(NestedLayout(HostileDepth, "fido.ger"), root,
                                  [this](const QString& name) { return Find(name); });
  TShape shape = ShapeOf(root);
  EXPECT_EQ(shape.MaxDepth, MaxFolderDepth);
  // Every MaxFolderDepth-th folder starts a new chain at the top level.
  EXPECT_EQ(shape.TopLevel, HostileDepth / MaxFolderDepth);
  EXPECT_EQ(moved, HostileDepth / MaxFolderDepth - 1);
  ASSERT_EQ(shape.FolderNames.size(), HostileDepth);
  for (size_t i = 0; i < HostileDepth; ++i) ASSERT_EQ(shape.FolderNames[i], QString::number(i));
  ASSERT_EQ(shape.Areas.size(), 1u);
  EXPECT_EQ(shape.Areas[0].first, QStringLiteral("Inner"));
  // The folders fill whole chains, so the last one is full.
  EXPECT_EQ(shape.Areas[0].second, MaxFolderDepth + 1);
}

TEST_F(FolderLayoutDepth, WritingStopsIndentingAtTheCapAndReadsBack) {
  struct TCase {
    size_t Levels;
    size_t LongestIndent;
  };
  for (TCase c : {TCase{3, 8}, TCase{MaxFolderDepth, 2 * (MaxFolderDepth + 1)},
                  TCase{1000, 2 * (MaxFolderDepth + 1)}}) {
    SCOPED_TRACE(c.Levels);
    auto root = Chain(c.Levels, ger);
    QByteArray data = WriteFolderLayout(*root, Name);
    EXPECT_EQ(LongestIndent(data), c.LongestIndent);
    EXPECT_TRUE(data.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<folderlayout>\n  <folder name=\"0\">\n"));
    EXPECT_TRUE(data.endsWith("  </folder>\n</folderlayout>\n"));

    TFolderNode back(TFolderNode::TKind::Folder, QString());
    ReadFolderLayout(data, back, [this](const QString& name) { return Find(name); });
    TShape written = ShapeOf(*root), read = ShapeOf(back);
    EXPECT_EQ(read.FolderNames, written.FolderNames);
    EXPECT_EQ(read.Areas.size(), 1u);
    // Within the cap the tree comes back exactly, indentation included.
    if (c.Levels <= MaxFolderDepth) {
      EXPECT_EQ(read.Areas, written.Areas);
      EXPECT_EQ(WriteFolderLayout(back, Name), data);
    }
  }
}

TEST_F(FolderLayoutDepth, DesktopStartWithAHostileLayoutWarnsAndWritesItBackFlat) {
  std::ofstream(LayoutFile(), std::ios::binary) << NestedLayout(HostileDepth, "FIDO.GER").toStdString();
  std::vector<std::string> warnings;
  TLogSink previous = SetLogSink([&warnings](TLogLevel level, const std::string& text) {
    if (level == TLogLevel::Warning) warnings.push_back(text);
  });
  {
    TFolderTreeModel model(areas, uplinks, LayoutFile(), notifier);
    model.Load();
    EXPECT_TRUE(model.IndexOfArea(ger).isValid());
    EXPECT_EQ(model.AreaDisplayName(*ger), QStringLiteral("Inner"));
    EXPECT_LE(ShapeOf(model.Root()).MaxDepth, MaxFolderDepth);
  }
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(std::to_string(HostileDepth / MaxFolderDepth - 1) + " folders"), std::string::npos)
      << warnings[0];
  EXPECT_NE(warnings[0].find(LayoutFile().string()), std::string::npos);

  // The placement of NETMAIL wrote the file: flat enough to read again as
  // it is, with no further warning.
  warnings.clear();
  TFolderTreeModel again(areas, uplinks, LayoutFile(), notifier);
  again.Load();
  SetLogSink(previous);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(again.AreaDisplayName(*ger), QStringLiteral("Inner"));
  EXPECT_EQ(ShapeOf(again.Root()).FolderNames.size(), HostileDepth + 1);  // and the Fidonet folder
}

}  // namespace

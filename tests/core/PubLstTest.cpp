/*
 * Tests TPubLst, a list of names paired with object pointers. After each change it refills
 * attached views with all names and calls OnChange and the registered observers. Changes between
 * nested BeginUpdate and EndUpdate calls are reported once, at the outermost end. TOwnedPubLst
 * owns its objects, and TCounted tracks whether each one is freed exactly once. TIntegerList sorts
 * signed values and searches them.
 */
#include <gtest/gtest.h>

#include "core/OwnedPubLst.h"
#include "core/PubLst.h"

namespace {

// Records how many refills it got and the names from the last one.
class TRecordingView : public TPubLstView {
public:
  void Refill(const std::vector<std::u16string>& names) override {
    ++Refills;
    Names = names;
  }
  int Refills = 0;
  std::vector<std::u16string> Names;
};

// Counts live instances so the tests see every object freed exactly once.
struct TCounted {
  explicit TCounted(int v = 0) : Value(v) { ++Alive; }
  ~TCounted() { --Alive; }
  int Value;
  // The number of live instances; the owning-list test resets it before use.
  static inline int Alive = 0;
};

// Only their addresses are used, as the objects stored in the lists.
int a = 1, b = 2, c = 3;

}  // namespace

TEST(PubLst, MutationsRefillViewsAndTellObserversOncePerChange) {
  TPubLst list;
  TRecordingView view;
  // Attaching a view refills it at once.
  list.AttachView(&view);
  EXPECT_EQ(view.Refills, 1);
  int onChange = 0, observed = 0;
  list.OnChange = [&](TPubLst&) { ++onChange; };
  int id = list.AddObserver([&](TPubLst&) { ++observed; });
  list.Add(u"Beta", &b);
  list.Insert(0, u"Alpha", &a);
  EXPECT_EQ(view.Names, (std::vector<std::u16string>{u"Alpha", u"Beta"}));
  EXPECT_EQ(view.Refills, 3);
  EXPECT_EQ(onChange, 2);
  EXPECT_EQ(observed, 2);
  list.SetName(0, u"Alpha");  // same name: no change
  EXPECT_EQ(view.Refills, 3);
  list.SetObject(0, &a);      // any object write is a change
  EXPECT_EQ(view.Refills, 4);
  list.RemoveObserver(id);
  list.DetachView(&view);
  // With the view detached and the observer removed, only OnChange hears this Delete.
  list.Delete(0);
  EXPECT_EQ(view.Refills, 4);
  EXPECT_EQ(observed, 3);
  EXPECT_EQ(onChange, 4);
}

TEST(PubLst, TenMutationsInsideAnUpdateRefillOnce) {
  TPubLst list;
  TRecordingView view;
  list.AttachView(&view);
  int observed = 0;
  list.AddObserver([&](TPubLst&) { ++observed; });
  list.BeginUpdate();
  list.BeginUpdate();
  for (int i = 0; i < 10; ++i) list.Add(u"n" + std::u16string(1, static_cast<char16_t>(u'0' + i)), &a);
  // An inner EndUpdate reports nothing; the one refill so far came from AttachView.
  list.EndUpdate();
  EXPECT_EQ(view.Refills, 1);
  list.EndUpdate();
  EXPECT_EQ(view.Refills, 2);
  EXPECT_EQ(observed, 1);
  EXPECT_EQ(view.Names.size(), 10u);
  list.BeginUpdate();
  list.EndUpdate();  // nothing changed: nothing to tell
  EXPECT_EQ(view.Refills, 2);
}

TEST(PubLst, MovesAtTheEdgesDoNothing) {
  TPubLst list;
  list.Add(u"A", &a);
  list.Add(u"B", &b);
  list.Add(u"C", &c);
  int changes = 0;
  list.OnChange = [&](TPubLst&) { ++changes; };
  // Moving the first item up, the last item down, or any index out of range does nothing and
  // reports nothing.
  for (int i : {0, -1, 3}) list.MoveUp(i);
  for (int i : {2, -1, 3}) list.MoveDown(i);
  EXPECT_EQ(changes, 0);
  // A B C becomes A C B, then MoveDown(0) gives C A B; each object moves with its name.
  list.MoveUp(2);
  EXPECT_EQ(list.Name(1), u"C");
  EXPECT_EQ(list.Object(1), &c);
  list.MoveDown(0);
  EXPECT_EQ(list.Name(0), u"C");
  EXPECT_EQ(list.Name(1), u"A");
  EXPECT_EQ(changes, 2);
}

TEST(PubLst, SortByNameComparesUtf16CodeUnitsWithCase) {
  TPubLst list;
  list.Add(u"b", &a);
  list.Add(u"\u00C4rger", &b);
  list.Add(u"Z", &c);
  list.Add(u"a", &a);
  // Code unit order puts 'Z' (0x5A) before 'a' (0x61), and Ä (0xC4) last.
  list.SortByName();
  EXPECT_EQ(list.Name(0), u"Z");
  EXPECT_EQ(list.Name(1), u"a");
  EXPECT_EQ(list.Name(2), u"b");
  EXPECT_EQ(list.Name(3), u"\u00C4rger");
  EXPECT_EQ(list.Object(3), &b);
}

TEST(PubLst, NameLookupIgnoresCaseOfLatinAndCyrillicLetters) {
  TPubLst list;
  list.Add(u"FidoTest", &a);
  list.Add(u"\u00C4RGER", &b);
  list.Add(u"\u0424\u0418\u0414\u041E", &c);  // ФИДО
  EXPECT_EQ(list.IndexOfName(u"fidotest"), 0);
  EXPECT_EQ(list.IndexOfName(u"\u00E4rger"), 1);
  EXPECT_EQ(list.FindByName(u"\u0444\u0438\u0434\u043E"), &c);
  EXPECT_EQ(list.IndexOfName(u"fidotes"), -1);
  EXPECT_EQ(list.FindByName(u"none"), nullptr);
  EXPECT_EQ(list.IndexOfObject(&b), 1);
  // With three items, index 4 is out of range.
  EXPECT_THROW(list.Insert(4, u"x", &a), std::out_of_range);
}

TEST(PubLst, ObserversMayUnregisterWhileBeingTold) {
  TPubLst list;
  int calls = 0, id = 0;
  id = list.AddObserver([&](TPubLst& l) {
    ++calls;
    // The observer removes itself during its own call, so the second Add reports to no one.
    l.RemoveObserver(id);
  });
  list.Add(u"A", &a);
  list.Add(u"B", &b);
  EXPECT_EQ(calls, 1);
}

TEST(OwnedPubLst, FreesEveryObjectItDrops) {
  TCounted::Alive = 0;
  {
    TOwnedPubLst<TCounted> list;
    list.Add(u"one", std::make_unique<TCounted>(1));
    list.Emplace(u"two", 2);
    list.Insert(0, u"zero", std::make_unique<TCounted>(0));
    // The refused item is freed as well, so only three stay alive.
    EXPECT_THROW(list.Insert(9, u"bad", std::make_unique<TCounted>(9)), std::out_of_range);
    EXPECT_EQ(TCounted::Alive, 3);
    EXPECT_EQ(list.Item(2)->Value, 2);
    EXPECT_EQ(list.Find(u"ONE")->Value, 1);
    list.Delete(0);
    EXPECT_EQ(TCounted::Alive, 2);
    // Replacing an object frees the old one.
    list.SetObject(0, std::make_unique<TCounted>(10));
    EXPECT_EQ(TCounted::Alive, 2);
    EXPECT_EQ(list.Item(0)->Value, 10);
    TPubLst& base = list;
    // Deleting or clearing through the base TPubLst still frees the owned objects.
    base.Delete(0);
    EXPECT_EQ(TCounted::Alive, 1);
    list.Emplace(u"three", 3);
    base.Clear();
    EXPECT_EQ(TCounted::Alive, 0);
    // Left in the list, this object is freed by the list's destructor.
    list.Emplace(u"four", 4);
  }
  EXPECT_EQ(TCounted::Alive, 0);
}

TEST(IntegerList, SortsSignedAndFindsByBinarySearch) {
  TIntegerList list;
  for (int32_t v : {5, -3, 100000, 0, 7, INT32_MIN}) list.Add(v);
  list.Sort();
  ASSERT_EQ(list.Count(), 6);
  EXPECT_EQ(list[0], INT32_MIN);
  EXPECT_EQ(list[1], -3);
  EXPECT_EQ(list[5], 100000);
  // Find returns the value it finds, or -1 when there is none.
  EXPECT_EQ(list.Find(7), 7);
  EXPECT_EQ(list.Find(-3), -3);
  EXPECT_EQ(list.Find(INT32_MIN), INT32_MIN);
  EXPECT_EQ(list.Find(6), -1);
  EXPECT_EQ(list.Find(200000), -1);
  list.Clear();
  EXPECT_EQ(list.Find(7), -1);
}

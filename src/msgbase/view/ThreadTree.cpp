#include "msgbase/view/ThreadTree.h"

#include <algorithm>
#include <tuple>

#include "msgbase/storage/MsgIdHash.h"
#include "msgbase/text/TextCase.h"
#include "msgbase/view/HeaderText.h"
#include "msgbase/view/SubjectStrip.h"

int TThreadTree::AddNode(int index, int parent) {
  int node = static_cast<int>(nodes_.size());
  TThreadNode& n = nodes_.emplace_back();
  n.Index = index;
  n.Parent = parent;
  if (parent < 0) {
    n.Row = static_cast<int>(top_.size());
    n.Top = node;
    top_.push_back(node);
  } else {
    std::vector<int>& siblings = nodes_[parent].Children;
    n.Row = static_cast<int>(siblings.size());
    n.Top = nodes_[parent].Top;
    siblings.push_back(node);
  }
  if (index >= 0) nodeOf_[index] = node;
  return node;
}

void TThreadTree::Build(std::span<const TMailHeader> records, std::u16string_view toWord) {
  nodes_.clear();
  top_.clear();
  hadCycle_ = false;
  nodes_.reserve(records.size() + records.size() / 4 + 1);
  nodeOf_.assign(records.size(), -1);
  answer_.assign(records.size(), -1);
  TMsgIdHash hash;
  hash.Build(records);
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].ReplyKey != 0) answer_[i] = hash.Find(records[i].ReplyKey);
  PlaceRoots(records);
  PlaceReplies();
  for (int node : top_) Aggregate(records, node);
  SortTopLevel(records, toWord);
}

void TThreadTree::PlaceRoots(std::span<const TMailHeader> records) {
  struct TRoot {
    std::u16string Key;
    std::u16string Rest;
    int Index;
  };
  std::vector<TRoot> roots;
  for (size_t i = 0; i < records.size(); ++i) {
    if (answer_[i] >= 0) continue;
    std::u16string subject = SubjectText(records[i]);
    std::u16string rest = StripSubject<char16_t>(subject).Rest;
    roots.push_back({UpperText(rest), std::move(rest), static_cast<int>(i)});
  }
  std::sort(roots.begin(), roots.end(),
            [](const TRoot& a, const TRoot& b) { return std::tie(a.Key, a.Index) < std::tie(b.Key, b.Index); });
  int topic = -1;
  for (size_t r = 0; r < roots.size(); ++r) {
    if (r == 0 || roots[r].Key != roots[r - 1].Key) {
      topic = AddNode(-1, -1);
      nodes_[topic].Caption = std::move(roots[r].Rest);
    }
    AddNode(roots[r].Index, topic);
  }
}

// Each unplaced message is placed after the chain of unplaced messages it
// answers, walked upwards without recursion. When the chain comes back to a
// message of itself, its last message goes to the top level.
void TThreadTree::PlaceReplies() {
  std::vector<char> inChain(nodeOf_.size(), 0);
  std::vector<int> chain;
  for (size_t i = 0; i < nodeOf_.size(); ++i) {
    if (nodeOf_[i] >= 0) continue;
    chain.clear();
    int attach = -1;
    for (int current = static_cast<int>(i);;) {
      chain.push_back(current);
      inChain[current] = 1;
      int answered = answer_[current];
      if (nodeOf_[answered] >= 0) {
        attach = nodeOf_[answered];
        break;
      }
      if (inChain[answered]) {
        hadCycle_ = true;
        break;
      }
      current = answered;
    }
    for (size_t k = chain.size(); k-- > 0;) {
      int parent = k + 1 == chain.size() ? attach : nodeOf_[chain[k + 1]];
      AddNode(chain[k], parent);
      inChain[chain[k]] = 0;
    }
  }
}

void TThreadTree::Aggregate(std::span<const TMailHeader> records, int topNode) {
  TThreadAggregate sum;
  std::vector<int> pending{topNode};
  while (!pending.empty()) {
    const TThreadNode& n = nodes_[pending.back()];
    pending.pop_back();
    if (n.Index >= 0) sum.Add(records[n.Index]);
    pending.insert(pending.end(), n.Children.begin(), n.Children.end());
  }
  nodes_[topNode].Aggregate = sum;
}

void TThreadTree::SortTopLevel(std::span<const TMailHeader> records, std::u16string_view toWord) {
  for (int node : top_) {
    TThreadNode& n = nodes_[node];
    if (n.Index >= 0) n.Caption = MessageCaption(records, n.Index, answer_[n.Index], toWord);
  }
  std::sort(top_.begin(), top_.end(), [this](int a, int b) {
    const TThreadNode& x = nodes_[a];
    const TThreadNode& y = nodes_[b];
    if (x.Aggregate.Latest != y.Aggregate.Latest) return x.Aggregate.Latest < y.Aggregate.Latest;
    if (x.Caption != y.Caption) return x.Caption > y.Caption;
    return a < b;
  });
  for (size_t row = 0; row < top_.size(); ++row) nodes_[top_[row]].Row = static_cast<int>(row);
}

std::vector<int> TThreadTree::IndexesInOrder() const {
  std::vector<int> order;
  order.reserve(nodeOf_.size());
  std::vector<int> pending(top_.rbegin(), top_.rend());
  while (!pending.empty()) {
    const TThreadNode& n = nodes_[pending.back()];
    pending.pop_back();
    if (n.Index >= 0) order.push_back(n.Index);
    pending.insert(pending.end(), n.Children.rbegin(), n.Children.rend());
  }
  return order;
}

#pragma once
// The thread view of an area: messages under the messages they answer,
// root messages grouped into topics by their stripped subject, the top
// level ordered by the latest date below each node.
//
// Guarantees:
// - Every index entry has exactly one node; the tree has no cycles even when
//   the reply links do: a message whose chain of answers leads back to
//   itself is placed at the top level (and HadCycle() reports it).
// - Placement walks reply chains iteratively, so chains of any length build.
// - The top-level order is a strict weak ordering (latest date, then caption
//   descending, then node number), so sorting is always well defined.
// - Building reads the index entries only and is linear apart from the
//   sorting of roots and of the top level.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/model/MailHeader.h"
#include "msgbase/view/ThreadCaptions.h"

struct TThreadNode {
  int Index = -1;   // area index; -1 for a topic node
  int Parent = -1;  // node number; -1 at the top level
  int Row = 0;      // position among the parent's children (or the top level)
  int Top = -1;     // the top-level node above it (itself at the top level)
  std::vector<int> Children;
  // Top-level nodes only: the sums over the messages below (and the node's
  // own message).
  TThreadAggregate Aggregate;
  // Top-level nodes only: a topic's stripped subject of its first root, or
  // the message caption of a message placed at the top level.
  std::u16string Caption;
};

class TThreadTree {
public:
  // `toWord` joins sender and receiver in message captions (used to order
  // top-level messages).
  void Build(std::span<const TMailHeader> records, std::u16string_view toWord);

  bool HadCycle() const { return hadCycle_; }
  int NodeCount() const { return static_cast<int>(nodes_.size()); }
  const TThreadNode& Node(int node) const { return nodes_[node]; }
  const std::vector<int>& TopLevel() const { return top_; }
  // Node of an area index, -1 outside the area.
  int NodeOf(int index) const {
    return index >= 0 && index < static_cast<int>(nodeOf_.size()) ? nodeOf_[index] : -1;
  }
  // The area index that the message answers, -1 for a root.
  int AnswerOf(int index) const { return answer_[index]; }
  // The area indexes in the order the tree shows them: depth first, children
  // in their order, topic nodes themselves left out.
  std::vector<int> IndexesInOrder() const;

  // The top-level node above the node of an area index; -1 outside the area.
  int TopOf(int index) const { return NodeOf(index) < 0 ? -1 : nodes_[nodeOf_[index]].Top; }
  // Recomputes the sums of a top-level node after entries below it changed.
  void Recount(std::span<const TMailHeader> records, int topNode) { Aggregate(records, topNode); }

private:
  int AddNode(int index, int parent);
  void PlaceRoots(std::span<const TMailHeader> records);
  void PlaceReplies();
  void Aggregate(std::span<const TMailHeader> records, int topNode);
  void SortTopLevel(std::span<const TMailHeader> records, std::u16string_view toWord);

  std::vector<TThreadNode> nodes_;
  std::vector<int> top_;
  std::vector<int> nodeOf_;
  std::vector<int> answer_;
  bool hadCycle_ = false;
};

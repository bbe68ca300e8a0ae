#pragma once
// Base of every named configuration list: ordered (name, object) pairs with
// wide names, attached views refilled on every change, BeginUpdate/EndUpdate
// coalescing and change observers. Derived lists own and free their objects
// (see TOwnedPubLst): Delete, Clear and SetObject hand every object they drop
// to FreeObject, which does nothing here.
//
// Threads: a list has no lock of its own. It is changed on the
// user-interface thread only, and views and observers are called there.
// Const methods may be called from another thread only while no change can
// happen, i.e. while that thread's owner keeps the list unchanged (see
// TAreaList for the import's rule).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A view attached to a list (combo box, list box, list view). The UI
// implements it; Refill is called with the list's names after each change.
class TPubLstView {
public:
  virtual ~TPubLstView() = default;
  virtual void Refill(const std::vector<std::u16string>& names) = 0;
};

class TPubLst {
public:
  virtual ~TPubLst();

  int Count() const { return static_cast<int>(items_.size()); }
  const std::u16string& Name(int i) const { return items_.at(i).name; }
  void* Object(int i) const { return items_.at(i).object; }
  void SetName(int i, const std::u16string& name);
  void SetObject(int i, void* object);
  int Add(const std::u16string& name, void* object);
  void Insert(int i, const std::u16string& name, void* object);
  void Delete(int i);
  void Clear();
  int IndexOfName(const std::u16string& name) const;
  int IndexOfObject(const void* object) const;
  void* FindByName(const std::u16string& name) const;
  void MoveUp(int i);
  void MoveDown(int i);
  void SortByName();
  void BeginUpdate();
  void EndUpdate();
  // Grows with every change of the entries (also inside BeginUpdate and
  // EndUpdate), so a derived list can tell whether an index it keeps of
  // them is still current.
  uint64_t Revision() const { return revision_; }
  void AttachView(TPubLstView* view);
  void DetachView(TPubLstView* view);

  std::function<void(TPubLst&)> OnChange;
  // Observers are told after every change; the id removes one again.
  int AddObserver(std::function<void(TPubLst&)> observer);
  void RemoveObserver(int id);

protected:
  virtual void Changed();
  virtual void FreeObject(void* object);
  void Change();  // records or runs a change depending on the updating state

private:
  struct Item {
    std::u16string name;
    void* object;
  };
  std::vector<Item> items_;
  std::vector<TPubLstView*> views_;
  std::vector<std::pair<int, std::function<void(TPubLst&)>>> observers_;
  int nextObserverId_ = 1;
  uint64_t revision_ = 0;
  int updating_ = 0;
  bool changedWhileUpdating_ = false;
};

// A growable list of 32-bit integers with an ascending sort and binary search.
class TIntegerList {
public:
  void Add(int32_t v) { items_.push_back(v); }
  void Sort();
  int Count() const { return static_cast<int>(items_.size()); }
  int32_t operator[](int i) const { return items_.at(i); }
  // The value when present in the sorted list, else -1.
  int32_t Find(int32_t v) const;
  void Clear() { items_.clear(); }

private:
  std::vector<int32_t> items_;
};

#pragma once
// A TPubLst that owns its objects of type T: the list creates them or takes
// them over, and frees every object it drops (Delete, Clear, replacing an
// object, destruction), also when that happens through a TPubLst reference.
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/PubLst.h"

template <class T>
class TOwnedPubLst : public TPubLst {
public:
  TOwnedPubLst() = default;
  TOwnedPubLst(const TOwnedPubLst&) = delete;
  TOwnedPubLst& operator=(const TOwnedPubLst&) = delete;
  ~TOwnedPubLst() override {
    for (int i = 0; i < Count(); ++i) delete Item(i);
  }

  T* Item(int i) const { return static_cast<T*>(Object(i)); }
  T* Find(const std::u16string& name) const { return static_cast<T*>(FindByName(name)); }

  int Add(const std::u16string& name, std::unique_ptr<T> object) { return TPubLst::Add(name, object.release()); }
  void Insert(int i, const std::u16string& name, std::unique_ptr<T> object) {
    if (i < 0 || i > Count()) throw std::out_of_range("TOwnedPubLst::Insert: index out of range");
    TPubLst::Insert(i, name, object.release());
  }
  void SetObject(int i, std::unique_ptr<T> object) { TPubLst::SetObject(i, object.release()); }
  // Creates a T from `args` and appends it.
  template <class... TArgs>
  T& Emplace(const std::u16string& name, TArgs&&... args) {
    auto object = std::make_unique<T>(std::forward<TArgs>(args)...);
    T& ref = *object;
    Add(name, std::move(object));
    return ref;
  }

protected:
  void FreeObject(void* object) override { delete static_cast<T*>(object); }
};

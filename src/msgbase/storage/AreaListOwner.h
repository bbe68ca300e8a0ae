#pragma once
// What a worker that stores into areas needs of the thread that owns the
// area list: changes to the list run there (the worker waits for them), and
// the owner hears of every area the worker stored new messages in, so
// views bound to the list refresh. Workers hold no lock while they call.
#include <functional>

class TArea;

class TAreaListOwner {
public:
  virtual ~TAreaListOwner() = default;
  // Runs `change` where the area list may be changed and waits for it.
  virtual void RunOnOwnerThread(const std::function<void()>& change) { change(); }
  // New messages were stored in `area`.
  virtual void AreaStored(TArea& /*area*/) {}
};

// Building new lists front to back, for the list primitives.
#pragma once
#include "core/values/LogoList.h"
#include "core/values/ValueBounds.h"

// Appends cells at the end of a list under construction; the cells are private until Take,
// so changing their rest is safe. A builder that is never taken frees what it built. A list
// past kMaxListItems items is refused (erNumTooBig) before the cell past the bound is made.
class tListBuilder {
 public:
  tListBuilder() = default;
  tListBuilder(const tListBuilder&) = delete;
  tListBuilder& operator=(const tListBuilder&) = delete;
  ~tListBuilder() {
    if (head_) tlogoobject::Release(tlogoobject::AddRef(head_));
  }
  void Add(tlogoobject* v) {
    if (++items_ > kMaxListItems) RaiseListTooLong();
    tLogoList* cell = new tLogoList(v, nullptr);
    if (tail_)
      tail_->rest = tlogoobject::AddRef(cell);
    else
      head_ = cell;
    tail_ = cell;
  }
  // Ends the list with existing cells, shared; nothing may be added afterwards.
  void ShareTail(tLogoList* rest) {
    if (!rest || rest->IsEmpty()) return;
    if (tail_)
      tail_->rest = tlogoobject::AddRef(rest);
    else
      head_ = rest;
    tail_ = nullptr;
  }
  bool Empty() const { return head_ == nullptr; }
  // The list built (a new empty list when nothing was added), unowned.
  tLogoList* Take() {
    tLogoList* h = head_ ? head_ : new tLogoList();
    head_ = tail_ = nullptr;
    return h;
  }

 private:
  tLogoList* head_ = nullptr;
  tLogoList* tail_ = nullptr;
  int64_t items_ = 0;
};

// A value built for a moment: the holder frees it unless it was stored elsewhere.
inline tlogoobject* Unowned(tlogoobject* v) {
  TheapObject::DetachIfHeld(v);
  return v;
}

// Growable collection of pointers and its sorted variant searched by bisection.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

// Program errors of collections (not Logo errors).
class CollException : public std::runtime_error {
public:
  explicit CollException(const std::string& m) : std::runtime_error(m) {}
};

class tOWLcollection {
public:
  void** items = nullptr;
  int32_t limit = 0;
  int32_t delta = 0;  // 0: the collection cannot grow
  int32_t count = 0;

  tOWLcollection(int32_t aLimit, int32_t aDelta);
  virtual ~tOWLcollection();
  tOWLcollection(const tOWLcollection&) = delete;
  tOWLcollection& operator=(const tOWLcollection&) = delete;

  void* ItemAt(int32_t index) const {
    if (index < 0 || index >= count) RaiseCollectionError(-1, index);
    return items[index];
  }
  void SetItemAt(int32_t index, void* item);
  void InsertAt(int32_t index, void* item);
  void AtDelete(int32_t index);  // removes without disposing
  void RemoveAllItems() { count = 0; }
  void FreeAllItems();

  [[noreturn]] virtual void RaiseCollectionError(int code, int32_t index) const;
  virtual void DisposeItem(void* item);
  virtual int32_t FindItem(void* item);
  virtual void AddItem(void* item) { InsertAt(count, item); }
  virtual void SetCapacity(int32_t n);
};

class tOWLsortedCollection : public tOWLcollection {
public:
  uint8_t duplicates = 0;

  using tOWLcollection::tOWLcollection;

  virtual int CompareKeys(const void* key1, const void* key2) const = 0;
  virtual const void* KeyOfItem(void* item) const { return item; }
  // Bisection; index is the match (the first of equal keys with duplicates) or the
  // insertion position.
  virtual bool FindKey(const void* key, int32_t& index) const;

  int32_t FindItem(void* item) override;
  void AddItem(void* item) override;
};

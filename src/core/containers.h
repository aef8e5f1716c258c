// Checked containers: every indexed access of the program goes through At.
// A bad index is an internal error: it is logged, the main window is asked to
// close, and the caller gets a harmless element so the frame can finish.
#pragma once

#include <cstring>
#include <iterator>
#include <list>
#include <stdexcept>
#include <vector>

// Logs "err V[%d] ( %d , %d )" (or "err L…") and asks the main window to close.
void ReportBadIndex(char kind, int index, int size, int elemSize);

template <class T>
class cVector : public std::vector<T> {
public:
  using std::vector<T>::vector;

  T &At(int index) {
    if (index >= 0 && !this->empty() && (size_t)index < this->size()) return (*this)[(size_t)index];
    return Fail(index);
  }
  const T &At(int index) const { return const_cast<cVector *>(this)->At(index); }

  // Sets every element to the value; for integer and byte elements.
  void Fill(const T &value) {
    for (int i = 0; i < (int)this->size(); ++i) At(i) = value;
  }

private:
  T &Fail(int index) {
    ReportBadIndex('V', index, (int)this->size(), (int)sizeof(T));
    if (this->empty()) throw std::out_of_range("invalid vector<T> subscript");
    return (*this)[0];
  }
};

template <class T>
class cList : public std::list<T> {
public:
  using std::list<T>::list;
  using iterator = typename std::list<T>::iterator;

  T &At(int index) {
    if (index >= 0 && (size_t)index < this->size()) {
      auto it = this->begin();
      std::advance(it, index);
      return *it;
    }
    ReportBadIndex('L', index, (int)this->size(), (int)sizeof(T));
    return Fallback();
  }

  // Index 0 puts the value in front, 1..size-1 in front of that element, anything else at the end.
  void Insert(int index, const T &value) {
    if (index >= 0 && (size_t)index < this->size()) {
      auto it = this->begin();
      std::advance(it, index);
      this->insert(it, value);
    } else {
      this->push_back(value);
    }
  }

  // Removes the index-th element and returns the position after it; a bad index removes nothing.
  iterator Erase(int index) {
    if (index < 0 || (size_t)index >= this->size()) return this->end();
    auto it = this->begin();
    std::advance(it, index);
    return this->erase(it);
  }

private:
  // One harmless element per list type: static storage is zero-filled before
  // construction, and it lives until the program ends.
  static T &Fallback() {
    static T s_Fallback;
    return s_Fallback;
  }
};

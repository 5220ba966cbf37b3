// A list that remembers whether it was ever filled: "null" in JSON until then, "[]" once made.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace platform {

// A list is nil until it is made (Make) or something is appended; appending nothing to a nil
// list keeps it nil. Everything else behaves as a std::vector.
template <class T> class List {
public:
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  List() = default;
  List(std::initializer_list<T> items) : items_(items), made_(true) {}
  explicit List(std::vector<T> items) : items_(std::move(items)), made_(true) {}

  // An empty list that is not nil.
  static List Make() {
    List l;
    l.made_ = true;
    return l;
  }

  bool IsNil() const { return !made_; }
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }

  void push_back(T item) {
    made_ = true;
    items_.push_back(std::move(item));
  }
  template <class... A> T& emplace_back(A&&... args) {
    made_ = true;
    return items_.emplace_back(std::forward<A>(args)...);
  }
  // Appends every item of other; a nil list stays nil when other is empty.
  void Append(const List& other) {
    if (other.items_.empty()) {
      return;
    }
    made_ = true;
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
  }
  void Append(List&& other) {
    if (other.items_.empty()) {
      return;
    }
    made_ = true;
    // Lists of drawing commands are handed up through every container: the first one is taken
    // over whole, the others moved in one block.
    if (items_.empty()) {
      items_ = std::move(other.items_);
      return;
    }
    items_.insert(items_.end(), std::make_move_iterator(other.items_.begin()),
                  std::make_move_iterator(other.items_.end()));
  }
  iterator erase(const_iterator pos) { return items_.erase(pos); }
  iterator erase(const_iterator first, const_iterator last) { return items_.erase(first, last); }
  iterator insert(const_iterator pos, T item) {
    made_ = true;
    return items_.insert(pos, std::move(item));
  }
  void clear() { items_.clear(); }
  void reserve(std::size_t n) { items_.reserve(n); }

  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  T& front() { return items_.front(); }
  const T& front() const { return items_.front(); }
  T& back() { return items_.back(); }
  const T& back() const { return items_.back(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  std::vector<T>& Items() { return items_; }
  const std::vector<T>& Items() const { return items_; }

  // Equality compares the items only; nil and empty lists are equal, as they read back so.
  friend bool operator==(const List& a, const List& b) { return a.items_ == b.items_; }

private:
  std::vector<T> items_;
  bool made_ = false;
};

} // namespace platform

// A sequence computed while it is enumerated: nothing runs until the first element is asked for, each
// element is produced on demand, and every new enumeration starts from the beginning again (the
// factory builds a fresh generator for each). Usable in range-for.
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "foundation/extensions/Generator.h"

namespace tarvolin::foundation {

template <typename T>
class LazySequence {
 public:
  using Factory = std::function<Generator<T>()>;
  explicit LazySequence(Factory factory) : factory_(std::move(factory)) {}

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    Iterator() = default;
    explicit Iterator(std::shared_ptr<Generator<T>> generator) : generator_(std::move(generator)) { Advance(); }
    T& operator*() const { return generator_->Current(); }
    T* operator->() const { return &generator_->Current(); }
    Iterator& operator++() {
      Advance();
      return *this;
    }
    void operator++(int) { Advance(); }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.generator_ == b.generator_; }

   private:
    void Advance() {
      if (generator_ && !generator_->Next()) generator_.reset();
    }
    std::shared_ptr<Generator<T>> generator_;
  };

  Iterator begin() const { return Iterator(std::make_shared<Generator<T>>(factory_())); }
  Iterator end() const { return Iterator(); }

  /// Enumerates the whole sequence into a vector.
  std::vector<T> ToVector() const {
    std::vector<T> values;
    for (auto& value : *this) values.push_back(value);
    return values;
  }

  /// The elements that `keep` accepts, lazily.
  template <typename Predicate>
  LazySequence Where(Predicate keep) const {
    auto self = *this;
    return LazySequence([self, keep]() -> Generator<T> {
      for (auto& value : self)
        if (keep(value)) co_yield value;
    });
  }

 private:
  Factory factory_;
};

}  // namespace tarvolin::foundation

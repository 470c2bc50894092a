// A list item that counts how often it is compared: how many comparisons a list makes for a change
// tells whether its work grows with the items or faster, without timing anything.
#pragma once

#include <cstddef>
#include <functional>

namespace tarvolin::testing {

struct CountedRow {
  int id = 0;
  static inline long comparisons = 0;
  bool operator==(const CountedRow& other) const {
    ++comparisons;
    return id == other.id;
  }
};

}  // namespace tarvolin::testing

template <>
struct std::hash<tarvolin::testing::CountedRow> {
  std::size_t operator()(const tarvolin::testing::CountedRow& row) const { return std::hash<int>{}(row.id); }
};

// HttpHeaders: the header lines of a request or an answer, kept in the order they were added, with
// names compared without regard to case. A name may occur more than once (Set-Cookie, Via), so the
// collection is a list, not a map. Names and values are checked where they enter: a line break or a
// NUL in either would let a caller smuggle extra header lines into a request.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvolin::platform::net {

class HttpHeaders {
 public:
  using Entry = std::pair<std::string, std::string>;

  /// Appends a header line; ArgumentException for an empty or malformed name or a value with a
  /// line break or NUL.
  void Add(std::string name, std::string value);
  /// Replaces every line of `name` by one line with `value`, in the place of the first one (at the
  /// end when there was none).
  void Set(std::string name, std::string value);
  /// Removes every line of `name`; true when there was one.
  bool Remove(std::string_view name);
  void Clear() { entries_.clear(); }

  bool Contains(std::string_view name) const;
  /// The value of the first line of `name`.
  std::optional<std::string> TryGetValue(std::string_view name) const;
  /// The values of every line of `name`, in order.
  std::vector<std::string> GetValues(std::string_view name) const;

  const std::vector<Entry>& Entries() const noexcept { return entries_; }
  std::size_t Count() const noexcept { return entries_.size(); }
  bool Empty() const noexcept { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  static bool NameEquals(std::string_view a, std::string_view b) noexcept;
  /// Appends without checks; for lines that come from a server and were parsed already.
  void AddUnchecked(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace tarvolin::platform::net

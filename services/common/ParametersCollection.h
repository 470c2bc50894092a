// ParametersCollection: name and value pairs of a promotion or banner request, sent as the query (GET)
// or as a text body (POST), in the order they were added, duplicates included.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tarvolin::services::common {

class ParametersCollection {
 public:
  using Pair = std::pair<std::string, std::string>;

  ParametersCollection() = default;
  /// One pair per entry of `dictionary`, in its order.
  ParametersCollection(const std::map<std::string, std::string>& dictionary);  // NOLINT: implicit by design

  void Add(std::string key, std::string value) { collection_.emplace_back(std::move(key), std::move(value)); }
  std::size_t Count() const noexcept { return collection_.size(); }
  auto begin() const { return collection_.begin(); }
  auto end() const { return collection_.end(); }

  /// The pairs with a value as "k=v&k=v", values percent-encoded as URI data (RFC 3986: all but ASCII
  /// letters, digits and "-._~"); empty when no pair has a value.
  std::string ToQueryText() const;
  /// `text` percent-encoded as URI data.
  static std::string EscapeDataString(const std::string& text);

 private:
  std::vector<Pair> collection_;
};

}  // namespace tarvolin::services::common

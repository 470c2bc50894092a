/*
 * Keeps header lines in a flat list that is scanned from the front for each lookup, so the first
 * matching line wins and repeated names keep their order. Add and Set check the name, then the
 * value, before they touch the list, so a rejected line leaves it unchanged. Lookup, replacement
 * and removal share one comparison, which folds ASCII letters only.
 */
#include "platform/net/HttpHeaders.h"

#include <algorithm>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::net {

namespace {

// RFC 9110 token characters.
bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

void CheckName(const std::string& name) {
  // std::all_of is true for an empty range, so the empty name needs its own test.
  if (name.empty()) throw ArgumentException("A header name cannot be empty.", "name");
  if (!std::all_of(name.begin(), name.end(), IsTokenChar))
    throw ArgumentException("The header name '" + name + "' contains characters a header name cannot hold.", "name");
}

void CheckValue(const std::string& value) {
  // The explicit length 3 keeps the NUL in the search set; a view built from the literal alone
  // would stop before it.
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
    throw ArgumentException("A header value cannot contain a line break or a NUL character.", "value");
}

}  // namespace

bool HttpHeaders::NameEquals(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

void HttpHeaders::Add(std::string name, std::string value) {
  CheckName(name);
  CheckValue(value);
  entries_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::Set(std::string name, std::string value) {
  CheckName(name);
  CheckValue(value);
  auto first = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return NameEquals(e.first, name); });
  if (first == entries_.end()) {
    entries_.emplace_back(std::move(name), std::move(value));
    return;
  }
  first->second = std::move(value);
  auto index = first - entries_.begin();
  entries_.erase(std::remove_if(entries_.begin() + index + 1, entries_.end(),
                                [&](const Entry& e) { return NameEquals(e.first, name); }),
                 entries_.end());
}

bool HttpHeaders::Remove(std::string_view name) {
  auto before = entries_.size();
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return NameEquals(e.first, name); }),
                 entries_.end());
  return entries_.size() != before;
}

bool HttpHeaders::Contains(std::string_view name) const { return TryGetValue(name).has_value(); }

std::optional<std::string> HttpHeaders::TryGetValue(std::string_view name) const {
  for (const auto& [key, value] : entries_)
    if (NameEquals(key, name)) return value;
  return std::nullopt;
}

std::vector<std::string> HttpHeaders::GetValues(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : entries_)
    if (NameEquals(key, name)) values.push_back(value);
  return values;
}

}  // namespace tarvolin::platform::net

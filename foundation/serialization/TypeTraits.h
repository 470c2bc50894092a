// Compile-time recognition of the value shapes the serializers support.
#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace tarvolin::foundation::serialization {

// These traits match the exact type: a const or reference form falls to the primary template and
// answers false, so T must come in without qualifiers.
template <typename T>
struct IsOptional : std::false_type {};
template <typename U>
struct IsOptional<std::optional<U>> : std::true_type {};

template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename U>
struct IsSharedPtr<std::shared_ptr<U>> : std::true_type {};

template <typename T>
struct IsSequence : std::false_type {};
// Vectors of std::uint8_t and char16_t answer false because they have kinds of their own, Bytes
// and Chars.
template <typename U, typename A>
struct IsSequence<std::vector<U, A>>
    : std::bool_constant<!std::is_same_v<U, std::uint8_t> && !std::is_same_v<U, char16_t>> {};
template <typename U, typename A>
struct IsSequence<std::list<U, A>> : std::true_type {};
template <typename U, typename A>
struct IsSequence<std::deque<U, A>> : std::true_type {};

// The key must be exactly std::string; a map keyed by int, for example, does not match.
template <typename T>
struct IsStringMap : std::false_type {};
template <typename U, typename C, typename A>
struct IsStringMap<std::map<std::string, U, C, A>> : std::true_type {};
template <typename U, typename H, typename E, typename A>
struct IsStringMap<std::unordered_map<std::string, U, H, E, A>> : std::true_type {};

// bool and the character types are kept out, yet signed char and unsigned char pass, so
// std::int8_t and std::uint8_t count as numbers.
template <typename T>
inline constexpr bool IsPlainInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

}  // namespace tarvolin::foundation::serialization

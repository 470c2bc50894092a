// A user-interface language ("de-DE", "en", "zh-Hant-TW"; the invariant culture has the empty name).
// Cultures are shared immutable objects: code that caches work per culture compares the objects, so the
// current culture is the same object for as long as the environment names the same language.
//
// The current user-interface culture comes from the environment as gettext reads it: the first entry of
// LANGUAGE, else LC_ALL, LC_MESSAGES, LANG ("de_DE.UTF-8@euro" names "de-DE"; "C" and "POSIX" name the
// invariant culture). A process-wide default, once set, takes its place.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvolin::platform::appmodel {

class CultureInfo {
 public:
  /// A culture by BCP-47 style name (case is normalised: "de-de" is "de-DE"); ArgumentException for a
  /// name that is not a language tag. Each call makes a new object.
  static std::shared_ptr<const CultureInfo> Create(std::string_view name);
  static std::shared_ptr<const CultureInfo> Invariant();

  /// The process-wide default when set, else the culture named by the environment. Any thread.
  static std::shared_ptr<const CultureInfo> CurrentUICulture();
  /// The process-wide default user-interface culture, or null when none was set.
  static std::shared_ptr<const CultureInfo> DefaultThreadCurrentUICulture();
  static void SetDefaultThreadCurrentUICulture(std::shared_ptr<const CultureInfo> culture);

  /// The culture name of a POSIX locale text ("de_DE.UTF-8" -> "de-DE"; "" for C, POSIX or nonsense).
  static std::string NameFromLocale(std::string_view locale);

  const std::string& Name() const { return name_; }
  bool IsInvariant() const { return name_.empty(); }
  /// The culture one level up ("de-DE" -> "de" -> invariant); the invariant culture is its own parent.
  std::shared_ptr<const CultureInfo> Parent() const;

  explicit CultureInfo(std::string normalizedName) : name_(std::move(normalizedName)) {}

 private:
  std::string name_;
};

/// The normalised form of a language tag, or nullopt when `name` is not one ("" is the invariant tag).
std::optional<std::string> NormalizeCultureName(std::string_view name);

}  // namespace tarvolin::platform::appmodel

/*
 * Turns the names people and environments give for languages into one normalised form and hands
 * out culture objects for them. NormalizeCultureName is the gate: Create throws on what it
 * rejects, while NameFromLocale, after cutting a POSIX locale text down to its name, turns a
 * rejection into the empty name. CurrentUICulture works out the environment's name on each call,
 * then decides under cultureMutex between the process-wide default and the cached environment
 * object.
 */
#include "platform/appmodel/CultureInfo.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::appmodel {

namespace {

// Guards both pointers below; the cultures they point to are immutable and can be used after the
// lock is released.
std::mutex cultureMutex;
std::shared_ptr<const CultureInfo> defaultCulture;
std::shared_ptr<const CultureInfo> environmentCulture;

// ASCII only: culture names become folder names in the package, whatever the process locale is.
bool IsAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(unsigned char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }

bool AllOf(std::string_view text, bool (*predicate)(unsigned char)) {
  for (unsigned char c : text)
    if (!predicate(c)) return false;
  return true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string Getenv(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The language the environment asks for, as a culture name ("" when it names none).
std::string EnvironmentCultureName() {
  std::string language = Getenv("LANGUAGE");
  if (!language.empty()) {
    std::string_view first(language);
    // Only the first entry counts: "de_AT:de:en" gives "de-AT", and the later entries are not
    // tried. An entry that names no culture falls through to the locale variables.
    first = first.substr(0, first.find(':'));
    auto name = CultureInfo::NameFromLocale(first);
    if (!name.empty()) return name;
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string locale = Getenv(variable);
    // The first variable that is not empty decides, even when it names no culture: with LC_ALL=C
    // and LANG=de_DE the result is "".
    if (!locale.empty()) return CultureInfo::NameFromLocale(locale);
  }
  return {};
}

}  // namespace

std::optional<std::string> NormalizeCultureName(std::string_view name) {
  if (name.empty()) return std::string();
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dash = name.find('-', start);
    parts.push_back(
        name.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  const auto& language = parts.front();
  if (language.size() < 2 || language.size() > 3 || !AllOf(language, IsAlpha)) return std::nullopt;
  std::string out = Lower(language);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const auto& part = parts[i];
    // A doubled or trailing dash leaves an empty part, so "de-" and "de--DE" are refused here.
    if (part.empty() || part.size() > 8 || !AllOf(part, IsAlnum)) return std::nullopt;
    out += '-';
    // Length and letters alone choose the case of a part: "zh-hant-tw" becomes "zh-Hant-TW", while
    // a part with digits, or of another length, goes to lower case.
    if (part.size() == 2 && AllOf(part, IsAlpha))
      out += Upper(part);
    else if (part.size() == 4 && AllOf(part, IsAlpha))
      out += Upper(part.substr(0, 1)) + Lower(part.substr(1));
    else
      out += Lower(part);
  }
  return out;
}

std::shared_ptr<const CultureInfo> CultureInfo::Create(std::string_view name) {
  auto normalized = NormalizeCultureName(name);
  if (!normalized) throw ArgumentException("Culture is not supported: \"" + std::string(name) + "\"", "name");
  return std::make_shared<const CultureInfo>(std::move(*normalized));
}

std::shared_ptr<const CultureInfo> CultureInfo::Invariant() {
  static const auto invariant = std::make_shared<const CultureInfo>(std::string());
  return invariant;
}

std::string CultureInfo::NameFromLocale(std::string_view locale) {
  // The cut comes before the comparison so that "C.UTF-8" is also recognised as "C".
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale == "C" || locale == "POSIX") return {};
  std::string name(locale);
  for (auto& c : name)
    if (c == '_') c = '-';
  return NormalizeCultureName(name).value_or(std::string());
}

std::shared_ptr<const CultureInfo> CultureInfo::CurrentUICulture() {
  std::string name = EnvironmentCultureName();
  std::lock_guard lock(cultureMutex);
  // A default that was set hides the environment culture but leaves its cached object in place for
  // when the default is cleared with null.
  if (defaultCulture) return defaultCulture;
  // Keep handing out the same object while the environment names the same language.
  if (!environmentCulture || environmentCulture->Name() != name)
    environmentCulture = name.empty() ? Invariant() : std::make_shared<const CultureInfo>(name);
  return environmentCulture;
}

std::shared_ptr<const CultureInfo> CultureInfo::DefaultThreadCurrentUICulture() {
  std::lock_guard lock(cultureMutex);
  return defaultCulture;
}

void CultureInfo::SetDefaultThreadCurrentUICulture(std::shared_ptr<const CultureInfo> culture) {
  std::lock_guard lock(cultureMutex);
  defaultCulture = std::move(culture);
}

std::shared_ptr<const CultureInfo> CultureInfo::Parent() const {
  // Cutting at the last dash walks up one level at a time: "zh-Hant-TW", "zh-Hant", "zh", then the
  // invariant culture. Apart from the invariant one, each parent is a new object, so compare
  // parents by name.
  auto dash = name_.rfind('-');
  if (dash == std::string::npos) return Invariant();
  return std::make_shared<const CultureInfo>(name_.substr(0, dash));
}

}  // namespace tarvolin::platform::appmodel

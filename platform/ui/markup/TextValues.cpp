/*
 * Turns attribute text into typed values. The parsers are wrapped in converters keyed by C++ type
 * and entered in the type registry once per process, under a once flag. Trim, EqualsIgnoringCase
 * and ParseNumber are the base the other parsers build on, and text a parser rejects ends in Bad,
 * which throws FormatException quoting the text it was given.
 */
#include "platform/ui/markup/TextValues.h"
#include "platform/core/HexDigit.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/ui/Brush.h"
#include "platform/ui/EasingFunction.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/GridLength.h"
#include "platform/ui/Image.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/Page.h"
#include "platform/ui/Point.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/Thickness.h"
#include "platform/ui/Timeline.h"
#include "platform/ui/UiEnums.h"
#include "platform/ui/markup/XamlTypeRegistry.h"

namespace tarvolin::platform::ui::markup {

namespace {

// Being noreturn lets a parser end in this call without a return value. `what` completes the
// sentence: "yes" is not a boolean (True or False).
[[noreturn]] void Bad(std::string_view text, const char* what) {
  throw FormatException("\"" + std::string(text) + "\" is not " + what + ".");
}

// Runs of separators count as one, so "1,2", "1, 2" and "1,,2" all give the same two parts. No
// part is ever empty, and blank text gives an empty list, which callers reject by its size.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!current.empty()) parts.push_back(std::move(current));
      // A moved-from string has unspecified contents, so it must be cleared before the next part
      // is collected.
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

bool ParseBool(std::string_view text) {
  auto trimmed = Trim(text);
  if (EqualsIgnoringCase(trimmed, "true")) return true;
  if (EqualsIgnoringCase(trimmed, "false")) return false;
  Bad(text, "a boolean (True or False)");
}

int ParseInt(std::string_view text) {
  auto trimmed = Trim(text);
  int value = 0;
  auto begin = trimmed.data(), end = trimmed.data() + trimmed.size();
  // from_chars does not accept a leading plus sign, so it is stepped over first.
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // The whole text must be used up: "1.5" stops at the point and "12px" at the p, and both are
  // rejected. A value outside the range of int, such as "3000000000", arrives as an error code.
  if (ec != std::errc() || ptr != end || begin == end) Bad(text, "a whole number");
  return value;
}

Thickness ParseThickness(std::string_view text) {
  auto parts = SplitList(text);
  std::vector<double> n;
  // Each part is parsed before the parts are counted, so "1,a,3" is reported as a bad number and
  // "1,2,3" as a bad thickness.
  for (auto& part : parts) n.push_back(ParseNumber(part));
  if (n.size() == 1) return Thickness(n[0]);
  // Two numbers are used alternately: "4,8" becomes Thickness(4, 8, 4, 8).
  if (n.size() == 2) return Thickness(n[0], n[1], n[0], n[1]);
  if (n.size() == 4) return Thickness(n[0], n[1], n[2], n[3]);
  Bad(text, "a thickness (one, two or four numbers)");
}

GridLength ParseGridLength(std::string_view text) {
  auto trimmed = Trim(text);
  // Must come before the number case, because ParseNumber reads "Auto" as NaN and would turn it
  // into a pixel length.
  if (EqualsIgnoringCase(trimmed, "Auto")) return GridLength::Auto();
  if (!trimmed.empty() && trimmed.back() == '*') {
    auto factor = trimmed.substr(0, trimmed.size() - 1);
    // A bare "*" weighs 1, and "2.5*" weighs 2.5.
    return GridLength::Star(factor.empty() ? 1.0 : ParseNumber(factor));
  }
  return GridLength::Pixels(ParseNumber(trimmed));
}

Point ParsePoint(std::string_view text) {
  auto parts = SplitList(text);
  if (parts.size() != 2) Bad(text, "a point (two numbers)");
  return Point{ParseNumber(parts[0]), ParseNumber(parts[1])};
}

/// "[d.]hh:mm:ss[.fff]" or "hh:mm", as times in markup are written.
TimeSpan ParseTime(std::string_view text) {
  auto trimmed = Trim(text);
  std::vector<std::string> fields;
  std::string current;
  for (char c : trimmed) {
    if (c == ':') {
      fields.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // The last field has no colon after it and is added here, so there is always at least one. Text
  // without a colon therefore yields one field and fails the count check.
  fields.push_back(current);
  if (fields.size() < 2 || fields.size() > 3) Bad(text, "a time (hours:minutes:seconds)");
  double days = 0;
  auto hoursField = fields[0];
  // A point in the first field separates days from hours: "1.02:30:00" gives 1 day and 2 hours. A
  // point in the seconds field is left for ParseNumber to read as a fraction.
  if (auto dot = hoursField.find('.'); dot != std::string::npos) {
    days = ParseInt(hoursField.substr(0, dot));
    hoursField = hoursField.substr(dot + 1);
  }
  double hours = ParseInt(hoursField);
  double minutes = ParseInt(fields[1]);
  double seconds = fields.size() == 3 ? ParseNumber(fields[2]) : 0;
  if (hours < 0 || minutes < 0 || seconds < 0) Bad(text, "a time (hours:minutes:seconds)");
  // For "1.02:30:00" this is ((1 * 24 + 2) * 60 + 30) * 60 + 0 = 95400 seconds. Fields have no
  // upper limit and simply carry over, so "0:90" is 5400 seconds.
  double total = ((days * 24 + hours) * 60 + minutes) * 60 + seconds;
  // duration_cast cuts toward zero, dropping whatever is finer than one TimeSpan tick.
  return std::chrono::duration_cast<TimeSpan>(std::chrono::duration<double>(total));
}

// The colour is packed with alpha in the top byte, then red, green and blue. ParseColor unpacks it
// in that order.
struct NamedColor {
  const char* name;
  std::uint32_t argb;
};
// Searched from the top without regard to case, so a new colour needs just a new row. Two
// spellings may share a value, as Gray and Grey do.
constexpr NamedColor kNamedColors[] = {
    {"Transparent", 0x00FFFFFF}, {"Black", 0xFF000000},
    {"White", 0xFFFFFFFF},       {"Red", 0xFFFF0000},
    {"Green", 0xFF008000},       {"Lime", 0xFF00FF00},
    {"Blue", 0xFF0000FF},        {"Yellow", 0xFFFFFF00},
    {"Orange", 0xFFFFA500},      {"Gray", 0xFF808080},
    {"Grey", 0xFF808080},        {"DarkGray", 0xFFA9A9A9},
    {"LightGray", 0xFFD3D3D3},   {"DimGray", 0xFF696969},
    {"Silver", 0xFFC0C0C0},      {"Navy", 0xFF000080},
    {"Purple", 0xFF800080},      {"Teal", 0xFF008080},
    {"Maroon", 0xFF800000},      {"Olive", 0xFF808000},
    {"Cyan", 0xFF00FFFF},        {"Magenta", 0xFFFF00FF},
    {"Brown", 0xFFA52A2A},       {"Pink", 0xFFFFC0CB},
    {"Gold", 0xFFFFD700},        {"SkyBlue", 0xFF87CEEB},
    {"SteelBlue", 0xFF4682B4},   {"DodgerBlue", 0xFF1E90FF},
    {"WhiteSmoke", 0xFFF5F5F5},  {"Gainsboro", 0xFFDCDCDC},
    {"DarkBlue", 0xFF00008B},    {"DarkRed", 0xFF8B0000},
    {"DarkGreen", 0xFF006400},   {"CornflowerBlue", 0xFF6495ED},
};

// The typeid is the key a converter is found by, so it has to be the exact type, optional wrapper
// included. The lambdas capture nothing and can run long after this function has returned.
void RegisterStandardConverters() {
  RegisterTextConverter(typeid(double), [](const std::string& t) { return std::any(ParseNumber(t)); });
  RegisterTextConverter(typeid(float),
                        [](const std::string& t) { return std::any(static_cast<float>(ParseNumber(t))); });
  RegisterTextConverter(typeid(int), [](const std::string& t) { return std::any(ParseInt(t)); });
  // Read as a double and then cut toward zero, so "2.9" gives 2, whereas the int converter rejects
  // it.
  RegisterTextConverter(typeid(std::int64_t), [](const std::string& t) {
    return std::any(static_cast<std::int64_t>(ParseNumber(t)));
  });
  RegisterTextConverter(typeid(std::uint64_t), [](const std::string& t) {
    auto value = ParseNumber(t);
    // Tested before the cast, because converting a double such as -1 to an unsigned type is
    // undefined.
    if (value < 0) Bad(t, "a count");
    return std::any(static_cast<std::uint64_t>(value));
  });
  RegisterTextConverter(typeid(bool), [](const std::string& t) { return std::any(ParseBool(t)); });
  RegisterTextConverter(typeid(std::optional<bool>),
                        [](const std::string& t) { return std::any(std::optional<bool>(ParseBool(t))); });
  // "Auto" gives an optional that holds NaN, not an empty one, so code reading it has to test for
  // NaN as well.
  RegisterTextConverter(typeid(std::optional<double>),
                        [](const std::string& t) { return std::any(std::optional<double>(ParseNumber(t))); });
  RegisterTextConverter(typeid(Thickness), [](const std::string& t) { return std::any(ParseThickness(t)); });
  RegisterTextConverter(typeid(GridLength),
                        [](const std::string& t) { return std::any(ParseGridLength(t)); });
  RegisterTextConverter(typeid(Point), [](const std::string& t) { return std::any(ParsePoint(t)); });
  RegisterTextConverter(typeid(Color), [](const std::string& t) { return std::any(ParseColor(t)); });
  RegisterTextConverter(typeid(std::shared_ptr<Brush>), [](const std::string& t) {
    // The brush is stored as a pointer to DependencyObject although the key names Brush. any_cast
    // matches the stored type exactly, so a reader must ask for the DependencyObject pointer and
    // cast from there.
    return std::any(std::shared_ptr<DependencyObject>(std::make_shared<SolidColorBrush>(ParseColor(t))));
  });
  RegisterTextConverter(typeid(std::shared_ptr<Geometry>),
                        [](const std::string& t) { return std::any(std::make_shared<Geometry>(t)); });
  RegisterTextConverter(typeid(TimeSpan), [](const std::string& t) { return std::any(ParseTime(t)); });
  RegisterTextConverter(typeid(std::optional<TimeSpan>), [](const std::string& t) {
    // The empty optional stands for "Automatic". The word is tested first because ParseTime would
    // throw on it.
    if (EqualsIgnoringCase(Trim(t), "Automatic")) return std::any(std::optional<TimeSpan>());
    return std::any(std::optional<TimeSpan>(ParseTime(t)));
  });
  RegisterTextConverter(typeid(RepeatBehavior), [](const std::string& t) {
    auto trimmed = Trim(t);
    if (EqualsIgnoringCase(trimmed, "Forever")) return std::any(RepeatBehavior::ForeverBehavior());
    // The x is required: "3x" repeats three times and "1.5x" one and a half, while a bare "3"
    // falls through to the error.
    if (!trimmed.empty() && (trimmed.back() == 'x' || trimmed.back() == 'X')) {
      auto count = ParseNumber(trimmed.substr(0, trimmed.size() - 1));
      if (count < 0) Bad(t, "a repeat count");
      return std::any(RepeatBehavior::Times(count));
    }
    Bad(t, "a repeat behaviour (\"Forever\" or a count such as \"3x\")");
  });
  RegisterEnum<Visibility>({{"Visible", Visibility::Visible}, {"Collapsed", Visibility::Collapsed}});
  RegisterEnum<EasingMode>(
      {{"EaseOut", EasingMode::EaseOut}, {"EaseIn", EasingMode::EaseIn}, {"EaseInOut", EasingMode::EaseInOut}});
  RegisterEnum<HorizontalAlignment>({{"Left", HorizontalAlignment::Left},
                                     {"Center", HorizontalAlignment::Center},
                                     {"Right", HorizontalAlignment::Right},
                                     {"Stretch", HorizontalAlignment::Stretch}});
  RegisterEnum<VerticalAlignment>({{"Top", VerticalAlignment::Top},
                                   {"Center", VerticalAlignment::Center},
                                   {"Bottom", VerticalAlignment::Bottom},
                                   {"Stretch", VerticalAlignment::Stretch}});
  RegisterEnum<Orientation>({{"Vertical", Orientation::Vertical}, {"Horizontal", Orientation::Horizontal}});
  // Two names may map to one value: WrapWholeWords behaves exactly as Wrap.
  RegisterEnum<TextWrapping>({{"NoWrap", TextWrapping::NoWrap},
                              {"Wrap", TextWrapping::Wrap},
                              {"WrapWholeWords", TextWrapping::Wrap}});
  // Clip is accepted as another name for None.
  RegisterEnum<TextTrimming>({{"None", TextTrimming::None},
                              {"Clip", TextTrimming::None},
                              {"CharacterEllipsis", TextTrimming::CharacterEllipsis},
                              {"WordEllipsis", TextTrimming::WordEllipsis},
                              {"MiddleEllipsis", TextTrimming::MiddleEllipsis}});
  RegisterEnum<Stretch>({{"None", Stretch::None},
                         {"Fill", Stretch::Fill},
                         {"Uniform", Stretch::Uniform},
                         {"UniformToFill", Stretch::UniformToFill}});
  RegisterEnum<ListViewSelectionMode>({{"None", ListViewSelectionMode::None},
                                       {"Single", ListViewSelectionMode::Single},
                                       {"Multiple", ListViewSelectionMode::Multiple},
                                       {"Extended", ListViewSelectionMode::Extended}});
  RegisterEnum<ScrollBarVisibility>({{"Disabled", ScrollBarVisibility::Disabled},
                                     {"Auto", ScrollBarVisibility::Auto},
                                     {"Hidden", ScrollBarVisibility::Hidden},
                                     {"Visible", ScrollBarVisibility::Visible}});
  RegisterEnum<FillBehavior>({{"HoldEnd", FillBehavior::HoldEnd}, {"Stop", FillBehavior::Stop}});
  RegisterEnum<NavigationCacheMode>({{"Disabled", NavigationCacheMode::Disabled},
                                     {"Required", NavigationCacheMode::Required},
                                     {"Enabled", NavigationCacheMode::Enabled}});
}

}  // namespace

// Threads that arrive during the first call wait until registration is complete. If it throws, the
// flag stays unset and the next call tries again. Registration must not call back into this
// function, since it would wait on itself.
void EnsureStandardTextConverters() {
  static std::once_flag once;
  std::call_once(once, RegisterStandardConverters);
}

// Returns a copy, not a view, so callers that take pointers into the result must keep it in a
// variable while they use them. Blank text gives an empty string.
std::string Trim(std::string_view text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

// Folds only the letters A to Z and ignores the locale; all other bytes must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

double ParseNumber(std::string_view text) {
  auto trimmed = Trim(text);
  // These words are handled before the digits. NaN compares unequal to everything, itself
  // included, so callers must detect it with isnan and not with ==.
  if (EqualsIgnoringCase(trimmed, "Auto") || EqualsIgnoringCase(trimmed, "NaN"))
    return std::numeric_limits<double>::quiet_NaN();
  if (EqualsIgnoringCase(trimmed, "Infinity")) return std::numeric_limits<double>::infinity();
  if (EqualsIgnoringCase(trimmed, "-Infinity")) return -std::numeric_limits<double>::infinity();
  double value = 0;
  auto begin = trimmed.data(), end = trimmed.data() + trimmed.size();
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // Requires the whole text to be a number: "1,5" stops at the comma and is rejected, as is
  // "1e999", which does not fit a double.
  if (ec != std::errc() || ptr != end || begin == end) Bad(text, "a number");
  return value;
}

Color ParseColor(std::string_view text) {
  auto trimmed = Trim(text);
  if (!trimmed.empty() && trimmed[0] == '#') {
    std::vector<int> digits;
    for (std::size_t i = 1; i < trimmed.size(); ++i) {
      int d = HexDigitValue(trimmed[i]);
      if (d < 0) Bad(text, "a colour");
      digits.push_back(d);
    }
    // Joins two hex digits into a byte: A and 5 give 10 * 16 + 5 = 165.
    auto pair = [&](std::size_t i) { return static_cast<std::uint8_t>(digits[i] * 16 + digits[i + 1]); };
    // Multiplying by 17 repeats the digit, so F gives 255 and 8 gives 136, the same as "88".
    auto single = [&](std::size_t i) { return static_cast<std::uint8_t>(digits[i] * 17); };
    // The digit count selects the form and also keeps the indexes in range: pair(6) reads digit 7,
    // which exists only in the eight-digit form. Forms without alpha are opaque, so "#F80" is
    // (255, 255, 136, 0). A lone "#" or five digits reach the default.
    switch (digits.size()) {
      case 8:
        return Color::FromArgb(pair(0), pair(2), pair(4), pair(6));
      case 6:
        return Color::FromArgb(255, pair(0), pair(2), pair(4));
      case 4:
        return Color::FromArgb(single(0), single(1), single(2), single(3));
      case 3:
        return Color::FromArgb(255, single(0), single(1), single(2));
      default:
        Bad(text, "a colour");
    }
  }
  for (const auto& named : kNamedColors) {
    // Shifts and masks take the bytes apart: 0xFF4682B4 gives 255, 70, 130 and 180.
    if (EqualsIgnoringCase(named.name, trimmed))
      return Color::FromArgb(named.argb >> 24, (named.argb >> 16) & 0xFF, (named.argb >> 8) & 0xFF,
                             named.argb & 0xFF);
  }
  Bad(text, "a colour");
}

}  // namespace tarvolin::platform::ui::markup

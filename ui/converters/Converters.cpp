/*
 * Turns bound values into what markup needs to display: visibility, scroll mode, opacity,
 * orientation, text, brushes and item templates. Values arrive as std::any, which matches exact
 * types, so the shared helpers try a fixed list of types in turn and most converters are a thin
 * step on top of them. A value outside a helper's list throws InvalidCastException, except in the
 * emptiness test, the negation and the template selectors, which have a fallback result. The
 * registrations at the top make each class creatable from markup under its registered name.
 */
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/application/IApplicationInfo.h"
#include "foundation/extensions/ByteSize.h"
#include "foundation/injection/Factory.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/DataTemplate.h"
#include "platform/ui/IBindableVector.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/ScrollMode.h"
#include "platform/ui/UiEnums.h"
#include "platform/ui/markup/TextValues.h"
#include "platform/ui/markup/XamlReader.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/converters/BooleanConverters.h"
#include "ui/converters/EmptyConverters.h"
#include "ui/converters/OperationConverters.h"
#include "ui/converters/TextConverters.h"
#include "workflow/models/Directory.h"
#include "workflow/models/File.h"
#include "workflow/models/Operation.h"
#include "workflow/models/TimeSpanExt.h"

namespace tarvolin::ui {

using namespace platform::ui;
using platform::ui::markup::XamlRegistration;

namespace {
// clang-format off
const XamlRegistration<BooleanNegationConverter> booleanNegationConverterType("Tarvolin.Converters.BooleanNegationConverter", [](auto&) {});
const XamlRegistration<BooleanToVisibilityConverter> booleanToVisibilityConverterType("Tarvolin.Converters.BooleanToVisibilityConverter", [](auto&) {});
const XamlRegistration<BooleanToScrollModeConverter> booleanToScrollModeConverterType("Tarvolin.Converters.BooleanToScrollModeConverter", [](auto&) {});
const XamlRegistration<BooleanToOpacityConverter> booleanToOpacityConverterType("Tarvolin.Converters.BooleanToOpacityConverter", [](auto&) {});
const XamlRegistration<BooleanToOrientationConverter> booleanToOrientationConverterType("Tarvolin.Converters.BooleanToOrientationConverter", [](auto&) {});
const XamlRegistration<EmptyToBooleanConverter> emptyToBooleanConverterType("Tarvolin.Converters.EmptyToBooleanConverter", [](auto&) {});
const XamlRegistration<EmptyToVisibilityConverter> emptyToVisibilityConverterType("Tarvolin.Converters.EmptyToVisibilityConverter", [](auto&) {});
const XamlRegistration<EmptyConverter> emptyConverterType("Tarvolin.Converters.EmptyConverter", [](auto&) {});
const XamlRegistration<RatingValueToVisibilityConverter> ratingValueToVisibilityConverterType("Tarvolin.Converters.RatingValueToVisibilityConverter", [](auto&) {});
const XamlRegistration<SelectionModeToVisibilityConverter> selectionModeToVisibilityConverterType("Tarvolin.Converters.SelectionModeToVisibilityConverter", [](auto&) {});
const XamlRegistration<DoubleToPercentConverte> doubleToPercentConverteType("Tarvolin.Converters.DoubleToPercentConverte", [](auto&) {});
const XamlRegistration<StringToTimeConverter> stringToTimeConverterType("Tarvolin.Converters.StringToTimeConverter", [](auto&) {});
const XamlRegistration<UlongToSizeConverter> ulongToSizeConverterType("Tarvolin.Converters.UlongToSizeConverter", [](auto&) {});
const XamlRegistration<StringCaseConverter> stringCaseConverterType("Tarvolin.Converters.StringCaseConverter", [](auto&) {});
const XamlRegistration<StringToLowerCaseConverter> stringToLowerCaseConverterType("Tarvolin.Converters.StringToLowerCaseConverter", [](auto&) {});
const XamlRegistration<OperationTypeToBrushConverter> operationTypeToBrushConverterType("Tarvolin.Converters.OperationTypeToBrushConverter", [](auto&) {});
// The templates are plain fields and not dependency properties, so markup can set them only
// through the setters given here. The word template after the dot is required because t has a
// dependent type in a generic lambda.
const XamlRegistration<TypeOperationSelector> typeOperationSelectorType("Tarvolin.Converters.TypeOperationSelector", [](auto& t) {
  t.template Member<std::shared_ptr<DataTemplate>>("PackDataTemplate", [](TypeOperationSelector& s, std::shared_ptr<DataTemplate> v) { s.PackDataTemplate = v; })
   .template Member<std::shared_ptr<DataTemplate>>("UnpackDataTemplate", [](TypeOperationSelector& s, std::shared_ptr<DataTemplate> v) { s.UnpackDataTemplate = v; });
});
const XamlRegistration<FileTemplateSelector> fileTemplateSelectorType("Tarvolin.Converters.FileTemplateSelector", [](auto& t) {
  t.template Member<std::shared_ptr<DataTemplate>>("FileDataTemplate", [](FileTemplateSelector& s, std::shared_ptr<DataTemplate> v) { s.FileDataTemplate = v; })
   .template Member<std::shared_ptr<DataTemplate>>("DirectoryDataTemplate", [](FileTemplateSelector& s, std::shared_ptr<DataTemplate> v) { s.DirectoryDataTemplate = v; });
});
// clang-format on

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which bytes above 127 become where char is signed. The work is done byte by byte, so
  // in the default "C" locale only A to Z change and multi-byte UTF-8 letters stay as they are.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
std::string Upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Reads the listed number types or a text as a double. Other types, bool and unsigned int among
// them, throw, and so does an empty value, so callers that allow null must test for it first.
// 64-bit integers beyond 2^53 may lose their lowest digits.
double NumberOf(const std::any& value) {
  if (auto d = std::any_cast<double>(&value)) return *d;
  if (auto f = std::any_cast<float>(&value)) return *f;
  if (auto i = std::any_cast<int>(&value)) return *i;
  if (auto l = std::any_cast<std::int64_t>(&value)) return static_cast<double>(*l);
  if (auto u = std::any_cast<std::uint64_t>(&value)) return static_cast<double>(*u);
  if (auto s = std::any_cast<std::string>(&value)) return platform::ui::markup::ParseNumber(*s);
  throw platform::InvalidCastException("The value is not a number.");
}

// Pads to two digits: 7 gives "07" and 12 gives "12". It expects a value of zero or more, as the
// minus sign would end up after the added zero.
std::string Pad2(std::int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

// A parameter has to be held as std::string; a char pointer in the std::any is a different type
// and throws.
std::string Converter::ParameterText(const std::any& parameter) {
  if (!parameter.has_value()) return {};
  if (auto text = std::any_cast<std::string>(&parameter)) return *text;
  throw platform::InvalidCastException("The converter parameter is not text.");
}

// Accepts a plain bool or an optional one that has a value. An empty optional throws, as an
// undecided state has no side to fall on.
bool Converter::BoolOf(const std::any& value) {
  if (auto b = std::any_cast<bool>(&value)) return *b;
  if (auto b = std::any_cast<std::optional<bool>>(&value); b && b->has_value()) return **b;
  throw platform::InvalidCastException("The value is not a boolean.");
}

std::any BooleanNegationConverter::Convert(const std::any& value, std::type_index, const std::any&,
                                           const std::string&) {
  // Reads the value without BoolOf, so nothing throws here. An optional bool is not a plain bool
  // and therefore gives true, whatever it holds.
  if (auto b = std::any_cast<bool>(&value)) return !*b;
  return true;
}

std::any BooleanToVisibilityConverter::Convert(const std::any& value, std::type_index,
                                               const std::any& parameter, const std::string&) {
  // Comparing two bools with != acts as an exclusive or: true without "invert" stays true, true
  // with "invert" becomes false, and false with "invert" becomes true. The scroll mode and opacity
  // converters use the same expression.
  bool e = BoolOf(value) != IsInvert(parameter);
  return e ? Visibility::Visible : Visibility::Collapsed;
}

std::any BooleanToScrollModeConverter::Convert(const std::any& value, std::type_index,
                                               const std::any& parameter, const std::string&) {
  bool e = BoolOf(value) != IsInvert(parameter);
  return e ? ScrollMode::Enabled : ScrollMode::Disabled;
}

std::any BooleanToOpacityConverter::Convert(const std::any& value, std::type_index, const std::any& parameter,
                                            const std::string&) {
  bool e = BoolOf(value) != IsInvert(parameter);
  return e ? 1.0 : 0.5;
}

// Returns a reference to the one stored function, so assigning to it replaces the answer for every
// orientation converter. The function runs anew at each conversion that needs it, so the answer is
// not cached.
std::function<bool()>& BooleanToOrientationConverter::IsMobileDevice() {
  static std::function<bool()> isMobile = [] {
    auto& factory = foundation::Factory::CommonFactory();
    // The binding is tested first, so that without application information the device simply
    // counts as not mobile.
    if (!factory.IsBindingExist<foundation::application::IApplicationInfo>()) return false;
    return factory.GetInstance<foundation::application::IApplicationInfo>()->DeviceType() ==
           foundation::application::DeviceType::Mobile;
  };
  return isMobile;
}

std::any BooleanToOrientationConverter::Convert(const std::any& value, std::type_index,
                                                const std::any& parameter, const std::string&) {
  // The flag is flipped at most once. True without a parameter gives Horizontal on a phone and
  // Vertical elsewhere; true with "invert" gives Vertical on both, and the device is not asked.
  bool e = BoolOf(value);
  if (IsInvert(parameter))
    e = !e;
  else if (!IsMobileDevice()())
    e = !e;
  return e ? Orientation::Horizontal : Orientation::Vertical;
}

// Decides emptiness by exact type: null, zero, no elements, no characters or a default time. A
// type not listed counts as not empty, so a bool of false is not empty, and neither is a null
// pointer of an unlisted pointer type.
bool IsEmptyValue(const std::any& value) {
  if (!value.has_value()) return true;
  if (auto vector = std::any_cast<std::shared_ptr<IBindableVector>>(&value))
    return !*vector || (*vector)->Size() == 0;
  if (auto list = std::any_cast<std::vector<std::any>>(&value)) return list->empty();
  if (auto list = std::any_cast<std::vector<std::string>>(&value)) return list->empty();
  if (auto i = std::any_cast<int>(&value)) return *i == 0;
  if (auto l = std::any_cast<std::int64_t>(&value)) return *l == 0;
  if (auto u = std::any_cast<std::uint64_t>(&value)) return *u == 0;
  if (auto d = std::any_cast<double>(&value)) return *d == 0;
  if (auto s = std::any_cast<std::string>(&value)) return s->empty();
  if (auto t = std::any_cast<platform::DateTime>(&value)) return t->Value == platform::DateTime::TimePoint{};
  if (auto span = std::any_cast<std::chrono::nanoseconds>(&value)) return span->count() == 0;
  // Matches only a pointer stored as DependencyObject; one stored under a derived type falls
  // through to the result below.
  if (auto object = std::any_cast<std::shared_ptr<DependencyObject>>(&value)) return *object == nullptr;
  return false;
}

std::any EmptyToBooleanConverter::Convert(const std::any& value, std::type_index, const std::any& parameter,
                                          const std::string&) {
  // The ! applies to IsEmptyValue alone, before the comparison. So "abc" gives true, an empty text
  // gives false, and an empty text with "invert" gives true.
  return !IsEmptyValue(value) != IsInvert(parameter);
}

std::any EmptyToVisibilityConverter::Convert(const std::any& value, std::type_index,
                                             const std::any& parameter, const std::string&) {
  bool visible = !IsEmptyValue(value) != IsInvert(parameter);
  return visible ? Visibility::Visible : Visibility::Collapsed;
}

std::any RatingValueToVisibilityConverter::Convert(const std::any& value, std::type_index, const std::any&,
                                                   const std::string&) {
  // The cast drops the fraction, so 3.9 counts as 3 and is visible, while 0.9 counts as 0 and is
  // collapsed. A null rating throws in NumberOf.
  auto rating = static_cast<int>(NumberOf(value));
  return rating >= 1 && rating <= 3 ? Visibility::Visible : Visibility::Collapsed;
}

std::any SelectionModeToVisibilityConverter::Convert(const std::any& value, std::type_index, const std::any&,
                                                     const std::string&) {
  // Accepts the enumeration itself or its number, since a std::any holding an enumeration does not
  // match int. Zero collapses the element and any other number shows it.
  int mode = 0;
  if (auto m = std::any_cast<ListViewSelectionMode>(&value))
    mode = static_cast<int>(*m);
  else
    mode = static_cast<int>(NumberOf(value));
  return mode == 0 ? Visibility::Collapsed : Visibility::Visible;
}

// Text form of a value, empty for null. Booleans are written with a capital letter, so
// StringToLowerCaseConverter turns true into "true" by way of "True".
std::string TextOf(const std::any& value) {
  if (!value.has_value()) return {};
  if (auto s = std::any_cast<std::string>(&value)) return *s;
  if (auto b = std::any_cast<bool>(&value)) return *b ? "True" : "False";
  if (auto i = std::any_cast<int>(&value)) return std::to_string(*i);
  if (auto l = std::any_cast<std::int64_t>(&value)) return std::to_string(*l);
  if (auto u = std::any_cast<std::uint64_t>(&value)) return std::to_string(*u);
  if (auto d = std::any_cast<double>(&value)) {
    char buffer[64];
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3. The longest
    // result, with sign, point and exponent, is far shorter than the buffer.
    std::snprintf(buffer, sizeof buffer, "%.15g", *d);
    return buffer;
  }
  throw platform::InvalidCastException("The value has no text form.");
}

std::any DoubleToPercentConverte::Convert(const std::any& value, std::type_index, const std::any&,
                                          const std::string&) {
  if (!value.has_value()) return std::string();
  // The value is a fraction of one: 0.256 becomes 25.6 and shows as "26%", and 0.125 becomes 12.5
  // and shows as "13%".
  double percent = NumberOf(value) * 100.0;
  // The "0" format rounds half away from zero.
  return std::to_string(static_cast<long long>(std::llround(percent))) + "%";
}

std::any StringToTimeConverter::Convert(const std::any& value, std::type_index, const std::any&,
                                        const std::string&) {
  if (!value.has_value()) return std::string("00:00");
  auto seconds = NumberOf(value);
  // The conversion from double cuts off anything below a nanosecond. The count must fit in 64
  // bits, which covers about 292 years.
  auto span = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
  if (span >= std::chrono::hours(24)) {
    // A day or more shows its total hours rather than dropping the days.
    auto total = std::chrono::duration_cast<std::chrono::seconds>(span).count();
    // For 90061 seconds the parts are 90061 / 3600 = 25, 1501 % 60 = 1 and 90061 % 60 = 1, giving
    // "25:01:01". The total is positive on this path, as Pad2 expects.
    return std::to_string(total / 3600) + ":" + Pad2(total / 60 % 60) + ":" + Pad2(total % 60);
  }
  return workflow::TimeSpanExt::ToTimeString(span);
}

std::any UlongToSizeConverter::Convert(const std::any& value, std::type_index, const std::any&,
                                       const std::string&) {
  // Takes only an unsigned 64-bit value. Unlike the converters that use NumberOf, it throws for an
  // int, a text or null, so the bound property has to have exactly this type.
  std::uint64_t v = 0;
  if (auto u = std::any_cast<std::uint64_t>(&value))
    v = *u;
  else
    throw platform::InvalidCastException("The value is not a byte count.");
  return foundation::FormatByteSize(v);
}

std::any StringCaseConverter::Convert(const std::any& value, std::type_index, const std::any& parameter,
                                      const std::string&) {
  if (!value.has_value()) return std::string();
  auto text = TextOf(value);
  // The mode is compared exactly, case included; no mode or an unknown one returns the text
  // unchanged. A null value has returned before this point, so its parameter is not checked.
  auto mode = ParameterText(parameter);
  if (mode == "LowerCase") return Lower(text);
  if (mode == "UpperCase") return Upper(text);
  return text;
}

std::any StringToLowerCaseConverter::Convert(const std::any& value, std::type_index, const std::any&,
                                             const std::string&) {
  if (!value.has_value()) return std::string();
  return Lower(TextOf(value));
}

// The brushes are looked up once, at construction, and kept. A key that is absent at that moment
// leaves its field null for the life of the converter, so the application's resources have to be
// loaded before it is created.
OperationTypeToBrushConverter::OperationTypeToBrushConverter() {
  auto brush = [](const char* key) -> std::shared_ptr<SolidColorBrush> {
    auto found = platform::ui::markup::XamlResources::Application()->Find(key);
    if (!found) return nullptr;
    // The pointer form of any_cast gives null instead of throwing when the resource is held as
    // another type. A resource that is some other kind of object ends as null in the cast below.
    auto object = std::any_cast<std::shared_ptr<DependencyObject>>(found);
    return object ? std::dynamic_pointer_cast<SolidColorBrush>(*object) : nullptr;
  };
  green_ = brush("GreenMainAppBrush");
  orange_ = brush("OrangeMainAppBrush");
  gray_ = brush("GrayAppBrush");
}

std::any OperationTypeToBrushConverter::Convert(const std::any& value, std::type_index,
                                                const std::any& parameter, const std::string&) {
  // The brush is stored as a DependencyObject pointer, because readers of a std::any must name the
  // exact type held. A missing brush becomes an empty value rather than a null pointer wrapped in
  // one.
  auto held = [](const std::shared_ptr<SolidColorBrush>& brush) {
    return brush ? std::any(std::shared_ptr<DependencyObject>(brush)) : std::any();
  };
  // True gives gray whatever the parameter is, and the parameter is not read. For false the
  // parameter is compared in lower case, so "Pack" and "pack" both give orange.
  if (BoolOf(value)) return held(gray_);
  // Without a parameter the operation is taken for an unpack.
  return held(Lower(ParameterText(parameter)) == "pack" ? orange_ : green_);
}

std::shared_ptr<DataTemplate> TypeOperationSelector::SelectTemplateCore(const std::any& item) {
  // Every operation type other than Pack gets the unpack template. A null operation or an item of
  // another type gets a new blank template, so the caller receives an object and not null.
  if (auto operation = std::any_cast<std::shared_ptr<workflow::Operation>>(&item); operation && *operation)
    return (*operation)->Type() == workflow::OperationType::Pack ? PackDataTemplate : UnpackDataTemplate;
  return std::make_shared<DataTemplate>();
}

std::shared_ptr<DataTemplate> FileTemplateSelector::SelectTemplateCore(const std::any& item) {
  // An item held as IFile may really be a directory, which the dynamic cast finds out. A null file
  // fails the cast and goes on to the checks below.
  if (auto file = std::any_cast<std::shared_ptr<workflow::IFile>>(&item);
      file && std::dynamic_pointer_cast<workflow::Directory>(*file))
    return DirectoryDataTemplate;
  // A directory held under its own type does not match the IFile test above, since any_cast does
  // not convert between pointer types, so it needs its own check.
  if (auto folder = std::any_cast<std::shared_ptr<workflow::Directory>>(&item); folder && *folder)
    return DirectoryDataTemplate;
  // All remaining items end here, including null and unrelated types.
  return FileDataTemplate;
}

}  // namespace tarvolin::ui

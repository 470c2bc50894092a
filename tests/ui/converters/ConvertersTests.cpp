/*
 * Feeds boxed values to the value converters and template selectors of the UI layer and compares
 * the boxed results. Most converter cases are rows of value, parameter, expected predicate and
 * label that one runner pushes through Convert; checks that need a concrete target type,
 * ConvertBack or an exception call the converter directly. Predicates test the type held by the
 * std::any as well as its value. Two tests change state that outlives their converters, the
 * mobile-device hook and the application resources, and undo the change at their end so that later
 * tests start from the same ground.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/DateTime.h"
#include "platform/ui/Brush.h"
#include "platform/ui/DataTemplate.h"
#include "platform/ui/ObservableCollection.h"
#include "platform/ui/ScrollMode.h"
#include "platform/ui/UiEnums.h"
#include "platform/ui/markup/XamlReader.h"
#include "ui/converters/BooleanConverters.h"
#include "ui/converters/EmptyConverters.h"
#include "ui/converters/OperationConverters.h"
#include "ui/converters/TextConverters.h"
#include "workflow/models/Directory.h"
#include "workflow/models/File.h"
#include "workflow/models/Operation.h"

namespace tarvolin::ui {
namespace {

using namespace platform::ui;
using namespace std::chrono_literals;

// One case of a table. An empty std::any as the value plays the part of null, and as the parameter
// it means that none was given.
struct ConversionRow {
  std::any value;
  std::any parameter;
  // A predicate instead of an expected value, because std::any has no equality operator and its
  // contents can only be compared once the type is known.
  std::function<bool(const std::any&)> expect;
  // Printed when the row fails; without it the message would not tell which row of the table was
  // wrong.
  const char* label;
};

// Builds a predicate that holds its own copy of the expected value, so it can be stored in a row
// after this call returns. T must be the exact type the converter puts in the std::any: Is(1.0)
// rejects an int 1.
template <typename T>
std::function<bool(const std::any&)> Is(T expected) {
  return [expected](const std::any& result) {
    // The pointer form of any_cast gives null for another type or an empty std::any, so a mismatch
    // counts as a failed row instead of throwing.
    auto typed = std::any_cast<T>(&result);
    return typed && *typed == expected;
  };
}
// Fixes T to std::string. Is("x") would deduce const char*, and then both the type check and the
// comparison, by address, would be wrong.
std::function<bool(const std::any&)> Text(const char* expected) { return Is<std::string>(expected); }

// Uses EXPECT so that one wrong row does not hide the ones after it. An exception out of Convert
// does end the whole test, which is why the throwing case is checked outside the tables.
void RunTable(IValueConverter& converter, const std::vector<ConversionRow>& rows) {
  for (const auto& row : rows) {
    auto result = converter.Convert(row.value, typeid(std::any), row.parameter, "");
    EXPECT_TRUE(row.expect(result)) << row.label;
  }
}

const std::any kInvert = std::string("invert");

TEST(ConvertersTest, BooleanConvertersFollowTheirTables) {
  BooleanNegationConverter negation;
  // Whatever is not the boolean true negates to true, so null and text behave like false here.
  RunTable(negation, {{true, {}, Is(false), "true"},
                      {false, {}, Is(true), "false"},
                      {{}, {}, Is(true), "null"},
                      {std::string("x"), {}, Is(true), "text"}});
  EXPECT_EQ(std::any_cast<bool>(negation.ConvertBack(true, typeid(bool), {}, "")), false);

  BooleanToVisibilityConverter visibility;
  // The parameter is matched exactly: "Invert" with a capital is ignored and true stays Visible,
  // while "invert" turns it into Collapsed.
  RunTable(visibility, {{true, {}, Is(Visibility::Visible), "true"},
                        {false, {}, Is(Visibility::Collapsed), "false"},
                        {true, kInvert, Is(Visibility::Collapsed), "true inverted"},
                        {true, std::string("Invert"), Is(Visibility::Visible), "case counts"}});
  BooleanToScrollModeConverter scroll;
  RunTable(scroll, {{true, {}, Is(ScrollMode::Enabled), "true"},
                    {true, kInvert, Is(ScrollMode::Disabled), "inverted"}});
  BooleanToOpacityConverter opacity;
  RunTable(
      opacity,
      {{true, {}, Is(1.0), "true"}, {false, {}, Is(0.5), "false"}, {true, kInvert, Is(0.5), "inverted"}});
  // Unlike the negation converter, which takes text as not true, this one refuses a value that is
  // no boolean.
  EXPECT_THROW(visibility.Convert(std::string("yes"), typeid(Visibility), {}, ""), std::exception);

  BooleanToOrientationConverter orientation;
  // Keeps a copy of the hook, since the loop assigns through the reference that IsMobileDevice
  // returns. Without the restore below, later tests would go on seeing the last lambda, which
  // answers false.
  auto saved = BooleanToOrientationConverter::IsMobileDevice();
  for (bool mobile : {true, false}) {
    BooleanToOrientationConverter::IsMobileDevice() = [mobile] { return mobile; };
    // The device matters only for a plain true: Horizontal on mobile, Vertical otherwise.
    // Inverted, true gives Vertical on both.
    RunTable(orientation, {{true, {}, Is(mobile ? Orientation::Horizontal : Orientation::Vertical), "true"},
                           {true, kInvert, Is(Orientation::Vertical), "inverted"}});
  }
  BooleanToOrientationConverter::IsMobileDevice() = saved;
}

TEST(ConvertersTest, EmptinessDecidesBooleanAndVisibility) {
  auto emptyList = std::make_shared<ObservableCollection<std::any>>();
  auto fullList = std::make_shared<ObservableCollection<std::any>>();
  fullList->Append(std::any(1));
  // The flag says whether the value counts as empty. Zero numbers and durations, a default
  // DateTime and an empty std::any do; the boolean true does not. The lists are cast to
  // IBindableVector pointers before boxing because a std::any is matched by its exact type, not by
  // base class.
  std::vector<std::pair<std::any, bool>> values = {
      {std::string(), true},
      {std::string("a"), false},
      {std::any(std::static_pointer_cast<IBindableVector>(emptyList)), true},
      {std::any(std::static_pointer_cast<IBindableVector>(fullList)), false},
      {0, true},
      {7, false},
      {std::int64_t{0}, true},
      {0.0, true},
      {2.5, false},
      {std::chrono::nanoseconds(0), true},
      {std::chrono::nanoseconds(5s), false},
      {platform::DateTime{}, true},
      {platform::DateTime::UtcNow(), false},
      {std::any(), true},
      {true, false},
  };
  EmptyToBooleanConverter toBool;
  EmptyToVisibilityConverter toVisibility;
  int index = 0;
  for (const auto& [value, empty] : values) {
    // The values cannot be printed, so a failure is traced to its row by position: 4 is the int 0,
    // and 13 the empty std::any.
    SCOPED_TRACE(index++);
    EXPECT_EQ(std::any_cast<bool>(toBool.Convert(value, typeid(bool), {}, "")), !empty);
    EXPECT_EQ(std::any_cast<bool>(toBool.Convert(value, typeid(bool), kInvert, "")), empty);
    EXPECT_EQ(std::any_cast<Visibility>(toVisibility.Convert(value, typeid(Visibility), {}, "")),
              empty ? Visibility::Collapsed : Visibility::Visible);
  }
  RatingValueToVisibilityConverter rating;
  // Both edges of the visible range are probed: 1 and 3 show, while their neighbours 0 and 4 do
  // not.
  RunTable(rating, {{0, {}, Is(Visibility::Collapsed), "0"},
                    {1, {}, Is(Visibility::Visible), "1"},
                    {3, {}, Is(Visibility::Visible), "3"},
                    {4, {}, Is(Visibility::Collapsed), "4"}});
  SelectionModeToVisibilityConverter selection;
  RunTable(selection,
           {{0, {}, Is(Visibility::Collapsed), "None"}, {2, {}, Is(Visibility::Visible), "Multiple"}});
}

TEST(ConvertersTest, TextConvertersFormatSizesTimesPercentagesAndCase) {
  UlongToSizeConverter size;
  // Dividing by powers of 1000 with one decimal gives these texts: 1024 / 1000 = 1.024 becomes
  // "1.0 kB", and 5368709120 / 10^9 = 5.37 becomes "5.4 GB". Below 1000 the count stays whole, as
  // in "353 bytes".
  std::vector<ConversionRow> sizes;
  // The same decimal units as the recent list and the desktop's file chooser.
  for (auto [bytes, text] : std::vector<std::pair<std::uint64_t, const char*>>{{0, "0 bytes"},
                                                                               {353, "353 bytes"},
                                                                               {1024, "1.0 kB"},
                                                                               {1048576, "1.0 MB"},
                                                                               {300014996, "300.0 MB"},
                                                                               {5368709120, "5.4 GB"}})
    sizes.push_back({bytes, {}, Text(text), text});
  RunTable(size, sizes);

  StringToTimeConverter time;
  // Seconds may come as a double, an int or text. Minutes are padded only once there are hours,
  // and hours do not wrap into days: 90000 / 3600 = 25. Null has a form of its own, "00:00".
  RunTable(time, {{{}, {}, Text("00:00"), "null"},
                  {5.0, {}, Text("0:05"), "5"},
                  {std::string("65"), {}, Text("1:05"), "65 as text"},
                  {3600, {}, Text("1:00:00"), "3600"},
                  {90000.0, {}, Text("25:00:00"), "a day and an hour"}});

  DoubleToPercentConverte percent;
  // The fraction is scaled by 100 and rounded to a whole number, so 25.6 becomes "26%". Null gives
  // empty text and not "0%".
  RunTable(percent, {{0.256, {}, Text("26%"), "0.256"},
                     {1, {}, Text("100%"), "1"},
                     {{}, {}, Text(""), "null"},
                     {std::string("0.5"), {}, Text("50%"), "text"}});

  StringCaseConverter stringCase;
  // The parameter selects the case, and an unknown one leaves the text as it is. A number is
  // turned into text first.
  RunTable(stringCase, {{std::string("Zip"), std::string("LowerCase"), Text("zip"), "lower"},
                        {std::string("Zip"), std::string("UpperCase"), Text("ZIP"), "upper"},
                        {std::string("Zip"), std::string("other"), Text("Zip"), "other"},
                        {{}, {}, Text(""), "null"},
                        {12, {}, Text("12"), "number"}});
  StringToLowerCaseConverter lower;
  RunTable(lower, {{std::string("ABC"), {}, Text("abc"), "text"}, {{}, {}, Text(""), "null"}});
}

TEST(ConvertersTest, OperationsTakeTheirBrushAndTemplateByTypeAndState) {
  auto resources = platform::ui::markup::XamlResources::Application();
  // Boxed as a pointer to the base class, the same type that colorOf unboxes; a std::any holding a
  // SolidColorBrush pointer would make that any_cast throw.
  auto brush = [](Color c) {
    return std::any(std::shared_ptr<DependencyObject>(std::make_shared<SolidColorBrush>(c)));
  };
  // The three colours differ in their second argument, 0, 255 and 128, so the single number that
  // colorOf reads back identifies the brush.
  resources->Insert("GreenMainAppBrush", brush(Color::FromArgb(255, 0, 128, 0)));
  resources->Insert("OrangeMainAppBrush", brush(Color::FromArgb(255, 255, 165, 0)));
  resources->Insert("GrayAppBrush", brush(Color::FromArgb(255, 128, 128, 128)));
  OperationTypeToBrushConverter converter;
  auto colorOf = [&](bool deleted, std::any parameter) {
    auto result = converter.Convert(deleted, typeid(std::any), parameter, "");
    return std::dynamic_pointer_cast<SolidColorBrush>(
               std::any_cast<std::shared_ptr<DependencyObject>>(result))
        ->Color()
        .R;
  };
  // The deleted flag outranks the parameter: a deleted pack operation is gray, not orange.
  // Otherwise "pack" is matched without regard to case, and a missing parameter falls to green
  // like "unpack".
  EXPECT_EQ(colorOf(true, std::string("pack")), 128);   // gray
  EXPECT_EQ(colorOf(false, std::string("PACK")), 255);  // orange
  EXPECT_EQ(colorOf(false, std::string("unpack")), 0);  // green
  EXPECT_EQ(colorOf(false, {}), 0);
  for (const char* key : {"GreenMainAppBrush", "OrangeMainAppBrush", "GrayAppBrush"}) resources->Remove(key);

  TypeOperationSelector selector;
  // Separate template objects, so that comparing pointers tells which one was selected.
  selector.PackDataTemplate = std::make_shared<DataTemplate>();
  selector.UnpackDataTemplate = std::make_shared<DataTemplate>();
  auto pack = std::make_shared<workflow::Operation>();
  pack->SetType(workflow::OperationType::Pack);
  auto unpack = std::make_shared<workflow::Operation>();
  unpack->SetType(workflow::OperationType::Unpack);
  EXPECT_EQ(selector.SelectTemplate(std::any(pack), nullptr), selector.PackDataTemplate);
  EXPECT_EQ(selector.SelectTemplate(std::any(unpack), nullptr), selector.UnpackDataTemplate);
  // An item that is no operation gets a third template, neither null nor one of the two set above.
  auto other = selector.SelectTemplate(std::any(std::string("x")), nullptr);
  EXPECT_NE(other, nullptr);
  EXPECT_NE(other, selector.PackDataTemplate);
  EXPECT_NE(other, selector.UnpackDataTemplate);
}

TEST(FileTemplateSelectorTest, FoldersOfTheArchiveTreeGetTheirOwnTemplate) {
  FileTemplateSelector selector;
  selector.FileDataTemplate = std::make_shared<DataTemplate>();
  selector.DirectoryDataTemplate = std::make_shared<DataTemplate>();
  // Held through the interface on purpose: the std::any then contains an IFile pointer. A later
  // check boxes a Directory pointer instead, which is a different type to std::any and has to be
  // recognised as well.
  std::shared_ptr<workflow::IFile> folder = std::make_shared<workflow::Directory>();
  std::shared_ptr<workflow::IFile> file = std::make_shared<workflow::File>("a.txt", "/a.txt", 1);
  EXPECT_EQ(selector.SelectTemplate(std::any(folder), nullptr), selector.DirectoryDataTemplate);
  EXPECT_EQ(selector.SelectTemplate(std::any(std::make_shared<workflow::Directory>()), nullptr),
            selector.DirectoryDataTemplate);
  EXPECT_EQ(selector.SelectTemplate(std::any(file), nullptr), selector.FileDataTemplate);
  // Whatever is not a directory falls to the file template, even a plain string.
  EXPECT_EQ(selector.SelectTemplate(std::any(std::string("x")), nullptr), selector.FileDataTemplate);
  // A missing directory template is handed back as null; the selector does not fall back to the
  // file template.
  selector.DirectoryDataTemplate = nullptr;
  EXPECT_EQ(selector.SelectTemplate(std::any(folder), nullptr), nullptr);
}

}  // namespace
}  // namespace tarvolin::ui

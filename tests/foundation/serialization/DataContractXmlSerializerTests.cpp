/*
 * Checks the XML serializer from both sides: the exact text it writes for given objects, and the
 * objects or exceptions it produces from given text. The tests pass values through small helpers
 * that put a fresh memory stream between the serializer and a string. Known types belong to a
 * serializer instance, so a test that stores a derived or object-typed value registers its type
 * first, and a second instance without registrations shows the refusal. Literal documents cover
 * input that the serializer would not write itself, such as other prefixes, unknown members and
 * wrong namespaces.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "SerializationTestModels.h"
#include "foundation/serialization/DataContractXmlSerializer.h"
#include "platform/core/Exceptions.h"
#include "platform/io/MemoryStream.h"

using namespace serialization_test;
using namespace tarvolin::foundation::serialization;
using tarvolin::platform::DateTime;
using tarvolin::platform::SerializationException;
using tarvolin::platform::io::MemoryStream;

namespace {

// A navigation-entry-like record with object-typed members and an enumeration written by name.
enum class Page : std::int32_t { MainPage = 0, UnpackingPage = 2 };

// Has no equality operator, since std::any offers none to build on. Tests therefore compare its
// members one by one through any_cast.
struct Entry {
  bool IsUnknown = false;
  std::string PageType;
  std::any Parameter;
  std::any Source;
};

}  // namespace

namespace {
// Ties the enumerators to the text used in XML, so UnpackingPage is stored by that name and not as
// 2.
void DescribeContract(Contract<Page>& c) {
  c.Name("Page", "Tarvolin.Navigation")
      .Value(Page::MainPage, "MainPage")
      .Value(Page::UnpackingPage, "UnpackingPage");
}
// The contract name differs from the C++ name, so the element is NavigationEntry and a list of
// entries becomes ArrayOfNavigationEntry.
void DescribeContract(Contract<Entry>& c) {
  c.Name("NavigationEntry", "DeriziVazoviz.Core.ApplicationNavigation")
      .Field("IsUnknown", &Entry::IsUnknown)
      .Field("PageType", &Entry::PageType)
      .Field("Parameter", &Entry::Parameter)
      .Field("Source", &Entry::Source);
}

// Also checks on each use that Serialize leaves the caller's stream open. The check is an EXPECT,
// so the text is still returned to the test when it fails.
template <typename T>
std::string ToXml(DataContractXmlSerializer& serializer, const T& value) {
  MemoryStream stream;
  serializer.Serialize(stream, value);
  EXPECT_FALSE(stream.IsDisposed());
  return stream.ToString();
}

// Lets exceptions from Deserialize pass through, which the refusal tests need for their
// EXPECT_THROW.
template <typename T>
T FromXml(DataContractXmlSerializer& serializer, std::string_view text) {
  MemoryStream stream(text);
  return serializer.Deserialize<T>(stream);
}

// Uses one serializer both ways, so the types known when writing are also known when reading.
template <typename T>
T RoundTrip(DataContractXmlSerializer& serializer, const T& value) {
  return FromXml<T>(serializer, ToXml(serializer, value));
}

// Namespace declaration expected on the written root elements, even where no i: attribute follows.
constexpr const char* I = R"(xmlns:i="http://www.w3.org/2001/XMLSchema-instance")";

}  // namespace

TEST(DataContractXmlSerializerTests, WritesTheRootAndMembersUnderTheirContractNamesAndNamespace) {
  DataContractXmlSerializer serializer;
  Record record;
  record.SetName("a<b");
  record.SetType(Kind::Unpack);
  // Compared as whole text, so a change in member order, escaping or attribute order fails.
  // Kind.Unpack appears as the number 1, unlike Page in a later test, which appears by name.
  EXPECT_EQ(
      ToXml(serializer, record),
      std::string("<Record ") + I +
          R"( xmlns="http://schemas.datacontract.org/2004/07/Tarvolin.Tests"><IsDeleted>false</IsDeleted>)"
          R"(<Name>a&lt;b</Name><Type>1</Type></Record>)");
  // A list of strings takes the shared Arrays namespace, while a list of records takes the
  // namespace of the record's contract.
  EXPECT_EQ(ToXml(serializer, std::vector<std::string>{"x", "y"}),
            std::string("<ArrayOfstring ") + I +
                R"( xmlns="http://schemas.microsoft.com/2003/10/Serialization/Arrays"><string>x</string>)"
                R"(<string>y</string></ArrayOfstring>)");
  // An empty list still names its element type in the root, and the root closes itself.
  EXPECT_EQ(ToXml(serializer, std::vector<Record>{}),
            std::string("<ArrayOfRecord ") + I +
                R"( xmlns="http://schemas.datacontract.org/2004/07/Tarvolin.Tests"/>)");
}

TEST(DataContractXmlSerializerTests, RoundTripsEveryShape) {
  DataContractXmlSerializer serializer;
  // Figure will hold a Circle behind a base pointer, so Circle must be known for the copy to come
  // back as one.
  serializer.KnownTypes().push_back(TypeOf<Circle>());
  Everything original = SampleEverything();
  original.Text = "line\n\"quoted\" & <tag> caf\xc3\xa9";  // XML 1.0 cannot carry most control characters
  auto circle = std::make_shared<Circle>();
  circle->Radius = 3;
  original.Figure = circle;
  // The null pointer must keep its slot, so the copy has to hold two items with the null first.
  original.Figures = {nullptr, std::make_shared<Shape>()};
  Everything copy = RoundTrip(serializer, original);
  EXPECT_EQ(copy, original);
  // An ASSERT, because the next line dereferences the result of the same cast.
  ASSERT_NE(dynamic_cast<Circle*>(copy.Figure.get()), nullptr);
  EXPECT_EQ(dynamic_cast<Circle*>(copy.Figure.get())->Radius, 3);
  ASSERT_EQ(copy.Figures.size(), 2u);
  EXPECT_EQ(copy.Figures[0], nullptr);
  EXPECT_NE(copy.Figures[1], nullptr);
  EXPECT_EQ(RoundTrip(serializer, Everything{}), Everything{});
}

TEST(DataContractXmlSerializerTests, MarksKnownTypesAndMissingValuesWithInstanceAttributes) {
  DataContractXmlSerializer serializer;
  serializer.KnownTypes().push_back(TypeOf<Page>());
  serializer.KnownTypes().push_back(TypeOf<Record>());
  Entry entry;
  entry.PageType = "UnpackingPage";
  entry.Source = Page::UnpackingPage;
  std::string xml = ToXml(serializer, std::vector<Entry>{entry});
  // The empty Parameter becomes i:nil. Source is object-typed, so it carries i:type, and because
  // Page lives in another contract namespace than the entry, the element declares the prefix t for
  // it.
  EXPECT_EQ(
      xml,
      std::string("<ArrayOfNavigationEntry ") + I +
          R"( xmlns="http://schemas.datacontract.org/2004/07/DeriziVazoviz.Core.ApplicationNavigation">)"
          R"(<NavigationEntry><IsUnknown>false</IsUnknown><PageType>UnpackingPage</PageType>)"
          R"(<Parameter i:nil="true"/>)"
          R"(<Source xmlns:t="http://schemas.datacontract.org/2004/07/Tarvolin.Navigation" i:type="t:Page">)"
          R"(UnpackingPage</Source></NavigationEntry></ArrayOfNavigationEntry>)");
  auto entries = FromXml<std::vector<Entry>>(serializer, xml);
  ASSERT_EQ(entries.size(), 1u);
  // any_cast throws on a different held type, so this checks that a Page came back and not just
  // its text or number.
  EXPECT_EQ(std::any_cast<Page>(entries[0].Source), Page::UnpackingPage);
  EXPECT_FALSE(entries[0].Parameter.has_value());

  Record parameter;
  parameter.SetName("p");
  entry.Parameter = parameter;
  // No registration covers std::int32_t here, as only Page and Record were added. The value must
  // still return as the same type.
  entry.Source = std::int32_t{5};
  auto copy = RoundTrip(serializer, entry);
  EXPECT_EQ(std::any_cast<Record>(copy.Parameter).Name(), "p");
  EXPECT_EQ(std::any_cast<std::int32_t>(copy.Source), 5);

  // Has no known types. Reading fails on the stored t:Page, and writing fails on the Record now
  // held in Parameter; the integer in Source is not the cause, since it made the round trip above.
  DataContractXmlSerializer strict;
  EXPECT_THROW(FromXml<std::vector<Entry>>(strict, xml), SerializationException);
  EXPECT_THROW(ToXml(strict, entry), SerializationException);
}

TEST(DataContractXmlSerializerTests, ReadsDocumentsWrittenWithOtherPrefixesAndMemberOrder) {
  DataContractXmlSerializer serializer;
  serializer.KnownTypes().push_back(TypeOf<Square>());
  // The root is named after the declared Shape while x:type selects Square, whose prefix must be
  // resolved through the xmlns:a declaration. Side comes before Label, and the element Unknown has
  // to be skipped without losing the Label after it.
  auto figure = FromXml<std::shared_ptr<Shape>>(
      serializer,
      R"(<?xml version="1.0" encoding="utf-8"?>)"
      R"(<a:Shape xmlns:a="http://schemas.datacontract.org/2004/07/Tarvolin.Tests" xmlns:x="http://www.w3.org/2001/XMLSchema-instance")"
      R"( x:type="a:Square"><a:Side>4</a:Side><a:Unknown>1</a:Unknown><a:Label>s</a:Label></a:Shape>)");
  auto* square = dynamic_cast<Square*>(figure.get());
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->Side, 4);
  EXPECT_EQ(square->Label, "s");
}

TEST(DataContractXmlSerializerTests, RefusesAnUnexpectedRootOrValuesThatDoNotFit) {
  DataContractXmlSerializer serializer;
  // Right namespace but wrong element name; the next check turns this round, with the right name
  // in a foreign namespace.
  EXPECT_THROW(FromXml<Record>(serializer,
                               R"(<Other xmlns="http://schemas.datacontract.org/2004/07/Tarvolin.Tests"/>)"),
               SerializationException);
  EXPECT_THROW(FromXml<Record>(serializer, R"(<Record xmlns="urn:elsewhere"/>)"), SerializationException);
  EXPECT_THROW(
      FromXml<Record>(
          serializer,
          R"(<Record xmlns="http://schemas.datacontract.org/2004/07/Tarvolin.Tests"><Type>x</Type></Record>)"),
      SerializationException);
  // 99999999999 is a well-formed number but lies above 2147483647, the largest std::int32_t.
  EXPECT_THROW(FromXml<std::int32_t>(
                   serializer,
                   R"(<int xmlns="http://schemas.microsoft.com/2003/10/Serialization/">99999999999</int>)"),
               SerializationException);
  // Square derives from Shape, but nothing was added to this serializer's known types, so naming
  // it in i:type is refused.
  EXPECT_THROW(FromXml<std::shared_ptr<Shape>>(
                   serializer, R"(<Shape xmlns="http://schemas.datacontract.org/2004/07/Tarvolin.Tests")"
                               R"( xmlns:i="http://www.w3.org/2001/XMLSchema-instance" i:type="Square"/>)"),
               SerializationException);
}

TEST(DataContractXmlSerializerTests, ACyclicGraphIsRefused) {
  DataContractXmlSerializer serializer;
  auto a = std::make_shared<Node>();
  // The smallest cycle, a node that points to itself.
  a->Next = a;
  EXPECT_THROW(ToXml(serializer, a), SerializationException);
  // Breaks the cycle, as the node would otherwise hold a reference to itself and not be freed.
  a->Next = nullptr;
}

TEST(DataContractXmlSerializerTests, WritesDatesAsIsoTextWithTheirKind) {
  using namespace std::chrono;
  DataContractXmlSerializer serializer;
  auto instant = sys_days{2021y / 3 / 4} + 5h + 6min + 7s + 890ms;
  const std::string root = R"(<dateTime xmlns:i="http://www.w3.org/2001/XMLSchema-instance" )"
                           R"(xmlns="http://schemas.microsoft.com/2003/10/Serialization/">)";
  // The 890 milliseconds appear as .89, without the trailing zero, and the Z marks the UTC kind.
  EXPECT_EQ(ToXml(serializer, DateTime::FromUtc(instant)), root + "2021-03-04T05:06:07.89Z</dateTime>");
  DateTime unspecified{instant, tarvolin::platform::DateTimeKind::Unspecified};
  // The same clock time with no suffix, which is how the Unspecified kind is kept across the round
  // trip below.
  EXPECT_EQ(ToXml(serializer, unspecified), root + "2021-03-04T05:06:07.89</dateTime>");
  EXPECT_EQ(RoundTrip(serializer, unspecified), unspecified);
  // An explicit offset reads as the Local kind. Taking the hour off 06:06:07.89 gives 05:06:07.89,
  // the original instant.
  auto withOffset = FromXml<DateTime>(serializer, root + "2021-03-04T06:06:07.89+01:00</dateTime>");
  EXPECT_EQ(withOffset.Kind, tarvolin::platform::DateTimeKind::Local);
  EXPECT_EQ(withOffset.ToUniversalTime(), instant);
  // February 2021 has 28 days, so the date is refused and not carried over into March.
  EXPECT_THROW(FromXml<DateTime>(serializer, root + "2021-02-30T00:00:00</dateTime>"),
               SerializationException);
}

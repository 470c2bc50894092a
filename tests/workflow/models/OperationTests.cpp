/*
 * Checks the record of one archive operation: its defaults, the size text, change notification and
 * its JSON form. The size setter is the one with logic, turning a whole byte count into a readable
 * text and leaving other texts alone. Loading from JSON goes through that same setter, so a text
 * it has already produced must pass through unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/serialization/JsonSerializer.h"
#include "platform/io/MemoryStream.h"
#include "workflow/models/Operation.h"

using namespace tarvolin::workflow;
using tarvolin::platform::PropertyChangedEventArgs;

TEST(OperationTests, ANewOperationIsAnEmptyPackRecord) {
  Operation operation;
  EXPECT_EQ(operation.Name(), "");
  EXPECT_EQ(operation.Path(), "");
  EXPECT_EQ(operation.FileToken(), "");
  EXPECT_EQ(operation.Date(), "");
  // The initial size is an empty text, which differs from "0 bytes", the result of passing an
  // empty text to the setter.
  EXPECT_EQ(operation.Size(), "");
  EXPECT_EQ(operation.Type(), OperationType::Pack);
  EXPECT_FALSE(operation.IsFileDeleted());
}

TEST(OperationTests, SizeTurnsByteCountsIntoDecimalUnitsAndKeepsOtherTexts) {
  struct Case {
    const char* given;
    const char* stored;
  };
  // Units step by 1000, not 1024: 1572864 / 1000000 = 1.57, shown as "1.6 MB". Spaces around the
  // number and one plus sign are accepted. 9223372036854775807 is the largest signed 64-bit value,
  // so the number one above it is kept as plain text.
  const Case cases[] = {
      {"1572864", "1.6 MB"},
      {"0", "0 bytes"},
      {"", "0 bytes"},
      {"353", "353 bytes"},
      {" 2097152 ", "2.1 MB"},
      {"+1048576", "1.0 MB"},
      {"300014996", "300.0 MB"},
      {"3407872", "3.4 MB"},
      {"10737418240", "10.7 GB"},
      {"9223372036854775807", "9.2 EB"},
      {"-5", "-5"},  // no size
      // Texts that are no whole 64-bit number stay as they are, so stored sizes survive a reload.
      {"3.25 MB", "3.25 MB"},
      {"abc", "abc"},
      {"12abc", "12abc"},
      {"1.5", "1.5"},
      {"+-5", "+-5"},
      {"9223372036854775808", "9223372036854775808"},
  };
  for (const auto& c : cases) {
    Operation operation;
    operation.SetSize(c.given);
    EXPECT_EQ(operation.Size(), c.stored) << "given \"" << c.given << "\"";
  }
}

TEST(OperationTests, OnlyIsFileDeletedNotifiesAndItAlwaysDoes) {
  Operation operation;
  std::vector<std::string> names;
  operation.PropertyChanged().Add(
      [&](const std::any&, const PropertyChangedEventArgs& args) { names.push_back(args.PropertyName); });
  operation.SetName("a.zip");
  operation.SetPath("/home/a.zip");
  operation.SetSize("1048576");
  operation.SetType(OperationType::Unpack);
  // The other setters change their values silently, so a listener cannot rely on events to follow
  // them.
  EXPECT_TRUE(names.empty());

  // The flag is already false, so this call changes nothing and must still raise the event, as
  // must the repeated true below.
  operation.SetIsFileDeleted(false);
  operation.SetIsFileDeleted(true);
  operation.SetIsFileDeleted(true);
  EXPECT_EQ(names, (std::vector<std::string>{"IsFileDeleted", "IsFileDeleted", "IsFileDeleted"}));
  EXPECT_TRUE(operation.IsFileDeleted());
}

namespace {

// Serializes into memory so that the exact text can be compared.
std::string ToJson(const std::vector<Operation>& list) {
  tarvolin::foundation::serialization::JsonSerializer serializer;
  tarvolin::platform::io::MemoryStream stream;
  serializer.Serialize(stream, list);
  return stream.ToString();
}

std::vector<Operation> FromJson(std::string_view text) {
  tarvolin::foundation::serialization::JsonSerializer serializer;
  tarvolin::platform::io::MemoryStream stream(text);
  return serializer.Deserialize<std::vector<Operation>>(stream);
}

}  // namespace

TEST(OperationTests, StoresItsSevenMembersInTheirOrderAndReadsThemBack) {
  Operation operation;
  operation.SetName("Tom & Jerry.zip");
  operation.SetPath("/home/user/Tom & Jerry.zip");
  operation.SetFileToken("{7c1e}");
  operation.SetType(OperationType::Unpack);
  operation.SetDate("12/12/2026 17:05");
  operation.SetSize("3407872");
  operation.SetIsFileDeleted(true);

  // The untouched second record pins how defaults are written, including a size that never went
  // through the setter.
  auto text = ToJson({operation, Operation{}});
  // The expected text fixes the format: members in alphabetical order, slashes escaped as \/, the
  // ampersand left as it is, and the type written as a number.
  EXPECT_EQ(text,
            R"([{"Date":"12\/12\/2026 17:05","FileToken":"{7c1e}","IsFileDeleted":true,)"
            R"("Name":"Tom & Jerry.zip","Path":"\/home\/user\/Tom & Jerry.zip","Size":"3.4 MB","Type":1},)"
            R"({"Date":"","FileToken":"","IsFileDeleted":false,"Name":"","Path":"","Size":"","Type":0}])");

  auto copy = FromJson(text);
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[0].Name(), "Tom & Jerry.zip");
  EXPECT_EQ(copy[0].Path(), "/home/user/Tom & Jerry.zip");
  EXPECT_EQ(copy[0].FileToken(), "{7c1e}");
  EXPECT_EQ(copy[0].Type(), OperationType::Unpack);
  EXPECT_EQ(copy[0].Date(), "12/12/2026 17:05");
  // "3.4 MB" is no whole number, so the setter leaves it alone on loading. The original byte
  // count, 3407872, cannot be recovered from it.
  EXPECT_EQ(copy[0].Size(), "3.4 MB");
  EXPECT_TRUE(copy[0].IsFileDeleted());
  EXPECT_FALSE(copy[1].IsFileDeleted());
}

TEST(OperationTests, ASizeReadBackPassesThroughItsSetter) {
  struct Case {
    const char* member;  // the stored "Size" member as JSON
    const char* size;    // what Size() reads after loading
  };
  // An empty stored size does not survive a reload as such: it comes back as "0 bytes", and so
  // does a null.
  const Case cases[] = {
      {R"("3.25 MB")", "3.25 MB"},  // a stored size text stays as stored
      {R"("1572864")", "1.6 MB"},   // a byte count is converted on the way in
      {R"("")", "0 bytes"},
      {"null", "0 bytes"},  // an absent text counts as no bytes
  };
  for (const auto& c : cases) {
    // The other text members are null here, to show that a null loads as an empty text and does
    // not stop the rest of the record from being read.
    auto copy =
        FromJson(std::string(R"([{"Date":null,"FileToken":null,"IsFileDeleted":false,"Name":"a.zip",)") +
                 R"("Path":null,"Size":)" + c.member + R"(,"Type":0}])");
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].Size(), c.size) << c.member;
    EXPECT_EQ(copy[0].Name(), "a.zip");
    EXPECT_EQ(copy[0].Path(), "");
  }
}

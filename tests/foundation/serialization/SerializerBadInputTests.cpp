// Every deserializer is fed cut-off, bit-flipped and random bytes: each attempt must either read a
// value or fail with one of the application's own errors; never crash, hang or leak another kind
// of exception (which would escape the storage layer's fallback to the default value).
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "BinaryTestModels.h"
#include "SerializationTestModels.h"
#include "foundation/serialization/BinarySerializer.h"
#include "foundation/serialization/DataContractXmlSerializer.h"
#include "foundation/serialization/JsonSerializer.h"
#include "platform/core/Exceptions.h"
#include "platform/io/MemoryStream.h"

using namespace serialization_test;
using namespace tarvolin::foundation::serialization;
using tarvolin::platform::io::MemoryStream;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Hides the value type and the serializer type behind two functions, so that one loop can treat
// JSON, XML and binary alike.
struct SerializerCase {
  const char* name;
  std::function<Bytes()> valid;            // a well-formed document to cut and damage
  std::function<void(const Bytes&)> read;  // deserializes the bytes
};

// T and S are named by the caller. The lambdas capture make and configure by value because they
// outlive this call. Each run builds a new serializer, so a failed attempt leaves no state behind
// for the next, and both directions use the same configuration.
template <typename T, typename S>
SerializerCase Case(
    const char* name, std::function<T()> make, std::function<void(S&)> configure = [](S&) {}) {
  return {name,
          [make, configure] {
            S serializer;
            configure(serializer);
            MemoryStream stream;
            serializer.Serialize(stream, make());
            return stream.ToArray();
          },
          [configure](const Bytes& bytes) {
            S serializer;
            configure(serializer);
            MemoryStream stream(bytes);
            // The value is dropped, as only the outcome counts. The template keyword is needed
            // because S is a dependent type.
            serializer.template Deserialize<T>(stream);
          }};
}

// Fills what SampleEverything leaves empty: a Circle behind Shape pointers, a null list item and a
// Record inside an any. Damage can then also hit the parts that tell which type to build.
Everything SampleWithFigures() {
  Everything e = SampleEverything();
  auto circle = std::make_shared<Circle>();
  circle->Radius = 1;
  e.Figure = circle;
  e.Figures = {circle, nullptr};
  Record r;
  r.SetName("param");
  e.Parameter = r;
  return e;
}

BinaryShapes SampleShapes() {
  BinaryShapes s;
  s.Text = "text";
  s.Texts = {"a", "b"};
  s.Lifetimes = {{"k", tarvolin::platform::DateTime{}}};
  s.MaybeNested = Record{};
  s.Figure = std::make_shared<Shape>();
  s.Figures = {s.Figure};
  return s;
}

std::vector<SerializerCase> Cases() {
  // The sample stores a Circle where a Shape is declared and a Record where the type is open, so
  // both serializers are told about these types. The generic parameter lets one lambda serve both.
  auto known = [](auto& s) {
    s.KnownTypes().push_back(TypeOf<Circle>());
    s.KnownTypes().push_back(TypeOf<Record>());
  };
  return {
      Case<Everything, JsonSerializer>("json", SampleWithFigures, known),
      Case<Everything, DataContractXmlSerializer>("xml", SampleWithFigures, known),
      Case<BinaryShapes, BinarySerializer>("binary", SampleShapes),
      Case<DescribedRecord, BinarySerializer>("binary record",
                                              [] {
                                                return DescribedRecord{"product", "1.0", "trace"};
                                              }),
      Case<std::vector<char16_t>, BinarySerializer>("binary chars",
                                                    [] {
                                                      // The last two elements are the halves of one
                                                      // surrogate pair, U+1F600, so a cut can fall within
                                                      // the bytes of a character.
                                                      return std::vector<char16_t>{u'a', 0xD83D, 0xDE00};
                                                    }),
  };
}

// Attempt returns a std::string, so comparing with this compares the characters, not the pointers.
constexpr const char* Read = "read";

// Runs one attempt: "" when it failed with the application's own error, Read when it read a value,
// else a description of the foreign failure.
std::string Attempt(const SerializerCase& c, const Bytes& bytes) {
  // The application's own errors are caught first and lead to the empty result; if they derive
  // from std::exception, a reversed order would report them as foreign.
  try {
    c.read(bytes);
    return Read;
  } catch (const tarvolin::platform::Exception&) {
  } catch (const std::exception& e) {
    return std::string("foreign exception: ") + e.what();
  } catch (...) {
    return "unknown exception";
  }
  return "";
}

}  // namespace

TEST(SerializerBadInputTests, EveryTruncationFailsCleanly) {
  for (const auto& c : Cases()) {
    Bytes valid = c.valid();
    // The undamaged document must be readable first, or the cuts below would fail for an unrelated
    // reason and prove nothing.
    ASSERT_EQ(Attempt(c, valid), Read) << c.name;
    // Lengths run from zero to one byte short of the whole, so the empty stream is tried too. A
    // cut that can still be read counts as a failure here.
    for (std::size_t length = 0; length < valid.size(); ++length) {
      Bytes cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length));
      auto problem = Attempt(c, cut);
      EXPECT_EQ(problem, "") << c.name << " cut to " << length << " bytes";
    }
  }
}

TEST(SerializerBadInputTests, FlippedBytesAreReadOrRefusedButNeverCrash) {
  for (const auto& c : Cases()) {
    Bytes valid = c.valid();
    for (std::size_t at = 0; at < valid.size(); ++at) {
      // Tries the extremes, the top bit alone, all but the top bit, and the lowest bit flipped.
      // For a valid byte of 0x01 the last value is 0x00, which merely repeats the first.
      for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x7F},
                                 std::uint8_t{0x80}, static_cast<std::uint8_t>(valid[at] ^ 0x01)}) {
        Bytes damaged = valid;
        damaged[at] = value;
        auto problem = Attempt(c, damaged);
        // Reading is allowed here, unlike after a cut, since a changed letter inside a text can
        // still leave a valid document.
        if (problem == Read) problem.clear();
        EXPECT_EQ(problem, "") << c.name << " with byte " << at << " set to " << int(value);
      }
    }
  }
}

TEST(SerializerBadInputTests, RandomGarbageNeverCrashes) {
  // The fixed seed makes a failing round repeatable. The sequence runs on across the cases, so
  // inserting a case changes the bytes that later ones get.
  std::mt19937 random(20261212);
  for (const auto& c : Cases()) {
    for (int round = 0; round < 300; ++round) {
      // Gives 0 to 63 bytes, the empty input included.
      Bytes garbage(random() % 64);
      for (auto& b : garbage) b = static_cast<std::uint8_t>(random());
      auto problem = Attempt(c, garbage);
      if (problem == Read) problem.clear();  // random bytes may happen to be a valid document
      EXPECT_EQ(problem, "") << c.name << " round " << round;
    }
  }
}

TEST(SerializerBadInputTests, HostileSizesAndNestingAreRefusedWithoutHugeAllocations) {
  // The nested inputs open levels without closing them, which would exhaust the stack of a parser
  // that recursed without a limit.
  const std::vector<std::pair<const char*, std::string>> jsonCases = {
      {"deep arrays", std::string(200000, '[')},
      {"deep objects",
       [] {
         std::string s;
         for (int i = 0; i < 50000; ++i) s += R"({"Next":)";
         return s;
       }()},
      {"huge number", "1e999999"},
      {"nul bytes", std::string("\0\0\0", 3)},
  };
  for (const auto& [name, text] : jsonCases) {
    JsonSerializer json;
    MemoryStream stream(text);
    EXPECT_THROW(json.Deserialize<std::shared_ptr<Node>>(stream), tarvolin::platform::Exception) << name;
  }
  std::string deepXml;
  // Each opened element is closed again below, so the refusal cannot come from a missing end tag.
  for (int i = 0; i < 50000; ++i) deepXml += "<Next>";
  deepXml = R"(<Node xmlns="http://schemas.datacontract.org/2004/07/Tarvolin.Tests">)" + deepXml;
  for (int i = 0; i < 50000; ++i) deepXml += "</Next>";
  deepXml += "</Node>";
  DataContractXmlSerializer xml;
  MemoryStream xmlStream(deepXml);
  EXPECT_THROW(xml.Deserialize<std::shared_ptr<Node>>(xmlStream), tarvolin::platform::SerializationException);

  // A list of two billion items claimed by eight bytes.
  BinarySerializer binary;
  // The last four bytes are 2147483647 in little-endian order and no items follow, so memory must
  // not be reserved on the strength of the count alone.
  MemoryStream listStream(
      Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_THROW(binary.Deserialize<BinaryShapes>(listStream), tarvolin::platform::Exception);
}

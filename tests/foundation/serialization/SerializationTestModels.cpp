/*
 * Builds one filled-in Everything for the serializer tests, with many integers at the ends of
 * their ranges and text that needs escaping or several bytes per character.
 */
#include "SerializationTestModels.h"

#include <chrono>

namespace serialization_test {

Everything SampleEverything() {
  using namespace std::chrono;
  Everything e;
  e.Flag = true;
  e.I8 = -128;
  e.U8 = 255;
  e.I16 = -32768;
  e.U16 = 65535;
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so it cannot simply be
  // negated.
  e.I32 = -2147483647 - 1;
  e.U32 = 4294967295u;
  e.I64 = INT64_MIN;
  e.U64 = UINT64_MAX;
  e.F = 1.5f;
  e.D = 0.1;
  e.C = u'\u00e9';
  e.Text = "line\n\"quoted\" a/b \\ \x01 caf\xc3\xa9 \xf0\x9f\x98\x80";
  e.Bytes = {0, 7, 255};
  e.Chars = {u'x', u'\u4e2d'};
  e.When = tarvolin::platform::DateTime::FromUtc(sys_days{2021y / 3 / 4} + 5h + 6min + 7s + 890ms);
  e.Id = tarvolin::platform::Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e");
  e.Type = Kind::Unpack;
  e.Maybe = 42;
  e.Texts = {"a", "", "c"};
  Record r;
  r.SetName("one");
  r.SetType(Kind::Unpack);
  e.Records = {r, Record{}};
  e.Lifetimes = {{"k1", e.When}, {"k2", tarvolin::platform::DateTime::FromUtc({})}};
  e.Nested.SetName("nested");
  e.Nested.SetIsDeleted(true);
  return e;
}

}  // namespace serialization_test

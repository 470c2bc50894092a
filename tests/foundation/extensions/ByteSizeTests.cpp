/*
 * Checks the text for byte counts from zero to the largest 64-bit value.
 */
#include <gtest/gtest.h>

#include "foundation/extensions/ByteSize.h"

using tarvolin::foundation::FormatByteSize;

// Units are steps of 1000, so 1,572,864 bytes are 1.57 MB and round to 1.6; steps of 1024 would
// give 1.5. Below 1000 the number has no decimal.
TEST(ByteSizeTests, SizesAreWrittenInDecimalUnitsWithOneDecimal) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {353, "353 bytes"},
      {999, "999 bytes"},
      {1000, "1.0 kB"},
      {1049, "1.0 kB"},
      {1050, "1.1 kB"},  // half a tenth rounds up
      {999'949, "999.9 kB"},
      {999'950, "1.0 MB"},  // never "1000.0 kB"
      {1'572'864, "1.6 MB"},
      {300'014'996, "300.0 MB"},
      {5'368'709'120, "5.4 GB"},
      {1'000'000'000'000, "1.0 TB"},
      {18'446'744'073'709'551'615ull, "18.4 EB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
}

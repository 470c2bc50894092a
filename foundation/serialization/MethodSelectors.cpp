/*
 * Stores byte and character arrays in the binary format as a signed 32-bit count followed by the
 * elements, and reads them back in that order.
 */
#include "foundation/serialization/MethodSelectors.h"

#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::serialization::methodselectors {

namespace {

// Up to 2147483647 elements fit the stored count; a larger array throws before anything is
// written. The std::int32_t result also selects the Write overload that ReadInt32 has to match.
std::int32_t CountOf(std::size_t size) {
  if (size > static_cast<std::size_t>(INT32_MAX)) throw platform::ArgumentOutOfRangeException("value");
  return static_cast<std::int32_t>(size);
}

}  // namespace

std::vector<std::uint8_t> ByteArrayMethodSelector::ReadValue(ObjectBinaryReader& reader) const {
  std::int32_t count = reader.ReadInt32();
  if (count < 0) throw platform::FormatException("A byte array has a negative length.");
  auto bytes = reader.ReadBytes(count);
  // Fewer bytes than the count promised means that the stream ended early, so a truncated array is
  // not returned as a whole one.
  if (bytes.size() != static_cast<std::size_t>(count)) throw platform::EndOfStreamException();
  return bytes;
}

void ByteArrayMethodSelector::WriteValue(ObjectBinaryWriter& writer,
                                         const std::vector<std::uint8_t>& value) const {
  writer.Write(CountOf(value.size()));
  writer.WriteBytes(value);
}

std::vector<char16_t> CharArrayMethodSelector::ReadValue(ObjectBinaryReader& reader) const {
  std::int32_t count = reader.ReadInt32();
  if (count < 0) throw platform::FormatException("A character array has a negative length.");
  return reader.ReadChars(count);
}

void CharArrayMethodSelector::WriteValue(ObjectBinaryWriter& writer,
                                         const std::vector<char16_t>& value) const {
  writer.Write(CountOf(value.size()));
  writer.WriteChars(value);
}

}  // namespace tarvolin::foundation::serialization::methodselectors

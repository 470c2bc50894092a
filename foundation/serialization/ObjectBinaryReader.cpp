/*
 * Turns bytes from a stream back into typed values. Primitive reads go through Take, which fills
 * the whole value or throws, while ReadBytes asks the stream itself because it may return fewer
 * bytes. Larger forms are built from smaller ones: ReadString takes a presence byte, then a bare
 * string, which is a 7-bit length, a byte run and a UTF-8 clean-up. Counts pass CheckCount before
 * memory is set aside for them. Reads must follow the order of the writes, since primitive values
 * carry no type tag.
 */
#include "foundation/serialization/ObjectBinaryReader.h"

#include <algorithm>
#include <bit>

#include "foundation/serialization/DateTimeForms.h"
#include "foundation/serialization/detail/BinaryObjects.h"
#include "foundation/serialization/detail/Utf.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::serialization {

using platform::EndOfStreamException;
using platform::FormatException;

ObjectBinaryReader::ObjectBinaryReader(platform::io::Stream& stream) : stream_(stream) {}

ObjectBinaryReader::~ObjectBinaryReader() = default;

// Loops because a stream may deliver fewer bytes than asked; only a return of 0 counts as the end.
// When the end comes midway, the bytes already taken stay consumed.
void ObjectBinaryReader::Take(void* bytes, std::size_t count) {
  if (disposed_) throw platform::ObjectDisposedException();
  auto* p = static_cast<std::uint8_t*>(bytes);
  while (count > 0) {
    std::size_t n = stream_.Read(p, count);
    if (n == 0) throw EndOfStreamException();
    p += n;
    count -= n;
  }
}

// CheckCount takes -1 as "unknown" and then sets no upper limit. The clamp to 0 covers a position
// past the end, whose negative difference would otherwise look like unknown.
std::int64_t ObjectBinaryReader::Remaining() const {
  if (disposed_ || !stream_.CanSeek()) return -1;
  return std::max<std::int64_t>(0, stream_.Length() - stream_.Position());
}

void ObjectBinaryReader::CheckCount(std::int64_t count, const char* what) const {
  if (count < 0) throw FormatException(std::string("The data holds a negative ") + what + ".");
  std::int64_t remaining = Remaining();
  if (remaining >= 0 && count > remaining)
    throw FormatException(std::string("The data holds a ") + what + " longer than the rest of the stream.");
}

bool ObjectBinaryReader::ReadBoolean() {
  std::uint8_t b = ReadByte();
  if (b > 1) throw FormatException("A boolean byte must be 0 or 1.");
  return b == 1;
}

std::uint8_t ObjectBinaryReader::ReadByte() {
  std::uint8_t b;
  Take(&b, 1);
  return b;
}

// Each expansion copies raw stream bytes into the value without swapping, so width and byte order
// must equal what the writer stored: 2C 01 00 00 reads as the int32 300 on a little-endian host.
#define TARVOLIN_READ_FIXED(Name, Type) \
  Type ObjectBinaryReader::Name() {     \
    Type value;                         \
    Take(&value, sizeof value);         \
    return value;                       \
  }
TARVOLIN_READ_FIXED(ReadSByte, std::int8_t)
TARVOLIN_READ_FIXED(ReadInt16, std::int16_t)
TARVOLIN_READ_FIXED(ReadUInt16, std::uint16_t)
TARVOLIN_READ_FIXED(ReadInt32, std::int32_t)
TARVOLIN_READ_FIXED(ReadUInt32, std::uint32_t)
TARVOLIN_READ_FIXED(ReadInt64, std::int64_t)
TARVOLIN_READ_FIXED(ReadUInt64, std::uint64_t)
TARVOLIN_READ_FIXED(ReadSingle, float)
TARVOLIN_READ_FIXED(ReadDouble, double)
#undef TARVOLIN_READ_FIXED

namespace {

// Decodes one UTF-8 sequence from the reader; an invalid lead or continuation byte gives U+FFFD
// (the bad byte is consumed; a following byte stays for the next character only when it is a lead).
char32_t ReadCodePoint(ObjectBinaryReader& reader) {
  std::uint8_t b0 = reader.ReadByte();
  if (b0 < 0x80) return b0;
  // Leads 0xC0 and 0xC1 are left out because they could only start overlong forms, and those above
  // 0xF4 because they would pass 0x10FFFF.
  int length = (b0 >= 0xC2 && b0 <= 0xDF)   ? 2
               : (b0 >= 0xE0 && b0 <= 0xEF) ? 3
               : (b0 >= 0xF0 && b0 <= 0xF4) ? 4
                                            : 0;
  if (length == 0) return 0xFFFD;
  // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and
  // 4. E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC.
  char32_t cp = b0 & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    std::uint8_t b = reader.ReadByte();
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
  }
  bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

}  // namespace

char16_t ObjectBinaryReader::ReadChar() {
  char32_t cp = ReadCodePoint(*this);
  if (cp >= 0x10000) throw FormatException("A single character cannot hold a surrogate pair.");
  return static_cast<char16_t>(cp);
}

std::vector<char16_t> ObjectBinaryReader::ReadChars(std::int32_t count) {
  // `count` is in UTF-16 units yet can be held against the bytes left, because a unit never takes
  // less than one byte: even a surrogate pair is 2 units from 4 bytes.
  CheckCount(count, "character count");
  std::vector<char16_t> chars;
  // The cap matters when the stream cannot tell its length and CheckCount lets a huge count pass;
  // beyond 65536 the vector grows only as characters arrive.
  chars.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), 65536));
  while (chars.size() < static_cast<std::size_t>(count)) {
    char32_t cp = ReadCodePoint(*this);
    if (cp >= 0x10000) {
      if (chars.size() + 2 > static_cast<std::size_t>(count))
        throw FormatException("A surrogate pair crosses the end of a character array.");
      // U+1F600 leaves 0xF600 here, which splits into 0xD83D and 0xDE00.
      cp -= 0x10000;
      chars.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      chars.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      chars.push_back(static_cast<char16_t>(cp));
    }
  }
  return chars;
}

std::vector<std::uint8_t> ObjectBinaryReader::ReadBytes(std::int32_t count) {
  if (disposed_) throw platform::ObjectDisposedException();
  CheckCount(count, "byte count");
  // Read in bounded steps so that a count from a non-seekable stream cannot force a huge allocation.
  std::vector<std::uint8_t> bytes;
  std::size_t wanted = static_cast<std::size_t>(count);
  while (bytes.size() < wanted) {
    std::size_t step = std::min<std::size_t>(wanted - bytes.size(), 1 << 20);
    std::size_t old = bytes.size();
    bytes.resize(old + step);
    std::size_t n = stream_.Read(bytes.data() + old, step);
    // Trims the part a short read left unfilled; the loop then asks for the rest. At the end of
    // the stream the caller gets a shorter vector and has to compare sizes itself.
    bytes.resize(old + n);
    if (n == 0) break;
  }
  return bytes;
}

std::int32_t ObjectBinaryReader::Read7BitEncodedInt() {
  std::uint32_t value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    std::uint8_t b = ReadByte();
    // Four bytes fill bits 0 to 27, so the fifth may add only bits 28 to 31; the limit also
    // rejects a continuation bit there. For a short case, AC 02 gives 0x2C + (2 << 7) = 300.
    if (shift == 28 && b > 0x0F) throw FormatException("A 7-bit encoded number is longer than five bytes.");
    value |= static_cast<std::uint32_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return static_cast<std::int32_t>(value);
  }
  throw FormatException("A 7-bit encoded number is longer than five bytes.");
}

std::string ObjectBinaryReader::ReadBareString() {
  std::int32_t length = Read7BitEncodedInt();
  CheckCount(length, "string length");
  auto bytes = ReadBytes(length);
  // ReadBytes does not throw on a short run, so a truncated string is caught here.
  if (bytes.size() != static_cast<std::size_t>(length)) throw EndOfStreamException();
  return detail::SanitizeUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> ObjectBinaryReader::ReadString() {
  if (!ReadBoolean()) return std::nullopt;
  return ReadBareString();
}

std::optional<std::string> ObjectBinaryReader::ReadUri() { return ReadString(); }

platform::DateTime ObjectBinaryReader::ReadDateTime() {
  std::int64_t ticks = ReadInt64();
  auto time = FromTicks(ticks);
  if (!time) throw FormatException("The stored ticks are not a representable date and time.");
  return *time;
}

std::shared_ptr<void> ObjectBinaryReader::ReadObject(const TypeDescriptor& declared, bool needReadType) {
  return detail::ReadObjectForm(*this, declared, needReadType);
}

void ObjectBinaryReader::Dispose() {
  if (disposed_) return;
  // Set before the stream is closed, so a second call returns at once even if closing throws.
  disposed_ = true;
  stream_.Dispose();
}

}  // namespace tarvolin::foundation::serialization

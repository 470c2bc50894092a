/*
 * Encodes typed values into a memory buffer and hands it to a stream in blocks. Every value ends
 * up in Put, which flushes once 64 KiB have gathered, so a stream error can surface from whichever
 * write crosses that mark. Composite forms are layered: a presence byte, then a 7-bit length with
 * text, or a payload that the object writes through this same writer.
 */
#include "foundation/serialization/ObjectBinaryWriter.h"

#include <bit>
#include <cstring>

#include "foundation/serialization/DateTimeForms.h"
#include "foundation/serialization/IBinarySerializable.h"
#include "foundation/serialization/TypeRegistry.h"
#include "foundation/serialization/detail/BinaryObjects.h"
#include "foundation/serialization/detail/Utf.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::serialization {

// Put copies each number's bytes straight from memory, so the host's order becomes the stored
// order: int32 300 goes out as 2C 01 00 00.
static_assert(std::endian::native == std::endian::little,
              "the binary format is written on little-endian hosts");

namespace {
constexpr std::size_t FlushThreshold = 64 * 1024;
}

ObjectBinaryWriter::ObjectBinaryWriter(platform::io::Stream& stream) : stream_(stream) {}

// Unlike Dispose, this does not close the stream, but it may still write to it, so the stream must
// outlive an undisposed writer.
ObjectBinaryWriter::~ObjectBinaryWriter() {
  // A writer dropped without Dispose still hands over what it buffered; errors cannot leave a destructor.
  if (!disposed_) {
    try {
      Flush();
    } catch (...) {
    }
  }
}

void ObjectBinaryWriter::ThrowIfDisposed() const {
  if (disposed_) throw platform::ObjectDisposedException();
}

void ObjectBinaryWriter::Put(const void* bytes, std::size_t count) {
  ThrowIfDisposed();
  auto* p = static_cast<const std::uint8_t*>(bytes);
  buffer_.insert(buffer_.end(), p, p + count);
  // Tested after the append, so a run is never split and the buffer can pass the threshold by most
  // of its last run.
  if (buffer_.size() >= FlushThreshold) Flush();
}

void ObjectBinaryWriter::Write(bool value) {
  std::uint8_t b = value ? 1 : 0;
  Put(&b, 1);
}
void ObjectBinaryWriter::Write(std::uint8_t value) { Put(&value, 1); }
void ObjectBinaryWriter::Write(std::int8_t value) { Put(&value, 1); }
void ObjectBinaryWriter::Write(std::int16_t value) { Put(&value, sizeof value); }
void ObjectBinaryWriter::Write(std::uint16_t value) { Put(&value, sizeof value); }
void ObjectBinaryWriter::Write(std::int32_t value) { Put(&value, sizeof value); }
void ObjectBinaryWriter::Write(std::uint32_t value) { Put(&value, sizeof value); }
void ObjectBinaryWriter::Write(std::int64_t value) { Put(&value, sizeof value); }
void ObjectBinaryWriter::Write(std::uint64_t value) { Put(&value, sizeof value); }
void ObjectBinaryWriter::Write(float value) { Put(&value, sizeof value); }
void ObjectBinaryWriter::Write(double value) { Put(&value, sizeof value); }

void ObjectBinaryWriter::Write(char16_t value) { WriteChars(std::span<const char16_t>(&value, 1)); }

void ObjectBinaryWriter::WriteChars(std::span<const char16_t> chars) {
  std::string utf8 = detail::Utf16ToUtf8(std::u16string_view(chars.data(), chars.size()));
  Put(utf8.data(), utf8.size());
}

void ObjectBinaryWriter::WriteBytes(std::span<const std::uint8_t> bytes) { Put(bytes.data(), bytes.size()); }

void ObjectBinaryWriter::Write7BitEncodedInt(std::int32_t value) {
  // Unsigned, so the shift brings in zeros and the loop also ends for negative values: -1 takes
  // five bytes, FF FF FF FF 0F.
  auto v = static_cast<std::uint32_t>(value);
  while (v >= 0x80) {
    // The cast picks the one-byte overload; the plain uint32 expression would store four bytes.
    // 300 gives AC, then 02.
    Write(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  Write(static_cast<std::uint8_t>(v));
}

void ObjectBinaryWriter::WriteBareString(std::string_view value) {
  // The length is stored as a signed 32-bit number, so a larger size would not survive the cast
  // below.
  if (value.size() > static_cast<std::size_t>(INT32_MAX))
    throw platform::ArgumentOutOfRangeException("value");
  Write7BitEncodedInt(static_cast<std::int32_t>(value.size()));
  Put(value.data(), value.size());
}

void ObjectBinaryWriter::Write(std::string_view value) {
  Write(true);
  WriteBareString(value);
}

void ObjectBinaryWriter::Write(const std::optional<std::string>& value) {
  if (!value) return Write(false);
  Write(std::string_view(*value));
}

void ObjectBinaryWriter::WriteUri(const std::optional<std::string>& uri) {
  Write(uri.has_value());
  if (uri) WriteBareString(*uri);
}

void ObjectBinaryWriter::Write(const platform::DateTime& time) { Write(ToTicks(time)); }

void ObjectBinaryWriter::Write(const IBinarySerializable* value, bool storeRealType) {
  Write(value != nullptr);
  if (!value) return;
  if (storeRealType) {
    // typeid of the dereferenced pointer gives the run-time class, so the stored name is that of
    // the actual object, not of the interface.
    const TypeDescriptor* type = TypeRegistry::Find(typeid(*value));
    if (!type)
      throw platform::SerializationException("Type '" + platform::TypeNameOf(typeid(*value)) +
                                             "' has no stored name; describe it before storing it.");
    Write(type->FullName() + ", " + detail::LibraryIdentity);
  }
  value->Write(*this);
}

void ObjectBinaryWriter::Flush() {
  ThrowIfDisposed();
  // With nothing buffered, the stream's own Flush is skipped too.
  if (buffer_.empty()) return;
  // The buffer is cleared only once the stream took it, so a failed write loses nothing silently.
  stream_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
  stream_.Flush();
}

void ObjectBinaryWriter::Dispose() {
  if (disposed_) return;
  try {
    // Has to run while disposed_ is still false, since Flush throws on a disposed writer.
    Flush();
  } catch (...) {
    // A failed flush still closes the stream and gives up the buffered bytes: neither a second
    // Dispose nor the destructor tries the write again.
    disposed_ = true;
    stream_.Dispose();
    throw;
  }
  disposed_ = true;
  stream_.Dispose();
}

}  // namespace tarvolin::foundation::serialization

// ObjectBinaryWriter: writes the compact binary format: little-endian fixed-width numbers, UTF-8
// characters, 7-bit-length strings, and the composite forms on top (nullable strings, URIs, dates as
// ticks, self-describing objects). Every string written through Write takes the nullable-string form
// (a presence byte first); only WriteUri writes the bare form. Writes are buffered; Flush or Dispose
// pushes them to the stream, and Dispose also closes the stream. One writer serves one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/serialization/Contract.h"
#include "platform/core/DateTime.h"
#include "platform/core/IDisposable.h"
#include "platform/io/Stream.h"

namespace tarvolin::foundation::serialization {

class IBinarySerializable;

class ObjectBinaryWriter : public platform::IDisposable {
 public:
  /// Writes UTF-8 text to `stream`, which the writer closes when it is disposed.
  explicit ObjectBinaryWriter(platform::io::Stream& stream);
  ~ObjectBinaryWriter() override;

  ObjectBinaryWriter(const ObjectBinaryWriter&) = delete;
  ObjectBinaryWriter& operator=(const ObjectBinaryWriter&) = delete;

  // Base forms.
  void Write(bool value);
  void Write(std::uint8_t value);
  void Write(std::int8_t value);
  void Write(std::int16_t value);
  void Write(std::uint16_t value);
  void Write(std::int32_t value);
  void Write(std::uint32_t value);
  void Write(std::int64_t value);
  void Write(std::uint64_t value);
  void Write(float value);
  void Write(double value);
  /// One UTF-16 code unit as UTF-8 (1 to 3 bytes); a lone surrogate is written as U+FFFD.
  void Write(char16_t value);
  /// A character run without a count.
  void WriteChars(std::span<const char16_t> chars);
  /// A byte run without a count.
  void WriteBytes(std::span<const std::uint8_t> bytes);
  void Write7BitEncodedInt(std::int32_t value);
  /// The 7-bit length and the UTF-8 bytes, without a presence byte.
  void WriteBareString(std::string_view value);

  // Composite forms.
  /// A present string: 01, then the bare string.
  void Write(std::string_view value);
  void Write(const std::string& value) { Write(std::string_view(value)); }
  void Write(const char* value) { Write(std::string_view(value)); }
  /// A string that may be missing: 00, or 01 and the bare string.
  void Write(const std::optional<std::string>& value);
  /// A URI that may be missing: 00, or 01 and its text as a bare string.
  void WriteUri(const std::optional<std::string>& uri);
  /// The value's ticks (100 ns since 0001-01-01 on its own clock) as a signed 64-bit number.
  void Write(const platform::DateTime& time);
  /// The object form: 00 for nullptr, else 01 (with `storeRealType`, the registered full name of the
  /// value's run-time class as a nullable string) and the value's own payload.
  void Write(const IBinarySerializable* value, bool storeRealType = false);

  /// Whatever the method selector of T writes.
  template <typename T>
  void WriteGeneric(const T& value);

  template <typename T>
  requires std::is_arithmetic_v<T>
  void Write(T) = delete;  // no silent conversions between the numeric forms

  void Flush();
  /// Flushes and closes the stream. Later writes raise ObjectDisposedException.
  void Dispose() override;

 private:
  void Put(const void* bytes, std::size_t count);
  void ThrowIfDisposed() const;

  platform::io::Stream& stream_;
  std::vector<std::uint8_t> buffer_;
  bool disposed_ = false;
};

}  // namespace tarvolin::foundation::serialization

#include "foundation/serialization/SerializationMethodSelector.h"

template <typename T>
void tarvolin::foundation::serialization::ObjectBinaryWriter::WriteGeneric(const T& value) {
  SerializationMethodSelector<T>::Instance().WriteValue(*this, value);
}

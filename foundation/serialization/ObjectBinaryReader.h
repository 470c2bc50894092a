// ObjectBinaryReader: reads what ObjectBinaryWriter writes. Data that ends inside a value raises
// EndOfStreamException; malformed data (a boolean byte other than 0 or 1, a 7-bit length of more than
// five bytes, a negative count, a length longer than what is left of a seekable stream, a type name
// outside the registry) raises FormatException or SerializationException before anything is
// allocated for it. Invalid UTF-8 in a string reads as U+FFFD. The reader reads no further than the
// values asked for; Dispose closes the stream. One reader serves one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/serialization/Contract.h"
#include "platform/core/DateTime.h"
#include "platform/core/IDisposable.h"
#include "platform/io/Stream.h"

namespace tarvolin::foundation::serialization {

class IBinarySerializable;

class ObjectBinaryReader : public platform::IDisposable {
 public:
  /// Reads UTF-8 text from `stream`, which the reader closes when it is disposed.
  explicit ObjectBinaryReader(platform::io::Stream& stream);
  ~ObjectBinaryReader() override;

  ObjectBinaryReader(const ObjectBinaryReader&) = delete;
  ObjectBinaryReader& operator=(const ObjectBinaryReader&) = delete;

  // Base forms.
  bool ReadBoolean();
  std::uint8_t ReadByte();
  std::int8_t ReadSByte();
  std::int16_t ReadInt16();
  std::uint16_t ReadUInt16();
  std::int32_t ReadInt32();
  std::uint32_t ReadUInt32();
  std::int64_t ReadInt64();
  std::uint64_t ReadUInt64();
  float ReadSingle();
  double ReadDouble();
  /// One UTF-8 encoded character that fits one UTF-16 code unit.
  char16_t ReadChar();
  /// `count` characters (not bytes).
  std::vector<char16_t> ReadChars(std::int32_t count);
  /// `count` bytes; fewer only at the end of the stream.
  std::vector<std::uint8_t> ReadBytes(std::int32_t count);
  std::int32_t Read7BitEncodedInt();
  std::string ReadBareString();

  // Composite forms.
  /// The string of a nullable-string form, or nullopt.
  std::optional<std::string> ReadString();
  /// nullopt after a presence byte 0; else the bare string, which may be a relative or absolute URI.
  std::optional<std::string> ReadUri();
  /// A value with the stored ticks and unspecified kind.
  platform::DateTime ReadDateTime();

  /// What the method selector of T reads.
  template <typename T>
  T ReadGeneric();

  /// The object form without a type name: nullptr after a presence byte 0, else a new T that read its
  /// payload.
  template <typename T>
  std::shared_ptr<T> Read(bool needReadType = false);

  /// Bytes left in a seekable stream; -1 when the stream cannot tell.
  std::int64_t Remaining() const;
  /// Raises FormatException when `count` bytes cannot be in the rest of the stream.
  void CheckCount(std::int64_t count, const char* what) const;

  void Dispose() override;

 private:
  void Take(void* bytes, std::size_t count);
  /// Reads the object form into a new object; `declared` is the descriptor of T.
  std::shared_ptr<void> ReadObject(const TypeDescriptor& declared, bool needReadType);

  platform::io::Stream& stream_;
  bool disposed_ = false;
};

}  // namespace tarvolin::foundation::serialization

#include "foundation/serialization/SerializationMethodSelector.h"

template <typename T>
T tarvolin::foundation::serialization::ObjectBinaryReader::ReadGeneric() {
  return SerializationMethodSelector<T>::Instance().ReadValue(*this);
}

template <typename T>
std::shared_ptr<T> tarvolin::foundation::serialization::ObjectBinaryReader::Read(bool needReadType) {
  const TypeDescriptor& declared = DescriptorOf<T>();
  auto object = ReadObject(declared, needReadType);
  return std::static_pointer_cast<T>(std::move(object));
}

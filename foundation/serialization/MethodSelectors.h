// The fifteen built-in method selectors the SelectorStore table holds. They are one family, kept in
// one file: each writes and reads its type in the base form, except the string (nullable string), the
// byte array (signed 32-bit count, then the bytes) and the char array (count of characters, then the
// UTF-8 run).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/serialization/ObjectBinaryReader.h"
#include "foundation/serialization/ObjectBinaryWriter.h"
#include "foundation/serialization/SerializationMethodSelector.h"

namespace tarvolin::foundation::serialization::methodselectors {

template <typename T, T (ObjectBinaryReader::*Reader)()>
class PrimitiveMethodSelector : public SerializationMethodSelector<T> {
 public:
  T ReadValue(ObjectBinaryReader& reader) const override { return (reader.*Reader)(); }
  void WriteValue(ObjectBinaryWriter& writer, const T& value) const override { writer.Write(value); }
};

class BooleanMethodSelector final : public PrimitiveMethodSelector<bool, &ObjectBinaryReader::ReadBoolean> {};
class ByteMethodSelector final : public PrimitiveMethodSelector<std::uint8_t, &ObjectBinaryReader::ReadByte> {
};
class CharMethodSelector final : public PrimitiveMethodSelector<char16_t, &ObjectBinaryReader::ReadChar> {};
class DoubleMethodSelector final : public PrimitiveMethodSelector<double, &ObjectBinaryReader::ReadDouble> {};
class FloatMethodSelector final : public PrimitiveMethodSelector<float, &ObjectBinaryReader::ReadSingle> {};
class Int64MethodSelector final
    : public PrimitiveMethodSelector<std::int64_t, &ObjectBinaryReader::ReadInt64> {};
class Int32MethodSelector final
    : public PrimitiveMethodSelector<std::int32_t, &ObjectBinaryReader::ReadInt32> {};
class SByteMethodSelector final
    : public PrimitiveMethodSelector<std::int8_t, &ObjectBinaryReader::ReadSByte> {};
class Int16MethodSelector final
    : public PrimitiveMethodSelector<std::int16_t, &ObjectBinaryReader::ReadInt16> {};
class UInt16MethodSelector final
    : public PrimitiveMethodSelector<std::uint16_t, &ObjectBinaryReader::ReadUInt16> {};
class UInt32MethodSelector final
    : public PrimitiveMethodSelector<std::uint32_t, &ObjectBinaryReader::ReadUInt32> {};
class UInt64MethodSelector final
    : public PrimitiveMethodSelector<std::uint64_t, &ObjectBinaryReader::ReadUInt64> {};

class ByteArrayMethodSelector final : public SerializationMethodSelector<std::vector<std::uint8_t>> {
 public:
  std::vector<std::uint8_t> ReadValue(ObjectBinaryReader& reader) const override;
  void WriteValue(ObjectBinaryWriter& writer, const std::vector<std::uint8_t>& value) const override;
};

class CharArrayMethodSelector final : public SerializationMethodSelector<std::vector<char16_t>> {
 public:
  std::vector<char16_t> ReadValue(ObjectBinaryReader& reader) const override;
  void WriteValue(ObjectBinaryWriter& writer, const std::vector<char16_t>& value) const override;
};

/// A std::string is always present: it is written as 01 and the bare string; a stored 00 reads as "".
class StringMethodSelector final : public SerializationMethodSelector<std::string> {
 public:
  std::string ReadValue(ObjectBinaryReader& reader) const override {
    return reader.ReadString().value_or("");
  }
  void WriteValue(ObjectBinaryWriter& writer, const std::string& value) const override {
    writer.Write(value);
  }
};

}  // namespace tarvolin::foundation::serialization::methodselectors

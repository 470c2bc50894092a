// Stored types for the binary-format tests: an error-record-like class that writes its own payload,
// the same record described by a contract instead, and a derived class for stored type names.
#pragma once

#include <optional>
#include <string>

#include "SerializationTestModels.h"
#include "foundation/serialization/Contract.h"
#include "foundation/serialization/IBinarySerializable.h"
#include "foundation/serialization/ObjectBinaryReader.h"
#include "foundation/serialization/ObjectBinaryWriter.h"

namespace serialization_test {

// Stores its three strings as a purely positional payload: this class writes no member names and
// no count, so only the order of calls in Write and Read ties a stored value to its member.
class HandWrittenRecord : public tarvolin::foundation::serialization::IBinarySerializable {
 public:
  std::optional<std::string> ProductName;
  std::optional<std::string> Version;
  std::optional<std::string> StackTrace;

  // The order here is the format. If ProductName and Version changed places in this method only,
  // Read would still succeed but hand each member the other's text.
  void Write(tarvolin::foundation::serialization::ObjectBinaryWriter& writer) const override {
    writer.Write(ProductName);
    writer.Write(Version);
    writer.Write(StackTrace);
  }
  // Assigns all three members whatever they held before, so an absent string clears an old value
  // to nullopt instead of leaving it in place.
  void Read(tarvolin::foundation::serialization::ObjectBinaryReader& reader) override {
    ProductName = reader.ReadString();
    Version = reader.ReadString();
    StackTrace = reader.ReadString();
  }
  friend bool operator==(const HandWrittenRecord& a, const HandWrittenRecord& b) {
    return a.ProductName == b.ProductName && a.Version == b.Version && a.StackTrace == b.StackTrace;
  }
};

// Inherits Write, Read and the comparison and adds no data, so a stored DerivedRecord can be told
// from its base only by the type name written with it.
class DerivedRecord : public HandWrittenRecord {};

// Gives a name but lists no fields, because the content comes from Write and Read.
inline void DescribeContract(tarvolin::foundation::serialization::Contract<HandWrittenRecord>& c) {
  c.Name("HandWrittenRecord", "Tarvolin.Tests");
}
inline void DescribeContract(tarvolin::foundation::serialization::Contract<DerivedRecord>& c) {
  c.Name("DerivedRecord", "Tarvolin.Tests").Base<HandWrittenRecord>();
}

// Holds the same members as HandWrittenRecord but shares no base class with it. The reader tests
// depend on that: a stored DescribedRecord must not be accepted where a HandWrittenRecord is asked
// for.
struct DescribedRecord {
  std::optional<std::string> ProductName;
  std::optional<std::string> Version;
  std::optional<std::string> StackTrace;
  friend bool operator==(const DescribedRecord&, const DescribedRecord&) = default;
};

// Stands in the namespace of DescribedRecord so that argument-dependent lookup finds it through
// the template argument of Contract.
inline void DescribeContract(tarvolin::foundation::serialization::Contract<DescribedRecord>& c) {
  c.Name("DescribedRecord", "Tarvolin.Tests")
      .Field("ProductName", &DescribedRecord::ProductName)
      .Field("Version", &DescribedRecord::Version)
      .Field("StackTrace", &DescribedRecord::StackTrace);
}

/// Every shape a described object can hold in the binary format (an object-typed member cannot).
struct BinaryShapes {
  bool Flag = false;
  std::int32_t Number = 0;
  std::string Text;
  tarvolin::platform::DateTime When;
  Kind Type = Kind::Pack;
  std::optional<std::int32_t> Maybe;
  std::vector<std::string> Texts;
  std::map<std::string, tarvolin::platform::DateTime> Lifetimes;
  Record Nested;
  // Can tell an absent record from a default one, which Nested cannot.
  std::optional<Record> MaybeNested;
  std::shared_ptr<Shape> Figure;
  std::vector<std::shared_ptr<Shape>> Figures;
};

// Repeats the member list of BinaryShapes by hand, so a member added to the struct needs its own
// Field line here to be described.
inline void DescribeContract(tarvolin::foundation::serialization::Contract<BinaryShapes>& c) {
  c.Name("BinaryShapes", "Tarvolin.Tests")
      .Field("Flag", &BinaryShapes::Flag)
      .Field("Number", &BinaryShapes::Number)
      .Field("Text", &BinaryShapes::Text)
      .Field("When", &BinaryShapes::When)
      .Field("Type", &BinaryShapes::Type)
      .Field("Maybe", &BinaryShapes::Maybe)
      .Field("Texts", &BinaryShapes::Texts)
      .Field("Lifetimes", &BinaryShapes::Lifetimes)
      .Field("Nested", &BinaryShapes::Nested)
      .Field("MaybeNested", &BinaryShapes::MaybeNested)
      .Field("Figure", &BinaryShapes::Figure)
      .Field("Figures", &BinaryShapes::Figures);
}

}  // namespace serialization_test

// Small stored types used by the serializer tests: a record shaped like a recent operation, a class
// hierarchy for type hints, a recursive node for cycles and depth, and a record of every shape.
#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/serialization/Contract.h"
#include "platform/core/DateTime.h"
#include "platform/core/Guid.h"

namespace serialization_test {

enum class Kind : std::int32_t { Pack = 0, Unpack = 1 };

// Keeps its fields private, so its contract goes through getters and setters, unlike the structs
// below, whose fields are bound directly. The defaulted equality compares all three fields, and
// the comparison in Everything depends on it.
class Record {
 public:
  const std::string& Name() const { return name_; }
  void SetName(std::string value) { name_ = std::move(value); }
  Kind Type() const { return type_; }
  void SetType(Kind value) { type_ = value; }
  bool IsDeleted() const { return isDeleted_; }
  void SetIsDeleted(bool value) { isDeleted_ = value; }
  friend bool operator==(const Record&, const Record&) = default;

 private:
  std::string name_;
  Kind type_ = Kind::Pack;
  bool isDeleted_ = false;
};

// The properties are listed in the order IsDeleted, Name, Type, which differs from the order of
// the fields in the class. Being inline, the function can be included by several test sources
// without clashing definitions.
inline void DescribeContract(tarvolin::foundation::serialization::Contract<Record>& c) {
  c.Name("Record", "Tarvolin.Tests")
      .Property("IsDeleted", &Record::IsDeleted, &Record::SetIsDeleted)
      .Property("Name", &Record::Name, &Record::SetName)
      .Property("Type", &Record::Type, &Record::SetType);
}

// The virtual destructor makes the type polymorphic, so the real type behind a Shape pointer can
// be found at run time and a Circle can be destroyed through one.
struct Shape {
  virtual ~Shape() = default;
  std::string Label;
};
struct Circle : Shape {
  double Radius = 0;
};
struct Square : Shape {
  std::int32_t Side = 0;
};
// Adds no field, so only its type tells it apart from a plain Shape.
struct Unlisted : Shape {};

// Names none of the derived types, so a serializer has to be told about them; the bad-input tests
// do so for Circle through KnownTypes.
inline void DescribeContract(tarvolin::foundation::serialization::Contract<Shape>& c) {
  c.Name("Shape", "Tarvolin.Tests").Field("Label", &Shape::Label);
}
// Only the field that Circle adds is listed here; Label belongs to the contract of the base.
inline void DescribeContract(tarvolin::foundation::serialization::Contract<Circle>& c) {
  c.Name("Circle", "Tarvolin.Tests").Base<Shape>().Field("Radius", &Circle::Radius);
}
inline void DescribeContract(tarvolin::foundation::serialization::Contract<Square>& c) {
  c.Name("Square", "Tarvolin.Tests").Base<Shape>().Field("Side", &Square::Side);
}
inline void DescribeContract(tarvolin::foundation::serialization::Contract<Unlisted>& c) {
  c.Name("Unlisted", "Tarvolin.Tests").Base<Shape>();
}

// A base that lists its derived type itself, so no serializer needs to be told about it.
struct Animal {
  virtual ~Animal() = default;
  std::string Name;
};
struct Dog : Animal {
  bool Barks = false;
};
// Declared ahead because the two contracts refer to each other: Animal names Dog as a known type
// before the contract of Dog is defined, and Dog names Animal as its base.
inline void DescribeContract(tarvolin::foundation::serialization::Contract<Dog>& c);
inline void DescribeContract(tarvolin::foundation::serialization::Contract<Animal>& c) {
  c.Name("Animal", "Tarvolin.Tests").Field("Name", &Animal::Name).KnownType<Dog>();
}
inline void DescribeContract(tarvolin::foundation::serialization::Contract<Dog>& c) {
  c.Name("Dog", "Tarvolin.Tests").Base<Animal>().Field("Barks", &Dog::Barks);
}

// A chain ends where Next is null, but Next may also lead back to an earlier node. Such a cycle
// keeps its nodes alive until a test breaks it, and destroying a long chain recurses once per
// node.
struct Node {
  std::string Name;
  std::shared_ptr<Node> Next;
};
inline void DescribeContract(tarvolin::foundation::serialization::Contract<Node>& c) {
  c.Name("Node", "Tarvolin.Tests").Field("Name", &Node::Name).Field("Next", &Node::Next);
}

struct Everything {
  bool Flag = false;
  std::int8_t I8 = 0;
  std::uint8_t U8 = 0;
  std::int16_t I16 = 0;
  std::uint16_t U16 = 0;
  std::int32_t I32 = 0;
  std::uint32_t U32 = 0;
  std::int64_t I64 = 0;
  std::uint64_t U64 = 0;
  float F = 0;
  double D = 0;
  char16_t C = u'a';
  std::string Text;
  std::vector<std::uint8_t> Bytes;
  std::vector<char16_t> Chars;
  tarvolin::platform::DateTime When;
  tarvolin::platform::Guid Id;
  Kind Type = Kind::Pack;
  // SampleEverything sets this one and leaves MaybeText empty, so one sample covers both a present
  // and a missing optional.
  std::optional<std::int32_t> Maybe;
  std::optional<std::string> MaybeText;
  std::vector<std::string> Texts;
  std::vector<Record> Records;
  std::map<std::string, tarvolin::platform::DateTime> Lifetimes;
  Record Nested;
  std::shared_ptr<Shape> Figure;
  std::vector<std::shared_ptr<Shape>> Figures;
  // Holds a value whose type is known only at run time, so the declared type gives a reader no
  // help in choosing what to build.
  std::any Parameter;
  // Figure, Figures and Parameter are left out: shared pointers would compare by address, and
  // std::any has no equality. A test that fills them must compare them itself. Floating-point
  // fields are compared exactly, so 0.1 has to come back as the very same value. A new field must
  // be added here by hand, or a loss in it would go unnoticed.
  bool operator==(const Everything& o) const {
    return Flag == o.Flag && I8 == o.I8 && U8 == o.U8 && I16 == o.I16 && U16 == o.U16 && I32 == o.I32 &&
           U32 == o.U32 && I64 == o.I64 && U64 == o.U64 && F == o.F && D == o.D && C == o.C &&
           Text == o.Text && Bytes == o.Bytes && Chars == o.Chars && When == o.When && Id == o.Id &&
           Type == o.Type && Maybe == o.Maybe && MaybeText == o.MaybeText && Texts == o.Texts &&
           Records == o.Records && Lifetimes == o.Lifetimes && Nested == o.Nested;
  }
};

// Lists each field by hand in the order of the struct, including the three that the comparison
// skips. Name and pointer must be kept in step, as nothing here checks that they belong together.
inline void DescribeContract(tarvolin::foundation::serialization::Contract<Everything>& c) {
  c.Name("Everything", "Tarvolin.Tests")
      .Field("Flag", &Everything::Flag)
      .Field("I8", &Everything::I8)
      .Field("U8", &Everything::U8)
      .Field("I16", &Everything::I16)
      .Field("U16", &Everything::U16)
      .Field("I32", &Everything::I32)
      .Field("U32", &Everything::U32)
      .Field("I64", &Everything::I64)
      .Field("U64", &Everything::U64)
      .Field("F", &Everything::F)
      .Field("D", &Everything::D)
      .Field("C", &Everything::C)
      .Field("Text", &Everything::Text)
      .Field("Bytes", &Everything::Bytes)
      .Field("Chars", &Everything::Chars)
      .Field("When", &Everything::When)
      .Field("Id", &Everything::Id)
      .Field("Type", &Everything::Type)
      .Field("Maybe", &Everything::Maybe)
      .Field("MaybeText", &Everything::MaybeText)
      .Field("Texts", &Everything::Texts)
      .Field("Records", &Everything::Records)
      .Field("Lifetimes", &Everything::Lifetimes)
      .Field("Nested", &Everything::Nested)
      .Field("Figure", &Everything::Figure)
      .Field("Figures", &Everything::Figures)
      .Field("Parameter", &Everything::Parameter);
}

/// A filled-in record of every shape (Figure, Figures and Parameter are left to each test).
Everything SampleEverything();

}  // namespace serialization_test

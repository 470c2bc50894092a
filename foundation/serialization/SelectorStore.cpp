/*
 * Maps a C++ type to the one shared object that reads and writes it. The first call to Selectors
 * builds the table through Make; later calls and Find only look into it. It is const from then on,
 * so lookups need no lock.
 */
#include "foundation/serialization/SelectorStore.h"

#include "foundation/serialization/MethodSelectors.h"

namespace tarvolin::foundation::serialization {

namespace ms = methodselectors;

namespace {

// Holds one static instance per S. The table stores plain pointers and owns nothing; each instance
// is complete before the table is, and so is destroyed after it.
template <typename S>
const detail::MethodSelectorBase* Make() {
  static const S selector;
  return &selector;
}

}  // namespace

const std::unordered_map<std::type_index, const detail::MethodSelectorBase*>& SelectorStore::Selectors() {
  // Each key must be the T of its selector, because WriteErased and ReadErased cast untyped
  // pointers to that T.
  static const std::unordered_map<std::type_index, const detail::MethodSelectorBase*> table{
      {typeid(bool), Make<ms::BooleanMethodSelector>()},
      {typeid(std::uint8_t), Make<ms::ByteMethodSelector>()},
      {typeid(std::vector<std::uint8_t>), Make<ms::ByteArrayMethodSelector>()},
      {typeid(char16_t), Make<ms::CharMethodSelector>()},
      {typeid(std::vector<char16_t>), Make<ms::CharArrayMethodSelector>()},
      {typeid(double), Make<ms::DoubleMethodSelector>()},
      {typeid(float), Make<ms::FloatMethodSelector>()},
      {typeid(std::int64_t), Make<ms::Int64MethodSelector>()},
      {typeid(std::int32_t), Make<ms::Int32MethodSelector>()},
      {typeid(std::int8_t), Make<ms::SByteMethodSelector>()},
      {typeid(std::int16_t), Make<ms::Int16MethodSelector>()},
      {typeid(std::string), Make<ms::StringMethodSelector>()},
      {typeid(std::uint16_t), Make<ms::UInt16MethodSelector>()},
      {typeid(std::uint32_t), Make<ms::UInt32MethodSelector>()},
      {typeid(std::uint64_t), Make<ms::UInt64MethodSelector>()},
  };
  return table;
}

const detail::MethodSelectorBase* SelectorStore::Find(std::type_index type) {
  const auto& table = Selectors();
  auto it = table.find(type);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace tarvolin::foundation::serialization

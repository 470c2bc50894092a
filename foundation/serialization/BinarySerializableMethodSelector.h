// BinarySerializableMethodSelector<T>: the selector of an IBinarySerializable or described class T (by
// value: a presence byte 00 reads as a default T) or of a shared_ptr to one (00 is nullptr). Writes the
// object form without a type name.
#pragma once

#include <memory>

#include "foundation/serialization/SelectorStore.h"
#include "foundation/serialization/SerializationMethodSelector.h"
#include "foundation/serialization/detail/BinaryObjects.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TypeName.h"

namespace tarvolin::foundation::serialization {

template <typename T>
class BinarySerializableMethodSelector final : public SerializationMethodSelector<T> {
 public:
  T ReadValue(ObjectBinaryReader& reader) const override {
    if constexpr (detail::IsBinaryObjectPointer<T>::value) {
      using U = typename T::element_type;
      return std::static_pointer_cast<U>(detail::ReadObjectForm(reader, DescriptorOf<U>(), false));
    } else {
      T value{};
      detail::ReadObjectFormInto(reader, DescriptorOf<T>(), &value);
      return value;
    }
  }

  void WriteValue(ObjectBinaryWriter& writer, const T& value) const override {
    if constexpr (detail::IsBinaryObjectPointer<T>::value)
      detail::WritePointerForm(writer, DescriptorOf<T>(), &value);
    else
      detail::WriteObjectForm(writer, DescriptorOf<T>(), &value);
  }
};

template <typename T>
const SerializationMethodSelector<T>& SerializationMethodSelector<T>::Instance() {
  // A throwing initializer leaves the static unset, so an unsupported T fails the same way each time.
  static const SerializationMethodSelector<T>& selector = []() -> const SerializationMethodSelector<T>& {
    if (const detail::MethodSelectorBase* entry = SelectorStore::Find(typeid(T)))
      return static_cast<const SerializationMethodSelector<T>&>(*entry);
    if constexpr (detail::BinaryObject<T> || detail::IsBinaryObjectPointer<T>::value)
      return *new BinarySerializableMethodSelector<T>();  // one per type, kept for the process
    else
      throw platform::NotSupportedException(detail::MustImplementMessage(platform::TypeNameOf<T>()));
  }();
  return selector;
}

}  // namespace tarvolin::foundation::serialization

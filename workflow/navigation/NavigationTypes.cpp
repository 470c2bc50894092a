/*
 * Maps navigation types to their stored names and back by scanning one fixed list of descriptors;
 * a type left out of that list gets an empty name and resolves to null.
 */
#include "workflow/navigation/NavigationTypes.h"

#include "foundation/serialization/Contract.h"
#include "workflow/navigation/FilesParameters.h"
#include "workflow/navigation/NavigationEntry.h"

namespace tarvolin::workflow {

using foundation::serialization::TypeDescriptor;
using foundation::serialization::TypeOf;

const std::vector<const TypeDescriptor*>& NavigationTypes::All() {
  // Built once, on the first call. A new page source or parameter type has to be added here before
  // stored history can name it.
  static const std::vector<const TypeDescriptor*> types{
      TypeOf<NavigationEntry>(), TypeOf<NavigationSource>(), TypeOf<NavigationParameters>(),
      TypeOf<FilesParameters>(), TypeOf<FileInfo>()};
  return types;
}

std::string NavigationTypes::NameOf(std::type_index type) {
  for (auto* descriptor : All())
    if (descriptor->Type == type) return descriptor->FullName();
  return {};
}

const TypeDescriptor* NavigationTypes::Resolve(const std::string& name) {
  for (auto* descriptor : All())
    if (descriptor->FullName() == name) return descriptor;
  return nullptr;
}

}  // namespace tarvolin::workflow

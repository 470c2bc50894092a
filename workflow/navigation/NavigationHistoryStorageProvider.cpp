/*
 * Saves the navigation stack through a storage provider and reads it back, with a list of type
 * names kept beside it. StoreHistory copies the entries, gathers the names of the types they use,
 * and writes the stack before the names. RestoreHistory reads the names first, since they set the
 * serializer's known types, then the stack, whose entries are checked one by one. One unresolved
 * name or unusable entry discards the whole history rather than leaving a gap in it.
 */
#include "workflow/navigation/NavigationHistoryStorageProvider.h"

#include <algorithm>
#include <string>
#include <typeindex>

#include "foundation/injection/Factory.h"
#include "foundation/serialization/DataContractXmlSerializer.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Frame.h"
#include "workflow/navigation/NavigationTypes.h"

namespace tarvolin::workflow {

using foundation::serialization::DataContractXmlSerializer;
using Stack = std::vector<std::shared_ptr<NavigationEntry>>;

NavigationHistoryStorageProvider::NavigationHistoryStorageProvider()
    : NavigationHistoryStorageProvider(
          foundation::Factory::CommonFactory().GetInstance<foundation::storage::IStorageProvider>()) {}

NavigationHistoryStorageProvider::NavigationHistoryStorageProvider(
    std::shared_ptr<foundation::storage::IStorageProvider> storageProvider)
    : storageProvider_(std::move(storageProvider)) {}

platform::async::Task<> NavigationHistoryStorageProvider::StoreHistory(Stack navigationStack) {
  auto serializer = std::make_shared<DataContractXmlSerializer>();
  std::vector<std::string> typeNames;
  auto addType = [&](std::type_index type) {
    // A type without a registered name throws here, before either write has begun, so this call
    // leaves the stored files as they were.
    auto name = NavigationTypes::NameOf(type);
    if (name.empty())
      throw platform::ArgumentException("The type " + platform::TypeNameOf(type) +
                                            " cannot be stored in the navigation history.",
                                        "navigationStack");
    // Names stay unique and in step with the serializer's known types: two entries, the first with
    // only a source and the second with FilesParameters as well, give three names.
    if (std::find(typeNames.begin(), typeNames.end(), name) != typeNames.end()) return;
    typeNames.push_back(name);
    serializer->KnownTypes().push_back(NavigationTypes::Resolve(name));
  };

  // The writer runs on the thread pool: it gets copies, so later navigations cannot change what it
  // reads; the page instances are never stored.
  Stack entries;
  for (const auto& entry : navigationStack) {
    if (!entry) continue;
    auto copy = std::make_shared<NavigationEntry>(*entry);
    copy->Content.reset();
    copy->OnSerializing();
    addType(typeid(NavigationEntry));
    if (copy->Source) addType(typeid(NavigationSource));
    // typeid on the dereferenced pointer gives the runtime type, since NavigationParameters has a
    // virtual destructor, so a derived parameter is listed under its own type.
    if (copy->Parameter) addType(typeid(*copy->Parameter));
    entries.push_back(std::move(copy));
  }

  auto writingStack = storageProvider_->WriteToFileAsync<Stack>(NavigationStackStorageKey, std::move(entries), serializer);
  co_await writingStack;
  auto writingTypes = storageProvider_->WriteToFileAsync<std::vector<std::string>>(
      KnownTypesStorageKey, std::move(typeNames), std::make_shared<DataContractXmlSerializer>());
  co_await writingTypes;
}

platform::async::Task<Stack> NavigationHistoryStorageProvider::RestoreHistory() {
  auto readingTypes = storageProvider_->ReadFromFileAsync<std::vector<std::string>>(
      KnownTypesStorageKey, std::make_shared<DataContractXmlSerializer>());
  auto typeNames = co_await readingTypes;
  // Storing an empty stack also leaves an empty list, and the stack file is then not read.
  if (typeNames.empty()) co_return Stack{};

  auto serializer = std::make_shared<DataContractXmlSerializer>();
  for (const auto& name : typeNames) {
    auto* type = NavigationTypes::Resolve(name);
    if (!type) co_return Stack{};
    serializer->KnownTypes().push_back(type);
  }

  auto readingStack = storageProvider_->ReadFromFileAsync<Stack>(NavigationStackStorageKey, serializer);
  auto entries = co_await readingStack;
  for (const auto& entry : entries) {
    if (!entry) co_return Stack{};
    // Must come before the source check below, because a source read as text becomes a value only
    // here.
    entry->OnDeserialized();
    // An unknown page is replayed by its type name, which must still name a page type.
    if (entry->IsUnknown && !platform::ui::Frame::IsPageTypeRegistered(entry->PageType)) co_return Stack{};
    if (!entry->IsUnknown && !entry->Source) co_return Stack{};
  }
  co_return entries;
}

}  // namespace tarvolin::workflow

// ApplicationDataContainer: a named settings container; its Values are the typed key -> value map
// the application keeps its small settings in (see ApplicationDataContainerSettings).
#pragma once

#include <memory>
#include <string>

#include "platform/storage/ApplicationDataContainerSettings.h"

namespace tarvolin::platform::storage {

class ApplicationDataContainer {
 public:
  ApplicationDataContainer(std::string name, std::shared_ptr<ApplicationDataContainerSettings> values)
      : name_(std::move(name)), values_(std::move(values)) {}

  const std::string& Name() const noexcept { return name_; }
  ApplicationDataContainerSettings& Values() const noexcept { return *values_; }

 private:
  std::string name_;
  std::shared_ptr<ApplicationDataContainerSettings> values_;
};

}  // namespace tarvolin::platform::storage

// What the files of the packing page's view model share and nothing else uses.
#pragma once

#include <exception>
#include <string>

#include "platform/archive/ArchiveFactory.h"

namespace tarvolin::workflow::packing {

/// Whether the engine can protect an archive of this format with a password.
inline bool CanEncrypt(const std::string& extension) {
  try {
    return platform::archive::ArchiveFactory::CreateWriteOptions(extension).Find<platform::archive::OptionEnum>(
               "encrypting") != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tarvolin::workflow::packing

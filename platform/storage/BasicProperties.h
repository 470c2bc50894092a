// BasicProperties: the size and dates of a storage item, read once when asked for.
#pragma once

#include <cstdint>

#include "platform/core/DateTime.h"

namespace tarvolin::platform::storage {

struct BasicProperties {
  std::uint64_t Size = 0;   // bytes for a file, 0 for a folder
  DateTime DateModified{};  // UTC
  DateTime ItemDate{};      // UTC; the creation date where the file system knows it, else DateModified
};

}  // namespace tarvolin::platform::storage

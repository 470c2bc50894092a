// The one place extraction writes file data through, so that tests can inject failures the machine
// cannot produce on demand (a full disk while extracting). Production code never changes it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace tarvolin::platform::archive::detail {

using PwriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size, off_t offset)>;

/// Replaces the positional write used for extracted files; an empty function restores pwrite(2).
void SetPwriteForTesting(PwriteFunction function);

/// pwrite(2), or the function a test put in its place.
ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t offset);

}  // namespace tarvolin::platform::archive::detail

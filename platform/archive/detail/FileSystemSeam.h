// The places extraction and packing write file data through, so that tests can inject failures the
// machine cannot produce on demand (a full disk while extracting or packing). Production code never
// changes them.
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

using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

/// Replaces the write used for the archive a pack run writes; an empty function restores write(2).
void SetWriteForTesting(WriteFunction function);

/// write(2), or the function a test put in its place.
ssize_t Write(int fd, const void* data, std::size_t size);

/// True while a test has replaced either; the engine then runs in the test's own process, where the
/// replacement is.
bool AnySeamSetForTesting();

}  // namespace tarvolin::platform::archive::detail

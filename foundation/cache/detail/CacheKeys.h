// How a cache key becomes the name of its file in the Cache folder: characters a file name cannot
// hold are dropped, the rest is escaped twice (as a URI string, then as URI data), and a name that
// would make the full path too long is replaced by its MD5. The names "." and ".." are escaped, and a
// key with nothing left is refused, so no key can name the folder itself or its parent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvolin::foundation::cache::detail {

/// The file name for `cacheKey` when the local folder's full path has `localFolderPathLength`
/// characters. ArgumentException "cacheKey" when nothing is left of the key.
std::string ConvertCacheKey(std::string_view cacheKey, std::size_t localFolderPathLength);

/// Percent-escapes every byte outside the unreserved set and, with `keepReserved`, outside the
/// reserved set of RFC 3986 (upper-case hexadecimal digits).
std::string EscapeUri(std::string_view text, bool keepReserved);

}  // namespace tarvolin::foundation::cache::detail

// The Unix modes a ZIP keeps only in its central directory. libarchive reads a split ZIP's joined
// volumes as a stream, from the local headers, which hold no file type or mode: links come out as
// files holding their target and executables lose their bits. This reads the central directory at the
// end of the last volume so extraction can restore both; and a ZIP whose links are encrypted is read
// the same way.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/IArchiveInput.h"

namespace tarvolin::platform::archive::detail {

/// Entry name (as stored) -> Unix mode (file type and permission bits), for the entries written on
/// Unix. Empty when the volumes hold no readable central directory (the caller then keeps what
/// libarchive reported).
std::map<std::string, mode_t> ReadZipUnixModes(const std::vector<std::shared_ptr<IArchiveInput>>& volumes);

/// Whether the ZIP holds a symbolic link whose target is encrypted. libarchive's ZIP reader does not
/// decrypt a link's target; read as a stream, from the local headers, the link is a file whose data
/// (the target) it decrypts like any other, and the central directory tells that it is a link.
bool ZipHasEncryptedLinks(const std::vector<std::shared_ptr<IArchiveInput>>& volumes);

}  // namespace tarvolin::platform::archive::detail

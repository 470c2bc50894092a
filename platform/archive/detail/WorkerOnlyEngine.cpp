// The application hands every open, unpack and pack to a worker process ("tarvolin-engine"); it never
// runs the engine itself. Defining the engine's in-process entry points here keeps the linker from
// taking them (and libarchive with every compressor it brings) into this executable, which starts
// faster for it. Only the worker and the tests run the engine in their own process.
#include "platform/archive/ArchiveException.h"
#include "platform/archive/detail/InProcessEngine.h"

namespace tarvolin::platform::archive::detail {

namespace {

[[noreturn]] void Refuse() {
  throw ArchiveException::Failed("The archive engine runs only in its worker process.");
}

}  // namespace

std::shared_ptr<Archive> ListInProcess(ArchiveOperation&, const std::vector<std::shared_ptr<IArchiveInput>>&,
                                       const std::shared_ptr<ArchivePasswordCallback>&, const std::string&) {
  Refuse();
}

void UnpackInProcess(Archive&, ArchiveOperation&, const std::vector<std::shared_ptr<IArchiveInput>>&,
                     const ArchiveUnpackParams&, std::uint64_t) {
  Refuse();
}

void PackInProcess(ArchiveOperation&, const std::vector<std::filesystem::path>&, const std::filesystem::path&,
                   const WriteOptions&, ExtensionCountMap*, std::filesystem::path*) {
  Refuse();
}

}  // namespace tarvolin::platform::archive::detail

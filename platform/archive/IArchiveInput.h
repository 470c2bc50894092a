// The engine's view of an archive's bytes: a fixed-size, random-access, read-only source. Reads are
// positional, so one input can serve several runs at once (an open archive unpacked while it is still
// listed, for example). FileArchiveInput is the file-backed implementation; others can wrap any
// storage that offers positional reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvolin::platform::archive {

class IArchiveInput {
 public:
  virtual ~IArchiveInput() = default;
  /// The size in bytes, fixed when the input was opened.
  virtual std::uint64_t Size() const = 0;
  /// Reads up to `size` bytes at `offset`; returns 0 at the end; throws IOException on failure.
  /// May be called from any engine worker thread, by several at once.
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) = 0;
  /// The file name shown to the user ("" when unknown); names the single entry of a compressed file.
  virtual std::string Name() const = 0;
  /// A descriptor of the underlying file that the engine's worker may read by itself (positionally),
  /// or -1 when the input is not a file; the input keeps ownership.
  virtual int Descriptor() const { return -1; }
};

}  // namespace tarvolin::platform::archive

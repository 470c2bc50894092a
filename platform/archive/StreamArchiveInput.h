// An archive input over a seekable platform byte stream (the stream a storage file opens for reading).
// The stream is one caller's at a time, so positional reads from the engine's workers are serialised
// by a lock around seek-and-read. The size is taken when the input is made. The input keeps the
// stream alive; it does not dispose it.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/archive/IArchiveInput.h"
#include "platform/io/Stream.h"

namespace tarvolin::platform::archive {

class StreamArchiveInput final : public IArchiveInput {
 public:
  /// Throws ArgumentNullException for a null stream, NotSupportedException for one that cannot
  /// read or seek.
  StreamArchiveInput(std::shared_ptr<io::Stream> stream, std::string name);

  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override;
  std::string Name() const override { return name_; }
  int Descriptor() const override { return stream_->NativeDescriptor(); }

 private:
  std::mutex mutex_;
  std::shared_ptr<io::Stream> stream_;
  std::string name_;
  std::uint64_t size_ = 0;
};

}  // namespace tarvolin::platform::archive

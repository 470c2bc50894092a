// The messages the application and an engine worker exchange over their socket pair, and the framing
// that carries them: each frame is a 32-bit length followed by a type byte and the fields, written in
// host order (both ends are the same build on the same machine). Only names, paths, counts and
// progress cross: the worker reads the archive and writes the files itself. The opening request
// carries the descriptors of the archive's inputs ahead of it (SCM_RIGHTS, in batches of at most 250).
//
// A frame from the worker is untrusted input: FrameReader refuses oversized frames and Fields throws
// ProtocolError on any field that runs past its frame.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin::platform::archive::worker {

enum class MessageType : std::uint8_t {
  Request = 'Q',         // application -> worker, once, first
  Entries = 'E',         // a batch of listed entries
  Progress = 'P',        // one progress report of an unpack or pack
  ProgressGate = 'G',    // the report of the run's last entry: the worker waits for Ack (or Cancel)
  Ack = 'K',             // application -> worker: every report up to the gate has been handled
  PasswordRequest = '?', // the worker needs a password; it waits for PasswordAnswer
  PasswordAnswer = 'A',  // application -> worker: given flag and the text
  Cancel = 'C',          // application -> worker
  Result = 'R',          // worker -> application, last
};

enum class RequestKind : std::uint8_t { Open = 1, Unpack = 2, Pack = 3 };

/// How the worker confines itself: not at all, with all the kernel offers, or (tests only) as on a
/// kernel without Landlock.
enum class Confinement : std::uint8_t { None = 0, Full = 1, WithoutLandlock = 2 };

/// How a worker of a sanitizer build ends when the leak check it runs after its result found a leak.
constexpr int kLeakedExitStatus = 23;

class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Builds one frame.
class FrameBuilder {
 public:
  explicit FrameBuilder(MessageType type);
  FrameBuilder& U8(std::uint8_t value);
  FrameBuilder& U32(std::uint32_t value);
  FrameBuilder& U64(std::uint64_t value);
  FrameBuilder& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
  FrameBuilder& Str(std::string_view value);
  /// The finished frame, length prefix included.
  const std::string& Bytes();

 private:
  std::string bytes_;
};

/// Reads the fields of one received frame in order.
class Fields {
 public:
  Fields(const char* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t U8();
  std::uint32_t U32();
  std::uint64_t U64();
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::string Str();
  /// The same into `out`, whose room is reused.
  void Str(std::string& out);
  bool AtEnd() const { return pos_ == size_; }

 private:
  void Need(std::size_t n) const;
  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

/// Splits a byte stream into frames.
class FrameReader {
 public:
  explicit FrameReader(std::size_t maxFrame) : maxFrame_(maxFrame) {}
  /// Reads what the socket has (blocking when `blocking`); false at the end of the stream.
  /// Throws ProtocolError on an oversized frame.
  bool Fill(int fd);
  /// The next complete frame (type and fields), if one is buffered.
  bool Next(MessageType& type, Fields& fields);

 private:
  std::size_t maxFrame_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

/// Writes all of `bytes`, retrying on EINTR; false when the peer is gone.
bool SendAll(int fd, const std::string& bytes);
/// Sends one frame with any number of descriptors, which go ahead of it in batches the kernel can carry.
bool SendWithDescriptors(int fd, const std::string& bytes, const std::vector<int>& fds);
/// Receives exactly one frame and the descriptors sent with it; false when the peer is gone.
bool ReceiveWithDescriptors(int fd, std::string& frame, std::vector<int>& fds, std::size_t maxFrame);

}  // namespace tarvolin::platform::archive::worker

// HashAlgorithm: the toolkit's base for incremental hashes. ComputeHash digests a whole array, a
// range or a stream and leaves the object ready for the next message. The incremental form is
// TransformBlock calls (without an output buffer) followed by TransformFinalBlock with an empty
// range, then Hash. Copying input to a separate output buffer, and a final block with data, are not
// provided: those calls fail before they consume anything, so the running hash stays intact.
// After Dispose or Clear every hashing operation and Hash fail.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/IDisposable.h"
#include "platform/io/Stream.h"

namespace tarvolin::foundation::hashing {

class HashAlgorithm : public platform::IDisposable {
 public:
  ~HashAlgorithm() override;

  int HashSize() const noexcept { return HashSizeValue; }
  static constexpr int InputBlockSize() { return 1; }
  static constexpr int OutputBlockSize() { return 1; }
  static constexpr bool CanTransformMultipleBlocks() { return true; }
  static constexpr bool CanReuseTransform() { return true; }

  /// A copy of the last finished digest; InvalidOperationException while a message is open or before
  /// any digest was finished.
  std::vector<std::uint8_t> Hash() const;

  std::vector<std::uint8_t> ComputeHash(const std::vector<std::uint8_t>& buffer);
  std::vector<std::uint8_t> ComputeHash(const std::vector<std::uint8_t>& buffer, int offset, int count);
  /// Digests everything read from `stream` (from its current position to its end).
  std::vector<std::uint8_t> ComputeHash(platform::io::Stream& stream);

  /// Hashes the range and keeps the message open; returns `inputCount`. NotImplementedException, with
  /// nothing consumed, when `outputBuffer` is given and is not the input range itself.
  int TransformBlock(const std::vector<std::uint8_t>& inputBuffer, int inputOffset, int inputCount,
                     std::vector<std::uint8_t>* outputBuffer = nullptr, int outputOffset = 0);
  /// Finishes the message and returns an empty array. NotImplementedException, with nothing consumed,
  /// for a range that is not empty.
  std::vector<std::uint8_t> TransformFinalBlock(const std::vector<std::uint8_t>& inputBuffer, int inputOffset,
                                                int inputCount);

  /// Resets the state for a new message.
  virtual void Initialize() = 0;
  void Clear();
  void Dispose() override;

  /// Algorithm lookup by name is not provided: both forms throw NotImplementedException.
  static std::unique_ptr<HashAlgorithm> Create();
  static std::unique_ptr<HashAlgorithm> Create(std::string_view hashName);

 protected:
  HashAlgorithm() = default;
  virtual void HashCore(const std::uint8_t* array, std::size_t ibStart, std::size_t cbSize) = 0;
  virtual std::vector<std::uint8_t> HashFinal() = 0;

  int HashSizeValue = 0;
  std::optional<std::vector<std::uint8_t>> HashValue;
  bool m_bDisposed = false;
  int State = 0;

 private:
  void ThrowIfDisposed() const;
  std::vector<std::uint8_t> FinishAndReset();
};

}  // namespace tarvolin::foundation::hashing

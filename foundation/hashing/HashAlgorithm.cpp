/*
 * Drives a hash through two hooks that a subclass supplies: HashCore takes in bytes and HashFinal
 * yields the digest. The ComputeHash forms feed their whole input and then meet in FinishAndReset,
 * which stores the digest and prepares the next message. The block-wise path sets State to 1 in
 * TransformBlock and back to 0 in TransformFinalBlock, and Hash refuses to answer in between. The
 * stored digest is overwritten with zeros on disposal and destruction.
 */
#include "foundation/hashing/HashAlgorithm.h"

#include <algorithm>

#include "platform/core/Exceptions.h"

namespace tarvolin::foundation::hashing {

namespace {

void CheckRange(const std::vector<std::uint8_t>& buffer, int offset, int count, const char* offsetName) {
  if (offset < 0) throw platform::ArgumentOutOfRangeException(offsetName, "ArgumentOutOfRange_NeedNonNegNum");
  if (count < 0 || static_cast<std::size_t>(count) > buffer.size()) throw platform::ArgumentException("Argument_InvalidValue");
  // Both values are known to be non-negative here, so the widened sum cannot wrap. With 10 bytes,
  // offset 8 and count 3 pass the checks above but give 11 and are refused.
  if (static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > buffer.size())
    throw platform::ArgumentException("Argument_InvalidOffLen");
}

}  // namespace

HashAlgorithm::~HashAlgorithm() {
  if (HashValue) std::fill(HashValue->begin(), HashValue->end(), std::uint8_t{0});
}

void HashAlgorithm::ThrowIfDisposed() const {
  if (m_bDisposed) throw platform::ObjectDisposedException();
}

std::vector<std::uint8_t> HashAlgorithm::Hash() const {
  ThrowIfDisposed();
  if (State != 0 || !HashValue)
    throw platform::InvalidOperationException("Cryptographic unexpected operation exception - cryptography hash not yet finalized");
  return *HashValue;
}

std::vector<std::uint8_t> HashAlgorithm::FinishAndReset() {
  HashValue = HashFinal();
  // Copied before the reset, so the caller's digest does not depend on what Initialize does to the
  // members.
  auto copy = *HashValue;
  Initialize();
  return copy;
}

std::vector<std::uint8_t> HashAlgorithm::ComputeHash(const std::vector<std::uint8_t>& buffer) {
  ThrowIfDisposed();
  HashCore(buffer.data(), 0, buffer.size());
  return FinishAndReset();
}

std::vector<std::uint8_t> HashAlgorithm::ComputeHash(const std::vector<std::uint8_t>& buffer, int offset, int count) {
  CheckRange(buffer, offset, count, "offset");
  ThrowIfDisposed();
  HashCore(buffer.data(), static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
  return FinishAndReset();
}

std::vector<std::uint8_t> HashAlgorithm::ComputeHash(platform::io::Stream& stream) {
  ThrowIfDisposed();
  // The stream is hashed piece by piece, so memory use does not grow with its length; a read of 0
  // bytes ends the loop.
  std::uint8_t chunk[4096];
  while (std::size_t read = stream.Read(chunk, sizeof(chunk))) HashCore(chunk, 0, read);
  return FinishAndReset();
}

int HashAlgorithm::TransformBlock(const std::vector<std::uint8_t>& inputBuffer, int inputOffset, int inputCount,
                                  std::vector<std::uint8_t>* outputBuffer, int outputOffset) {
  CheckRange(inputBuffer, inputOffset, inputCount, "inputOffset");
  ThrowIfDisposed();
  // Refused before hashing, so a caller that catches the failure still has an intact running hash.
  if (outputBuffer != nullptr && (outputBuffer != &inputBuffer || outputOffset != inputOffset))
    throw platform::NotImplementedException("Copying the input to a separate output buffer is not supported.");
  // Even an empty range opens the message, and Hash then throws until TransformFinalBlock has run.
  State = 1;
  HashCore(inputBuffer.data(), static_cast<std::size_t>(inputOffset), static_cast<std::size_t>(inputCount));
  return inputCount;
}

std::vector<std::uint8_t> HashAlgorithm::TransformFinalBlock(const std::vector<std::uint8_t>& inputBuffer,
                                                             int inputOffset, int inputCount) {
  CheckRange(inputBuffer, inputOffset, inputCount, "inputOffset");
  ThrowIfDisposed();
  if (inputCount > 0)
    throw platform::NotImplementedException("A final block with data is not supported; pass an empty range.");
  // Initialize is not called here, as it is in FinishAndReset; call it before starting another
  // message on the same object.
  HashValue = HashFinal();
  State = 0;
  return {};
}

void HashAlgorithm::Clear() { Dispose(); }

void HashAlgorithm::Dispose() {
  // Zeroed before the reset, because freeing the vector would leave the digest bytes in memory.
  if (HashValue) std::fill(HashValue->begin(), HashValue->end(), std::uint8_t{0});
  HashValue.reset();
  m_bDisposed = true;
}

std::unique_ptr<HashAlgorithm> HashAlgorithm::Create() { throw platform::NotImplementedException(); }

std::unique_ptr<HashAlgorithm> HashAlgorithm::Create(std::string_view) { throw platform::NotImplementedException(); }

}  // namespace tarvolin::foundation::hashing

/*
 * Turns input pieces of arbitrary size into whole blocks for MD5Core. Between calls _data holds
 * the unprocessed tail, _dataSize stays below 64, and _totalLength counts the bytes of the whole
 * message for the padding.
 */
#include "foundation/hashing/MD5Managed.h"

#include <cstring>

#include "foundation/hashing/MD5Core.h"

namespace tarvolin::foundation::hashing {

MD5Managed::MD5Managed() {
  HashSizeValue = 128;
  Initialize();
}

void MD5Managed::Initialize() {
  _data.fill(0);
  _dataSize = 0;
  _totalLength = 0;
  _abcd = ABCDStruct::Initial();
}

void MD5Managed::HashCore(const std::uint8_t* array, std::size_t ibStart, std::size_t cbSize) {
  _totalLength += static_cast<std::int64_t>(cbSize);
  const std::uint8_t* input = array + ibStart;
  if (_dataSize + cbSize < 64) {
    if (cbSize > 0) std::memcpy(_data.data() + _dataSize, input, cbSize);
    _dataSize += cbSize;
    return;
  }
  // With 60 bytes waiting and 70 arriving, 4 complete the buffer, 64 are processed directly and 2
  // are kept.
  const std::size_t fill = 64 - _dataSize;
  std::memcpy(_data.data() + _dataSize, input, fill);
  MD5Core::GetHashBlock(_data, _abcd, 0);
  std::span<const std::uint8_t> rest(input + fill, cbSize - fill);
  std::size_t index = 0;
  while (rest.size() - index >= 64) {
    MD5Core::GetHashBlock(rest, _abcd, index);
    index += 64;
  }
  _dataSize = rest.size() - index;
  if (_dataSize > 0) std::memcpy(_data.data(), rest.data() + index, _dataSize);
}

std::vector<std::uint8_t> MD5Managed::HashFinal() {
  // Only the first _dataSize bytes count; anything after them is left over from earlier blocks.
  HashValue = MD5Core::GetHashFinalBlock(_data, 0, _dataSize, _abcd, _totalLength * 8);
  return *HashValue;
}

}  // namespace tarvolin::foundation::hashing

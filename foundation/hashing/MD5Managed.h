// MD5Managed: MD5 as a HashAlgorithm — input is gathered into 64-byte blocks, full blocks go straight
// to MD5Core, and the rest waits for the next call or the final padding.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/hashing/ABCDStruct.h"
#include "foundation/hashing/HashAlgorithm.h"

namespace tarvolin::foundation::hashing {

class MD5Managed final : public HashAlgorithm {
 public:
  MD5Managed();
  void Initialize() override;

 protected:
  void HashCore(const std::uint8_t* array, std::size_t ibStart, std::size_t cbSize) override;
  std::vector<std::uint8_t> HashFinal() override;

 private:
  std::array<std::uint8_t, 64> _data{};
  ABCDStruct _abcd;
  std::int64_t _totalLength = 0;
  std::size_t _dataSize = 0;
};

}  // namespace tarvolin::foundation::hashing

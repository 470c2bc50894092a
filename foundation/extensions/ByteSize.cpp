#include "foundation/extensions/ByteSize.h"

namespace tarvolin::foundation {

std::string FormatByteSize(std::uint64_t bytes) {
  if (bytes == 1) return "1 byte";
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  static constexpr const char* Units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  // Tenths of the unit, rounded half up in whole numbers: a double would blur the largest counts.
  std::uint64_t unit = 1000;
  int index = 0;
  auto tenths = [&] {
    unsigned __int128 scaled = static_cast<unsigned __int128>(bytes) * 10;
    return scaled / unit + (scaled % unit * 2 >= unit ? 1 : 0);
  };
  while (index + 1 < static_cast<int>(std::size(Units)) && tenths() >= 10000) {
    unit *= 1000;
    ++index;
  }
  auto value = static_cast<std::uint64_t>(tenths());
  return std::to_string(value / 10) + "." + std::to_string(value % 10) + " " + Units[index];
}

}  // namespace tarvolin::foundation

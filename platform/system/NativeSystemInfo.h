// NativeSystemInfo: the processor the machine has, as the kernel names it (uname's machine field),
// mapped onto the architecture numbers the maker's servers know. The native machine is reported, not
// what this program was built for.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvolin::platform::system {

enum class ProcessorArchitecture : std::uint16_t {
  INTEL = 0,
  MIPS = 1,
  ALPHA = 2,
  PPC = 3,
  SHX = 4,
  ARM = 5,
  IA64 = 6,
  ALPHA64 = 7,
  MSIL = 8,
  AMD64 = 9,
  IA32_ON_WIN64 = 10,
  UNKNOWN = 65535,
};

class NativeSystemInfo {
 public:
  /// The machine's architecture; UNKNOWN when uname fails or names a processor without a number.
  static ProcessorArchitecture GetProcessorArchitecture();
  /// The architecture of a uname machine name: x86_64 is AMD64, i386 to i686 INTEL, a 32-bit ARM
  /// ("arm…", not "aarch64") ARM; every other name, aarch64 among them, UNKNOWN.
  static ProcessorArchitecture ArchitectureOfMachine(std::string_view machine);
};

}  // namespace tarvolin::platform::system

/*
 * Maps uname's machine field to an architecture number, with the mapping kept apart from the
 * system call so that it works on any given name.
 */
#include "platform/system/NativeSystemInfo.h"

#include <sys/utsname.h>

namespace tarvolin::platform::system {

ProcessorArchitecture NativeSystemInfo::ArchitectureOfMachine(std::string_view machine) {
  if (machine == "x86_64" || machine == "amd64") return ProcessorArchitecture::AMD64;
  // The length is tested first, keeping the index reads in range. "i686" passes; "i786" fails on
  // its second character.
  if (machine.size() == 4 && machine[0] == 'i' && machine[1] >= '3' && machine[1] <= '6' && machine.substr(2) == "86")
    return ProcessorArchitecture::INTEL;
  if (machine.substr(0, 3) == "arm") return ProcessorArchitecture::ARM;
  return ProcessorArchitecture::UNKNOWN;
}

ProcessorArchitecture NativeSystemInfo::GetProcessorArchitecture() {
  struct utsname names {};
  if (::uname(&names) != 0) return ProcessorArchitecture::UNKNOWN;
  return ArchitectureOfMachine(names.machine);
}

}  // namespace tarvolin::platform::system

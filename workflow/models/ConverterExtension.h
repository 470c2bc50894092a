// One archive format as the format list shows it: its extension (".zip") and display name ("ZIP (.zip)").
#pragma once

#include <string>

namespace tarvolin::workflow {

struct ConverterExtension {
  std::string Extension;
  std::string DisplayName;
  friend bool operator==(const ConverterExtension&, const ConverterExtension&) = default;
};

}  // namespace tarvolin::workflow

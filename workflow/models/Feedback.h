// A feedback message as the application posts it to its feedback endpoint.
#pragma once

#include <optional>

#include <string>

namespace tarvolin::workflow {

/// A text left unset is absent and is sent as null; an empty text is sent as "".
struct Feedback {
  std::optional<std::string> Subject;
  std::optional<std::string> Body;
  std::optional<std::string> ApplicationName;
  std::optional<std::string> ApplicationVersion;
};

}  // namespace tarvolin::workflow

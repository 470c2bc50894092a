// A feedback message as the application posts it to its feedback endpoint.
#pragma once

#include <string>

namespace tarvolin::workflow {

struct Feedback {
  std::string Subject;
  std::string Body;
  std::string ApplicationName;
  std::string ApplicationVersion;
};

}  // namespace tarvolin::workflow

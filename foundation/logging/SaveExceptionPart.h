// SaveExceptionPart: the one operation the logging web service is asked to perform — take one part
// of an error record, under the request id that ties the parts of one delivery together.
#pragma once

#include <string>

namespace tarvolin::foundation::logging {

struct SaveExceptionPart {
  /// The request id in its 36-character form.
  std::string RequestId;
  /// The part's bytes in Base64.
  std::string ErrorPart;
  /// True for the record's last part.
  bool Completed = false;
};

}  // namespace tarvolin::foundation::logging

// LoggedError: one unhandled error as it is kept in the error log and sent to the logging web
// service — which application (its name and version) and what happened. Stored in the binary format
// as three nullable strings after the presence byte.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "foundation/serialization/Contract.h"
#include "foundation/serialization/IBinarySerializable.h"

namespace tarvolin::foundation::logging {

class LoggedError : public serialization::IBinarySerializable {
 public:
  /// The internal name and version of the running application, from the IApplicationInfo bound in
  /// the process's factory (both missing while none is bound or it cannot be built); no description.
  LoggedError();
  /// As above, with the text form of `ex` (its type, message and nested errors) as the description;
  /// ArgumentNullException "ex" when `ex` is empty.
  explicit LoggedError(const std::exception_ptr& ex);
  /// As above, with `stackTrace` as the description.
  explicit LoggedError(std::string stackTrace);

  std::optional<std::string> ProductName;
  std::optional<std::string> Version;
  std::optional<std::string> StackTrace;

  void Write(serialization::ObjectBinaryWriter& writer) const override;
  void Read(serialization::ObjectBinaryReader& reader) override;

  /// The text form of a failure: "{type}: {message}", followed by its nested failures.
  static std::string Describe(const std::exception_ptr& ex);

  friend bool operator==(const LoggedError& a, const LoggedError& b) {
    return a.ProductName == b.ProductName && a.Version == b.Version && a.StackTrace == b.StackTrace;
  }
};

inline void DescribeContract(serialization::Contract<LoggedError>& c) { c.Name("LoggedError", "DeriziVazoviz.Core.Logging"); }

}  // namespace tarvolin::foundation::logging

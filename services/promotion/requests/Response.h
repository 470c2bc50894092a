// The envelope every promotion request ends in: the decoded answer or an error, never a thrown
// transport failure. The server's answer body is the JSON of `T` itself; the envelope never travels.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarvolin::services::promotion::requests {

/// Where an envelope's Result came from: the exchange leaves Default, the cachers set Cache or Server.
enum class DataAccessMode : std::int32_t { Default = 0, Cache = 1, Server = 2 };

struct RequestError {
  /// 0 for every error of the exchange.
  std::int32_t ErrorCode = 0;
  /// Absent when the server could not be reached or did not answer in time.
  std::optional<std::string> Message;
};

template <typename T>
struct Response {
  /// The decoded answer; T's default when there is none.
  T Result{};
  std::optional<RequestError> Error;
  DataAccessMode ResultAccessMode = DataAccessMode::Default;

  bool HasError() const noexcept { return Error.has_value(); }
  bool IsSuccess() const noexcept { return !Error.has_value(); }
};

template <typename T>
using ResponsePtr = std::shared_ptr<Response<T>>;

}  // namespace tarvolin::services::promotion::requests

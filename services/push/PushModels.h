// What the push server answers and what a push notification carries.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/serialization/Contract.h"

namespace tarvolin::services::push {

enum class ActionType : std::int32_t { Register = 0, Unregister = 1 };

/// The notification hub's coordinates, as the push server gives them.
struct ResponseModel {
  std::string ListenAccessString;
  std::string HubName;

  /// Only a model with both texts can reach a hub.
  bool IsUsable() const { return !ListenAccessString.empty() && !HubName.empty(); }
  friend bool operator==(const ResponseModel&, const ResponseModel&) = default;
};

inline void DescribeContract(foundation::serialization::Contract<ResponseModel>& c) {
  c.Name("ResponseModel")
      .Field("ListenAccessString", &ResponseModel::ListenAccessString)
      .Field("HubName", &ResponseModel::HubName);
}

/// The payload a push notification launches the application with (Base64 of its JSON).
struct PushResult {
  std::string PushId;
  std::string OptionalParameter;
};

inline void DescribeContract(foundation::serialization::Contract<PushResult>& c) {
  c.Name("PushResult").Field("pushId", &PushResult::PushId).Field("OptionalParameter", &PushResult::OptionalParameter);
}

namespace Constants {
inline constexpr const char* TestFileNameKey = "CnvZuvkh.ndu";
inline constexpr const char* SavedResponseModelKey = "SavedResponseModel";
/// Local settings naming the push server (a host, a port may follow) and the test server (a host).
inline constexpr const char* PushServerAddressKey = "PushServerAddress";
inline constexpr const char* PushTestServerAddressKey = "PushTestServerAddress";
inline constexpr int TestServerPort = 27560;
inline constexpr const char* ListenInfoPath = "/GetListenInfo";
inline constexpr const char* RedirectInfoPath = "/GetRedirectInfo/";
namespace Headers {
inline constexpr const char* AppId = "X-Application-Id";
inline constexpr const char* AppName = "X-Application-Name";
inline constexpr const char* PubliserName = "X-Publisher-Name";
inline constexpr const char* PushId = "X-Push-Id";
}  // namespace Headers
namespace Tags {
inline constexpr const char* TestTag = "test";
inline constexpr const char* Desktop10Tag = "Desktop_10";
inline constexpr const char* Mobile10Tag = "Mobile_10";
}  // namespace Tags
}  // namespace Constants

}  // namespace tarvolin::services::push

// How far a network connection reaches: nothing, the local network only, a limited internet
// (a captive portal, for instance), or the internet.
#pragma once

namespace tarvolin::platform::system {

enum class NetworkConnectivityLevel { None = 0, LocalAccess = 1, ConstrainedInternetAccess = 2, InternetAccess = 3 };

}  // namespace tarvolin::platform::system

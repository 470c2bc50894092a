// The kinds of device the application tells apart; the values are stored and compared as numbers.
#pragma once

#include <cstdint>

namespace tarvolin::foundation::application {

enum class DeviceType : std::int32_t { Desktop = 0, Mobile = 1, IoT = 2, Xbox = 3 };

}  // namespace tarvolin::foundation::application

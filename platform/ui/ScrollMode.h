// Whether a scroll viewer scrolls in one direction (the pages switch it through a converter).
#pragma once

namespace tarvolin::platform::ui {

enum class ScrollMode { Disabled = 0, Enabled = 1, Auto = 2 };

}  // namespace tarvolin::platform::ui

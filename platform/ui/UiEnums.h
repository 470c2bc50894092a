// The small enumerations of the element tree: visibility, alignment, orientation, focus and text
// wrapping. Values follow the platform's numbering so that stored or bound numbers mean the same.
#pragma once

namespace tarvolin::platform::ui {

enum class Visibility { Visible = 0, Collapsed = 1 };
enum class HorizontalAlignment { Left = 0, Center = 1, Right = 2, Stretch = 3 };
enum class VerticalAlignment { Top = 0, Center = 1, Bottom = 2, Stretch = 3 };
enum class Orientation { Vertical = 0, Horizontal = 1 };
enum class FocusState { Unfocused = 0, Pointer = 1, Keyboard = 2, Programmatic = 3 };
enum class TextWrapping { NoWrap = 1, Wrap = 2 };

}  // namespace tarvolin::platform::ui

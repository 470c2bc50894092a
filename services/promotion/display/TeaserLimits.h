// How much a teaser may hold and still be shown. A teaser comes from the promotion server: its
// template is built into elements and its texts are laid out on the UI thread, where nothing else
// (keys, drawing) runs meanwhile. So what it may hold is bounded: any teaser within these limits is on
// screen within half a second on a modest machine (bench/teasers measures the largest one, on both
// back ends' text measurers). A teaser beyond them is refused whole: the teaser module never schedules
// it and the control shows nothing for it.
//
// The check reads the template as XML only: it builds nothing and may run on any thread. Text that
// does not read as XML is left to the markup reader, which refuses it in turn.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvolin::services::promotion::display {

struct TeaserLimits {
  /// Bytes of the template text.
  static constexpr std::size_t MaxTemplateBytes = 64 * 1024;
  /// Elements of the template (property elements, resources and the dictionary itself included).
  static constexpr std::size_t MaxElements = 500;
  /// Elements nested inside each other, the dictionary counting as the first.
  static constexpr std::size_t MaxDepth = 32;
  /// Characters of the title.
  static constexpr std::size_t MaxTitleLength = 300;
  /// Characters of the body, and of any one attribute value or text of the template.
  static constexpr std::size_t MaxTextLength = 2000;
  /// Characters the teaser may put on screen: the template's own texts, and for each markup extension
  /// ("{Binding …}" and the like, which may repeat the title, the body or another text) the longest
  /// of those once more.
  static constexpr std::size_t MaxShownText = 40000;

  /// Why a teaser with this title, body and template cannot be shown (a sentence for the log), or
  /// nothing when it is within the limits. Any thread.
  static std::optional<std::string> Refusal(std::string_view title, std::string_view body, std::string_view templateText);
};

}  // namespace tarvolin::services::promotion::display

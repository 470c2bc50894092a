// The teaser records the promotion server sends ("v1/GetTeasers/") and the client keeps: the answer
// with its active and withdrawn teasers, one teaser with its template text, and the settings a teaser
// and a message share (caching, first showing, coming back after Later). Read with ServiceJson from the
// wire and kept with the toolkit's JsonSerializer in the cache; `Condition` is never stored.
//
// Reading repairs what the server may leave out: a null list or map reads as empty; an active entry
// without "Teaser", or a teaser without "CacheSettings" or "ShowSettings", is dropped (and said so on
// standard error) while the others are kept; a withdrawn entry needs only its teaser's Id. The older
// single tap action ("TeaserActionSettings") is folded into `Actions` under "DEFAULT".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/serialization/Contract.h"

namespace tarvolin::services::promotion::models {

enum class ShowType : std::int32_t { Instant = 0, Time = 1, Page = 2, LaunchCounter = 3 };
enum class DelayType : std::int32_t { Time = 0, LaunchCount = 1 };
enum class TeaserActionType : std::int32_t { Close = 0, NavigationToUrl = 2, NavigationToPage = 3 };
enum class TeaserActionResult : std::int32_t { Later = 0, Cancel = 1 };
enum class Condition : std::int32_t { NotModified = 0, Created = 1, Modified = 2, Deleted = 3 };

struct CacheSettings {
  bool IsNeedCache = false;
};
inline void DescribeContract(foundation::serialization::Contract<CacheSettings>& c) {
  c.Name("CacheSettings", "PromotionService.Models").Field("IsNeedCache", &CacheSettings::IsNeedCache);
}

struct ShowSettings {
  ShowType Type = ShowType::Instant;
  /// Time: seconds (fractions allowed); Page: the page's source name; LaunchCounter: a count.
  std::optional<std::string> Argument;
};
inline void DescribeContract(foundation::serialization::Contract<ShowSettings>& c) {
  c.Name("ShowSettings", "PromotionService.Models").Field("Type", &ShowSettings::Type).Field("Argument", &ShowSettings::Argument);
}

struct DelaySettings {
  DelayType Type = DelayType::Time;
  /// Time: seconds (fractions allowed); LaunchCount: a count.
  std::optional<std::string> Argument;
};
inline void DescribeContract(foundation::serialization::Contract<DelaySettings>& c) {
  c.Name("DelaySettings", "PromotionService.Models")
      .Field("DelayType", &DelaySettings::Type)
      .Field("Argument", &DelaySettings::Argument);
}

struct TeaserAction {
  TeaserActionType Type = TeaserActionType::Close;
  std::optional<std::string> Argument;
  friend bool operator==(const TeaserAction&, const TeaserAction&) = default;
};
inline void DescribeContract(foundation::serialization::Contract<TeaserAction>& c) {
  c.Name("TeaserAction", "PromotionService.Models").Field("Action", &TeaserAction::Type).Field("Argument", &TeaserAction::Argument);
}

struct TeaserActionResults {
  TeaserActionResult TapActionResult = TeaserActionResult::Later;
  TeaserActionResult CloseActionResult = TeaserActionResult::Later;
};
inline void DescribeContract(foundation::serialization::Contract<TeaserActionResults>& c) {
  c.Name("TeaserActionResults", "PromotionService.Models")
      .Field("TapActionResult", &TeaserActionResults::TapActionResult)
      .Field("CloseActionResult", &TeaserActionResults::CloseActionResult);
}

struct Teaser {
  static constexpr const char* DefaultActionKey = "DEFAULT";

  std::int32_t Id = 0;
  std::optional<std::string> Title;
  std::optional<std::string> Content;
  /// The older single tap action; folded into Actions after reading, so always empty afterwards.
  std::optional<TeaserAction> Action;
  /// Tap actions by key (exact comparison); "DEFAULT" serves a tap that names no key.
  std::map<std::string, TeaserAction> Actions;
  std::optional<models::TeaserActionResults> ActionResults;
  std::optional<models::CacheSettings> CacheSettings;
  std::optional<models::ShowSettings> ShowSettings;
  std::optional<models::DelaySettings> DelaySettings;
  /// Set by the cacher for the current run; never read or written.
  models::Condition Condition = models::Condition::NotModified;

  /// The after-reading repair: the older single action becomes the "DEFAULT" entry unless Actions
  /// already has one.
  void OnDesertialized();
  /// True when caching is asked for (false when the settings are missing).
  bool IsNeedCache() const { return CacheSettings && CacheSettings->IsNeedCache; }
};
void DescribeContract(foundation::serialization::Contract<Teaser>& c);

struct TeaserResponse {
  std::shared_ptr<models::Teaser> Teaser;
  /// The template text; empty or absent: the one kept in the teaser's template file.
  std::optional<std::string> Xaml;
};
inline void DescribeContract(foundation::serialization::Contract<TeaserResponse>& c) {
  c.Name("TeaserResponse", "PromotionService.Models").Field("Teaser", &TeaserResponse::Teaser).Field("Xaml", &TeaserResponse::Xaml);
}

struct CompositeTeaserResponse {
  std::vector<TeaserResponse> ActiveTeasers;
  std::vector<TeaserResponse> DeletedTeasers;
  std::int64_t TeaserVersion = 0;
};
void DescribeContract(foundation::serialization::Contract<CompositeTeaserResponse>& c);

}  // namespace tarvolin::services::promotion::models

/*
 * Binds the promotion records to their JSON member names and tidies each object once its members
 * have been read. A teaser's hook folds its single action into its action map, and the hooks of
 * the two composite answers then filter their lists, so code that receives an answer can
 * dereference the settings of an active entry without testing them. The two state types share one
 * description, since they differ only in contract name.
 */
#include "services/promotion/Models.h"

#include <algorithm>
#include <chrono>
#include <iostream>

namespace tarvolin::services::promotion::models {

namespace {

// An id of 0 in this line can also stand for an entry that carried no teaser at all.
void Note(const char* what, std::int32_t id) {
  std::cerr << "tarvolin: promotion " << what << " " << id << " dropped: its settings are missing.\n";
}

// S must have the four members of PromotionState; the derived state types inherit them, so a field
// added here reaches both state files.
template <typename S>
void DescribeState(foundation::serialization::Contract<S>& c, const char* name) {
  c.Name(name, "PromotionService.Models")
      .Field("IsCancelled", &S::IsCancelled)
      .Field("LaunchedCount", &S::LaunchedCount)
      .Field("IsNeedShowLater", &S::IsNeedShowLater)
      .Field("LaterDate", &S::LaterDate);
}

}  // namespace

// Moves the single action into the map under DefaultActionKey. An entry already under that key
// wins and the single action is discarded. Action ends up empty either way, so a second call
// changes nothing.
void Teaser::OnDesertialized() {
  if (!Action) return;
  if (!Actions.contains(DefaultActionKey)) Actions.emplace(DefaultActionKey, *Action);
  Action.reset();
}

void DescribeContract(foundation::serialization::Contract<Teaser>& c) {
  c.Name("Teaser", "PromotionService.Models")
      .Field("Id", &Teaser::Id)
      .Field("Title", &Teaser::Title)
      .Field("Content", &Teaser::Content)
      .Field("TeaserActionSettings", &Teaser::Action)
      .Field("ActionSettings", &Teaser::Actions)
      .Field("TeaserActionResults", &Teaser::ActionResults)
      .Field("CacheSettings", &Teaser::CacheSettings)
      .Field("ShowSettings", &Teaser::ShowSettings)
      .Field("DelaySettings", &Teaser::DelaySettings)
      .AfterReading([](Teaser& teaser) { teaser.OnDesertialized(); });
}

void DescribeContract(foundation::serialization::Contract<CompositeTeaserResponse>& c) {
  c.Name("CompositeTeaserResponse", "PromotionService.Models")
      .Field("ActiveTeasers", &CompositeTeaserResponse::ActiveTeasers)
      .Field("DeletedTeasers", &CompositeTeaserResponse::DeletedTeasers)
      .Field("TeaserVersion", &CompositeTeaserResponse::TeaserVersion)
      .AfterReading([](CompositeTeaserResponse& answer) {
        std::erase_if(answer.ActiveTeasers, [](const TeaserResponse& entry) {
          // Both settings are required; an entry with CacheSettings but no ShowSettings is
          // reported and erased.
          if (entry.Teaser && entry.Teaser->CacheSettings && entry.Teaser->ShowSettings) return false;
          Note("teaser", entry.Teaser ? entry.Teaser->Id : 0);
          return true;
        });
        // Withdrawn entries need no settings, only a teaser to take the Id from.
        std::erase_if(answer.DeletedTeasers, [](const TeaserResponse& entry) { return !entry.Teaser; });
      });
}

void DescribeContract(foundation::serialization::Contract<CompositeMessageResponse>& c) {
  c.Name("CompositeMessageResponse", "PromotionService.Models")
      .Field("ActiveMessages", &CompositeMessageResponse::ActiveMessages)
      .Field("DeletedMessages", &CompositeMessageResponse::DeletedMessages)
      .Field("MessageVersion", &CompositeMessageResponse::MessageVersion)
      .AfterReading([](CompositeMessageResponse& answer) {
        std::erase_if(answer.ActiveMessages, [](const std::shared_ptr<MessageResponse>& message) {
          if (message && message->CacheSettings && message->ShowSettings) return false;
          // A null entry has no id to report, so it is erased silently.
          if (message) Note("message", message->Id);
          return true;
        });
        std::erase_if(answer.DeletedMessages, [](const std::shared_ptr<MessageResponse>& message) { return !message; });
      });
}

platform::DateTime PromotionState::EarliestDate() {
  using namespace std::chrono;
  // Rounds up because the minimum may fall between two seconds: were it -9.3 s, ceil gives -9 s,
  // which is still in range, while rounding down would give -10 s, before the first date the type
  // can hold.
  const auto earliest = ceil<seconds>(platform::DateTime::TimePoint::min().time_since_epoch());
  return platform::DateTime::FromUtc(platform::DateTime::TimePoint(duration_cast<platform::DateTime::TimePoint::duration>(earliest)));
}

void DescribeContract(foundation::serialization::Contract<MessageState>& c) { DescribeState(c, "MessageState"); }
void DescribeContract(foundation::serialization::Contract<TeaserState>& c) { DescribeState(c, "TeaserState"); }

}  // namespace tarvolin::services::promotion::models

// The message records of the rate, update and system services ("v1/GetRateMessages/",
// "v1/GetUpdateMessages/", "v1/GetSystemMessages/") and the stored state of one message. The answers
// are read with ServiceJson; the cached lists and the state files use the toolkit's JsonSerializer.
// `Condition` and `Type` are set inside the client and never stored.
//
// Reading an answer drops (and says so on standard error) an active message without "CacheSettings"
// or "ShowSettings", keeping the others; a null list reads as empty; a withdrawn message needs only
// its Id.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/serialization/Contract.h"
#include "platform/core/DateTime.h"
#include "services/promotion/TeaserModels.h"

namespace tarvolin::services::promotion::models {

enum class MessageType : std::int32_t { Rate = 0, Update = 1, System = 2 };
enum class ButtonType : std::int32_t { Update = 0, Cancel = 1, Rate = 2, Close = 3, Later = 4 };

struct ModuleButton {
  std::optional<std::string> Title;
  ButtonType Type = ButtonType::Update;
};
inline void DescribeContract(foundation::serialization::Contract<ModuleButton>& c) {
  c.Name("ModuleButton", "PromotionService.Models").Field("Title", &ModuleButton::Title).Field("Type", &ModuleButton::Type);
}

struct MessageResponse {
  std::int32_t Id = 0;
  std::optional<std::string> Title;
  std::optional<std::string> Content;
  std::vector<ModuleButton> Buttons;
  std::optional<models::CacheSettings> CacheSettings;
  std::optional<models::ShowSettings> ShowSettings;
  std::optional<models::DelaySettings> DelaySettings;
  /// Set by the cacher: Created or Modified for the messages it merged.
  models::Condition Condition = models::Condition::NotModified;
  /// Set by the module before the message starts; chooses the state file's folder.
  MessageType Type = MessageType::Rate;

  bool IsNeedCache() const { return CacheSettings && CacheSettings->IsNeedCache; }
};
inline void DescribeContract(foundation::serialization::Contract<MessageResponse>& c) {
  c.Name("MessageResponse", "PromotionService.Models")
      .Field("Id", &MessageResponse::Id)
      .Field("Title", &MessageResponse::Title)
      .Field("Content", &MessageResponse::Content)
      .Field("Buttons", &MessageResponse::Buttons)
      .Field("CacheSettings", &MessageResponse::CacheSettings)
      .Field("ShowSettings", &MessageResponse::ShowSettings)
      .Field("DelaySettings", &MessageResponse::DelaySettings);
}

using MessageList = std::vector<std::shared_ptr<MessageResponse>>;

struct CompositeMessageResponse {
  MessageList ActiveMessages;
  MessageList DeletedMessages;
  std::int64_t MessageVersion = 0;
};
void DescribeContract(foundation::serialization::Contract<CompositeMessageResponse>& c);

/// What a message or teaser state file holds.
struct PromotionState {
  /// The default LaterDate: the earliest whole second the date type holds, in UTC.
  static platform::DateTime EarliestDate();

  bool IsCancelled = false;
  std::int32_t LaunchedCount = 0;
  bool IsNeedShowLater = false;
  platform::DateTime LaterDate = EarliestDate();
};

struct MessageState : PromotionState {};
void DescribeContract(foundation::serialization::Contract<MessageState>& c);

struct TeaserState : PromotionState {};
void DescribeContract(foundation::serialization::Contract<TeaserState>& c);

}  // namespace tarvolin::services::promotion::models

// The banner server's list of banners for one strip size, and the view counts sent back to it. The
// list is read with ServiceJson (wire names below) and kept in the cache with the toolkit's
// JsonSerializer; the view counts are kept in their file the same way.
//
// A list whose banner has an "ImageUri" or "RedirectUri" that is not an absolute address, or a
// "Redirect" that is not GUID text, does not read at all: one bad banner makes the whole answer
// unusable, as an answer that is not JSON does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/serialization/Contract.h"
#include "platform/core/Guid.h"

namespace tarvolin::services::banners {

enum class BannerState : std::int32_t { Unknown = 0, Normal = 1, Failed = 2, Empty = 3 };
enum class BannerType : std::int32_t { Self = 0, Microsoft = 1, AdDuplex = 2 };
enum class AdvertisementType : std::int32_t {
  AdDuplex = 0,
  AdMob = 1,
  AdMobInterstitial = 2,
  InMobi = 3,
  InnerActive = 4,
  TapIt = 5,
  Microsoft = 6,
  Undefined = 7
};
enum class BannerSwitcherState : std::int32_t { Banners = 0, None = 1 };

/// True for an absolute address: a scheme ("letter, then letters, digits, '+', '-', '.'") and ':'
/// followed by something, with no blank or control character anywhere.
bool IsAbsoluteUri(std::string_view text);

struct BannerResponse {
  /// The image's address; in a provider's working copy the address of its local file.
  std::optional<std::string> ImageUri;
  /// The banner's identifier: the key of its view count and its click report.
  std::optional<platform::Guid> Redirect;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::optional<std::string> StoreId;
  /// Opened when the banner is activated; absent: the banner is not clickable.
  std::optional<std::string> RedirectUri;
  std::optional<std::string> XamlTemplate;
  std::optional<std::string> AdditionalInfo;

  BannerResponse Clone() const { return *this; }
  /// Refuses (SerializationException) an address that is not absolute.
  void CheckAddresses() const;
};
void DescribeContract(foundation::serialization::Contract<BannerResponse>& c);

struct AdvertisementResponse {
  std::optional<std::string> ProviderName;
  std::optional<std::string> AdvertisementId;
  std::optional<std::string> ApplicationId;
  /// ProviderName as an AdvertisementType name in any case; Undefined for another or none.
  AdvertisementType ProviderType = AdvertisementType::Undefined;

  void SettleProviderType();
};
void DescribeContract(foundation::serialization::Contract<AdvertisementResponse>& c);

struct BannerAdvertisementResponse {
  std::optional<std::vector<BannerResponse>> Banners;
  std::optional<std::vector<std::shared_ptr<AdvertisementResponse>>> Advertisements;

  /// A copy whose banners are clones and whose advertisement list holds the same objects.
  BannerAdvertisementResponse Copy() const { return *this; }
};
void DescribeContract(foundation::serialization::Contract<BannerAdvertisementResponse>& c);

/// Views of one banner not yet accepted by the server.
struct BannerViewResponse {
  platform::Guid ImageId;
  std::int32_t Count = 0;
};
void DescribeContract(foundation::serialization::Contract<BannerViewResponse>& c);

}  // namespace tarvolin::services::banners

/*
 * Ties the JSON of the banner server and of the view count store to the model types. The
 * DescribeContract overloads give each member its wire name, and two of them register a step that
 * runs after reading: one refuses addresses that are not absolute, the other derives the
 * provider's enum value from its name. A throw from the first ends the whole read, which
 * BannerParser reports as ParsingError.
 */
#include "services/banners/BannerModels.h"

#include <array>
#include <cctype>

#include "platform/core/Exceptions.h"

namespace tarvolin::services::banners {

namespace fs = foundation::serialization;

bool IsAbsoluteUri(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  // Taken as unsigned, bytes above 0x7f pass, so UTF-8 text is accepted; as signed values they
  // could fall below 0x20 and be refused.
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

void BannerResponse::CheckAddresses() const {
  if (ImageUri && !IsAbsoluteUri(*ImageUri))
    throw platform::SerializationException("'" + *ImageUri + "' is not an absolute image address.");
  if (RedirectUri && !IsAbsoluteUri(*RedirectUri))
    throw platform::SerializationException("'" + *RedirectUri + "' is not an absolute target address.");
}

void DescribeContract(fs::Contract<BannerResponse>& c) {
  c.Name("BannerResponse", "Banner.Models")
      .Field("ImageUri", &BannerResponse::ImageUri)
      .Field("Redirect", &BannerResponse::Redirect)
      .Field("Width", &BannerResponse::Width)
      .Field("Height", &BannerResponse::Height)
      .Field("StoreId", &BannerResponse::StoreId)
      .Field("RedirectUri", &BannerResponse::RedirectUri)
      .Field("XamlTemplate", &BannerResponse::XamlTemplate)
      .Field("AdditionalInfo", &BannerResponse::AdditionalInfo)
      .AfterReading(&BannerResponse::CheckAddresses);
}

void AdvertisementResponse::SettleProviderType() {
  // The index is cast to AdvertisementType below, so the order here must match the enum's values:
  // "admob" matches at i = 1, which is AdMob.
  static constexpr std::array<const char*, 7> names = {"AdDuplex", "AdMob", "AdMobInterstitial", "InMobi",
                                                       "InnerActive", "TapIt", "Microsoft"};
  // Set first, so an object settled again does not keep the type of an earlier name.
  ProviderType = AdvertisementType::Undefined;
  if (!ProviderName) return;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string_view name = names[i];
    if (name.size() != ProviderName->size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size() && same; ++k)
      same = std::tolower(static_cast<unsigned char>(name[k])) ==
             std::tolower(static_cast<unsigned char>((*ProviderName)[k]));
    if (same) {
      ProviderType = static_cast<AdvertisementType>(i);
      return;
    }
  }
}

// Wire names differ from the members here: "PublisherId" fills ApplicationId. ProviderType has no
// field, so it is derived after each read rather than stored.
void DescribeContract(fs::Contract<AdvertisementResponse>& c) {
  c.Name("AdvertismentResponse", "Banner.Models")
      .Field("ProviderName", &AdvertisementResponse::ProviderName)
      .Field("AdvertismentId", &AdvertisementResponse::AdvertisementId)
      .Field("PublisherId", &AdvertisementResponse::ApplicationId)
      .AfterReading(&AdvertisementResponse::SettleProviderType);
}

void DescribeContract(fs::Contract<BannerAdvertisementResponse>& c) {
  c.Name("BannerAdvertismentResponse", "Banner.Models")
      .Field("Banners", &BannerAdvertisementResponse::Banners)
      .Field("Advertisments", &BannerAdvertisementResponse::Advertisements);
}

void DescribeContract(fs::Contract<BannerViewResponse>& c) {
  c.Name("BannerView", "Banner.Models")
      .Field("ImageId", &BannerViewResponse::ImageId)
      .Field("Count", &BannerViewResponse::Count);
}

}  // namespace tarvolin::services::banners

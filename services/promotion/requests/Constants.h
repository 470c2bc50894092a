// The promotion server's services: one host per service on the promotion server ("http://{sub-domain}.
// {domain}/{path}", the domain from the local setting "PromotionServerDomain", a port may follow it)
// and one port per service on the test server ("http://{address}:{port}/{path}", the address from the
// local setting "PromotionTestServerAddress"). Also the platform texts the identification headers send
// and the paths of the promotion state files.
#pragma once

#include <string>

namespace tarvolin::services::promotion {

struct Constants {
  static constexpr const char* ServerDomainSettingKey = "PromotionServerDomain";
  static constexpr const char* TestServerAddressSettingKey = "PromotionTestServerAddress";

  static constexpr const char* ServerAddressPattern = "http://{0}.{domain}/{1}";
  static constexpr const char* TestServerAddressPattern = "http://{address}:{0}/{1}";

  static constexpr const char* LinkAvailableServices = "v1/GetAvailableServices/";
  static constexpr const char* LinkGetTeasersService = "v1/GetTeasers/";
  static constexpr const char* LinkRegisterUserTeaserCache = "v1/RegisterUserTeaserCache/";
  static constexpr const char* LinkGetRateService = "v1/GetRateMessages/";
  static constexpr const char* LinkGetUpdateService = "v1/GetUpdateMessages/";
  static constexpr const char* LinkGetSystemService = "v1/GetSystemMessages/";
  static constexpr const char* LinkRegisterUserCache = "v1/RegisterUserCache/";
  static constexpr const char* LinkRegisterVote = "v1/RegisterUserVote/";

  static constexpr const char* DomenPartCoreApi = "coreapi";
  static constexpr const char* DomenPartTeasersService = "teaser";
  static constexpr const char* DomenPartRateService = "ratemessage";
  static constexpr const char* DomenPartUpdateService = "updatemessage";
  static constexpr const char* DomenPartSystemService = "systemmessage";

  static constexpr const char* TestPortCoreApi = "27650";
  static constexpr const char* TestPortTeasersService = "27655";
  static constexpr const char* TestPortRateService = "27660";
  static constexpr const char* TestPortUpdateService = "27680";
  static constexpr const char* TestPortSystemService = "27670";

  static constexpr const char* ServicesCacheKey = "ServicesCache";
  static constexpr const char* TeaserCacheKey = "TeaserCache";
  static constexpr const char* RateMessageCacheKey = "RateMessageCache";
  static constexpr const char* UpdateMessageCacheKey = "UpdateMessageCache";
  static constexpr const char* SystemMessageCacheKey = "SystemMessageCache";

  static constexpr const char* VersionWindows10 = "Windows 10";
  static constexpr const char* PlatformDesktop = "desktop";
  static constexpr const char* PlatformMobile = "mobile";
  static constexpr const char* PlatformXbox = "xbox";
  static constexpr const char* WindowsDesktopFamilyName = "Windows.Desktop";
  static constexpr const char* WindowsMobileFamilyName = "Windows.Mobile";
  static constexpr const char* WindowsXboxFamilyName = "Windows.Xbox";

  static constexpr const char* RatePathFormat = "Messages/Rate/{0}.mst";
  static constexpr const char* UpdatePathFormat = "Messages/Update/{0}.mst";
  static constexpr const char* SystemPathFormat = "Messages/System/{0}.mst";
  static constexpr const char* TeaserStatePathFormat = "Teasers/{0}.tst";
  static constexpr const char* TeaserXamlPathFormat = "Teasers/{0}.tml";

  /// The production sub-domain of a service path (exact comparison); empty for a path not in the table.
  static std::string SubDomainOf(const std::string& path);
  /// The test server port of a service path; empty for a path not in the table.
  static std::string TestPortOf(const std::string& path);
};

}  // namespace tarvolin::services::promotion

// SupportProvider: the about panel's two links to the maker. "More apps" opens the store's listing of
// the publisher's applications; "Send feedback" opens the person's mail program with a mail whose
// subject and body describe the application and the machine (the wording of the publisher's row, see
// SupportMailTemplate). Both return at once; when nothing could be opened (no store address, no mail
// program) a short toast says so rather than the key doing nothing.
#pragma once

#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "services/support/PackageData.h"
#include "services/support/SupportMailTemplate.h"
#include "workflow/providers/ISupportProvider.h"

namespace tarvolin::services::support {

class SupportProvider final : public workflow::ISupportProvider {
 public:
  static constexpr const char* UriDecodedNewLine = "%0d%0a";
  static constexpr const char* SpaceLabel = " ";
  static constexpr const char* UrlToSeeOurAppsWinRTPattern = "ms-windows-store:Publisher?name={0}";
  static constexpr const char* UrlToSeeOurAppsWPPattern = "ms-windows-store:search?publisher={0}";
  static constexpr const char* WindowsConst = "WINDOWS";

  /// The shared provider.
  static std::shared_ptr<SupportProvider> Instance();

  void SeeMoreApps() override;
  void SendFeedbackEmail() override;
  /// What SeeMoreApps and SendFeedbackEmail start, to be awaited: each completes with whether the
  /// launcher opened the address.
  platform::async::Task<bool> SeeMoreAppsAsync();
  platform::async::Task<bool> SendFeedbackEmailAsync();

  /// The application's and the machine's details, collected afresh.
  platform::async::Task<PackageData> GetPackageDataAsync();
  /// The mailbox of the running package's publisher, else "unknown publisher".
  std::string GetPublisherSupportMail() const;

  /// The store link to the publisher's applications for a system named `operatingSystem`.
  static std::string MoreAppsUri(const std::string& publisher, const std::string& operatingSystem);
  /// The "mailto:" address of the feedback mail for `data`.
  static std::string CreateUriForLetter(const PackageData& data);
  /// `data` without "#" and "&" (and, in a subject, "%").
  static std::string DeleteSystemUriSymbols(std::string data, bool isSubject);
  /// The marketing name of a kernel version ("10.0" → "10", "6.3" → "8.1", "6.2" → "8.0"); "xx" else.
  static std::string MarketingVersion(const std::string& kernelVersion);
  /// Every byte but letters, digits and "-._~" written as %XX.
  static std::string PercentEncode(const std::string& text);
};

}  // namespace tarvolin::services::support

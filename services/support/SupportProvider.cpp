/*
 * Builds and opens two links: a feedback mail already filled with details of the application and
 * machine, and the store page with the publisher's other applications. For the mail,
 * GetPackageDataAsync gathers the values, CreateUriForLetter puts them into the publisher's
 * wording and encodes them, and the workflow's link opener takes the result. The plain methods at
 * the end start the same work without waiting for it.
 */
#include "services/support/SupportProvider.h"

#include <algorithm>
#include <cctype>

#include "platform/appmodel/CultureInfo.h"
#include "platform/appmodel/Package.h"
#include "platform/async/Tasks.h"
#include "platform/system/EasClientDeviceInformation.h"
#include "platform/system/GeographicRegion.h"
#include "services/common/WindowsStoreSystemInformation.h"
#include "workflow/providers/LinkOpener.h"

namespace tarvolin::services::support {

namespace {

// Replaces only the first "{0}" and doesn't look at the value again. In "Version: {0}" it is found
// at 9, and the rest is taken from 12, just past its three characters. A pattern without it is
// returned as it is.
std::string Fill(const std::string& pattern, const std::string& value) {
  auto at = pattern.find("{0}");
  return at == std::string::npos ? pattern : pattern.substr(0, at) + value + pattern.substr(at + 3);
}

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Removes line breaks and tabs along with the other control bytes, so a value stays on the one
// line its pattern gives it.
std::string WithoutControlCharacters(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }),
             text.end());
  return text;
}

std::string ValueOf(const PackageData& data, MailField field) {
  switch (field) {
    case MailField::AppName: return data.AppName;
    case MailField::Version: return data.Version;
    case MailField::Architecture: return data.Architecture;
    case MailField::Culture: return data.Culture;
    case MailField::Region: return data.Region;
    case MailField::Device: return data.Device;
    case MailField::Model: return data.Model;
    case MailField::WindowsVersion: return data.WindowsVersion;
  }
  // Reached only by a number outside the enum. The switch has no default, so compilers can warn
  // when a new field is added without a case.
  return {};
}

// The architecture this package was built for, by the names the store gives them.
std::string PackageArchitecture() {
#if defined(__x86_64__)
  return "X64";
#elif defined(__aarch64__)
  return "Arm64";
#elif defined(__i386__)
  return "X86";
#elif defined(__arm__)
  return "Arm";
#else
  return "Neutral";
#endif
}

// The body as its lines: template line breaks ("%0d%0a") split the text; each piece is cleaned and
// percent-encoded alone, so a value's own "%" reaches the mail as a "%" and only the template's
// breaks are breaks.
std::string EncodeBody(const std::string& raw) {
  const std::string marker = SupportProvider::UriDecodedNewLine;
  std::string encoded;
  std::size_t start = 0;
  while (true) {
    auto at = raw.find(marker, start);
    // The last piece runs to the end of the text. "A b%0d%0a" gives "A%20b", the break, and then
    // an empty piece, since start equals the size by then and substr allows that.
    auto piece = raw.substr(start, at == std::string::npos ? std::string::npos : at - start);
    encoded += SupportProvider::PercentEncode(SupportProvider::DeleteSystemUriSymbols(piece, false));
    if (at == std::string::npos) break;
    encoded += marker;
    start = at + marker.size();
  }
  return encoded;
}

}  // namespace

std::shared_ptr<SupportProvider> SupportProvider::Instance() {
  static auto provider = std::make_shared<SupportProvider>();
  return provider;
}

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes: the bytes C3
// A9 give "%C3%A9". The two halves of each byte pick the hex digits.
std::string SupportProvider::PercentEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// "#" and "&" are dropped from both parts of the mail. "%" goes only from the subject: "50% &
// more" keeps its percent sign in the body but loses it there.
std::string SupportProvider::DeleteSystemUriSymbols(std::string data, bool isSubject) {
  data.erase(std::remove_if(data.begin(), data.end(),
                            [isSubject](char c) { return c == '#' || c == '&' || (isSubject && c == '%'); }),
             data.end());
  return data;
}

// Compares the whole text, so "10.0" gives "10" while a longer form such as "10.0.1" gives "xx".
std::string SupportProvider::MarketingVersion(const std::string& kernelVersion) {
  if (kernelVersion == "6.3") return "8.1";
  if (kernelVersion == "6.2") return "8.0";
  if (kernelVersion == "10.0") return "10";
  return "xx";
}

std::string SupportProvider::MoreAppsUri(const std::string& publisher, const std::string& operatingSystem) {
  std::string upper = operatingSystem;
  // Upper-cased so that the comparison with WindowsConst doesn't depend on how the system's name
  // is capitalised.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  const char* pattern = upper == WindowsConst ? UrlToSeeOurAppsWinRTPattern : UrlToSeeOurAppsWPPattern;
  return Fill(pattern, PercentEncode(publisher));
}

// Starts from the fallback row, so a publisher without a row still gets a complete mail, only with
// no recipient. The mailbox goes into the link unencoded; ConfiguredMailbox has already refused
// the characters that would end it there.
std::string SupportProvider::CreateUriForLetter(const PackageData& data) {
  auto rows = SupportMailTemplate::Rows();
  auto row = SupportMailTemplate::Fallback();
  for (const auto& candidate : rows)
    if (candidate.PublisherName == data.Publisher) row = candidate;

  // Encoding must come last: the clean-up removes "%" from a subject and would destroy the
  // escapes.
  auto subject = PercentEncode(DeleteSystemUriSymbols(WithoutControlCharacters(Fill(row.SubjectPattern, data.AppName)), true));
  std::string emptyLines;
  for (int i = 0; i < 4; ++i) emptyLines += UriDecodedNewLine;
  std::string body = row.HintBeforeEmptyLines ? row.Hint + emptyLines : emptyLines + row.Hint;
  body += row.Heading;
  // The row's own order decides the order of the lines. Each one ends in the template's break,
  // which EncodeBody keeps as a break.
  for (const auto& [field, pattern] : row.Lines)
    body += Fill(pattern, WithoutControlCharacters(ValueOf(data, field))) + UriDecodedNewLine;
  return "mailto:" + row.Mailbox + "?Subject=" + subject + "&Body=" + EncodeBody(body);
}

// With no row for the publisher, which includes the case of no mailbox being set, the result is a
// phrase and not an address.
std::string SupportProvider::GetPublisherSupportMail() const {
  auto publisher = platform::appmodel::Package::Current()->PublisherDisplayName();
  for (const auto& row : SupportMailTemplate::Rows())
    if (row.PublisherName == publisher) return row.Mailbox;
  return "unknown publisher";
}

// The rating, the person's address and the message keep their initial values; the mail's wording
// has no field for them.
platform::async::Task<PackageData> SupportProvider::GetPackageDataAsync() {
  PackageData data;
  platform::system::EasClientDeviceInformation device;
  auto survey = common::WindowsStoreSystemInformation::GetWindowsVersionAsync();
  auto windowsVersion = MarketingVersion(co_await survey);
  auto package = platform::appmodel::Package::Current();
  const auto& v = package->Id().Version;
  data.AppName = package->DisplayName();
  data.Version = std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Build) + "." +
                 std::to_string(v.Revision);
  data.Publisher = package->PublisherDisplayName();
  data.Architecture = PackageArchitecture();
  data.Region = platform::system::GeographicRegion().DisplayName();
  data.Culture = platform::appmodel::CultureInfo::CurrentUICulture()->Name();
  data.Device = device.SystemManufacturer();
  data.Model = device.SystemSku();
  data.WindowsVersion = device.OperatingSystem() + SpaceLabel + windowsVersion;
  auto agent = common::WindowsStoreSystemInformation::GetSystemUserAgent();
  data.UserAgent = co_await agent;
  // Replaced so that the subject still reads as a phrase, "Application feedback", when the package
  // has no name to show.
  if (IsBlank(data.AppName)) data.AppName = "Application";
  co_return data;
}

platform::async::Task<bool> SupportProvider::SeeMoreAppsAsync() {
  auto uri = MoreAppsUri(platform::appmodel::Package::Current()->PublisherDisplayName(),
                         platform::system::EasClientDeviceInformation().OperatingSystem());
  auto opening = workflow::OpenLinkOrSayAsync(uri, workflow::StoreNotOpenedText());
  bool opened = co_await opening;
  co_return opened;
}

platform::async::Task<bool> SupportProvider::SendFeedbackEmailAsync() {
  auto collect = GetPackageDataAsync();
  auto data = co_await collect;
  auto opening =
      workflow::OpenLinkOrSayAsync(CreateUriForLetter(data), "No mail program could be opened for the feedback mail.");
  bool opened = co_await opening;
  co_return opened;
}

// The task's result is dropped here; a caller that needs to know whether the link opened awaits
// SeeMoreAppsAsync instead.
void SupportProvider::SeeMoreApps() { platform::async::FireAndForget(SeeMoreAppsAsync()); }

void SupportProvider::SendFeedbackEmail() { platform::async::FireAndForget(SendFeedbackEmailAsync()); }

}  // namespace tarvolin::services::support

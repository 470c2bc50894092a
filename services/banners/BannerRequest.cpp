/*
 * Collects the identification headers once per process and carries out single HTTP exchanges. The
 * headers sit in one static object behind a mutex: the Request constructor copies them through
 * DefaultHeaders, which fills them on first use, and ResetDefaultHeaders empties them so that the
 * next call fills them again. SendAsync turns a failed exchange into an answer with Answered false
 * and leaves the status code for Request to judge.
 */
#include "services/banners/BannerRequest.h"

#include <mutex>

#include "platform/appmodel/CultureInfo.h"
#include "platform/appmodel/Package.h"
#include "platform/core/Exceptions.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequestException.h"
#include "platform/system/EasClientDeviceInformation.h"
#include "platform/system/GeographicRegion.h"
#include "services/common/HeaderValue.h"
#include "services/common/RequestExchange.h"

namespace tarvolin::services::banners {

namespace {

struct DefaultHeaderState {
  std::mutex mutex;
  bool initialized = false;
  HeaderList headers;
  std::filesystem::path sysRoot = "/sys";
};

DefaultHeaderState& HeaderState() {
  static DefaultHeaderState state;
  return state;
}

// Cleans before testing for empty, so a value with nothing left after cleaning also becomes
// "Undefined".
std::string OrUndefined(const std::string& value) {
  auto clean = common::CleanHeaderValue(value);
  return clean.empty() ? std::string(RequestCore::Undefined) : clean;
}

}  // namespace

std::string RequestCore::GetRightRegion() { return platform::system::GeographicRegion().CodeTwoLetter(); }

// The lock is held while the device is read, so a second thread waits and then finds the list
// filled.
void RequestCore::InitializeDefaultHeaders() {
  auto& state = HeaderState();
  std::lock_guard lock(state.mutex);
  if (state.initialized) return;
  std::string manufacturer = Undefined, product = Undefined;
  std::optional<std::string> displayName;
  // Values read before a throw stay: if the package look-up throws, manufacturer and product are
  // kept and only the display name header is left out.
  try {
    platform::system::EasClientDeviceInformation device(state.sysRoot);
    manufacturer = OrUndefined(device.SystemManufacturer());
    product = OrUndefined(device.SystemProductName());
    auto package = platform::appmodel::Package::Current();
    displayName = common::CleanHeaderValue(package->DisplayName() + " (" + package->PublisherDisplayName() + ", " +
                                           WindowsVersion + ")");
  } catch (const std::exception&) {
  }
  // The list ends up with five to seven entries: these four, X-Region even when its value is
  // empty, and the display name and language when there is one.
  HeaderList headers{{"X-Device-Manufacturer", manufacturer},
                     {"X-Device-Name", product},
                     {"X-Device-Os", WindowsVersion},
                     {"X-Package-Os", WindowsVersion}};
  if (displayName) headers.emplace_back("X-Application-DisplayName", *displayName);
  headers.emplace_back("X-Region", common::CleanHeaderValue(GetRightRegion()));
  // The invariant culture has no name; an empty header line would say nothing.
  if (auto culture = common::CleanHeaderValue(platform::appmodel::CultureInfo::CurrentUICulture()->Name());
      !culture.empty())
    headers.emplace_back("Accept-Language", culture);
  state.headers = std::move(headers);
  state.initialized = !state.headers.empty();
}

// The mutex is not recursive, so InitializeDefaultHeaders must have released it before it is
// locked here.
HeaderList RequestCore::DefaultHeaders() {
  InitializeDefaultHeaders();
  auto& state = HeaderState();
  std::lock_guard lock(state.mutex);
  return state.headers;
}

// Requests already built keep the headers they copied; only later ones see the new reading.
void RequestCore::ResetDefaultHeaders(std::filesystem::path sysRoot) {
  auto& state = HeaderState();
  std::lock_guard lock(state.mutex);
  state.initialized = false;
  state.headers.clear();
  state.sysRoot = std::move(sysRoot);
}

platform::async::Task<ExchangeAnswer> RequestCore::SendAsync(std::string method, std::string link, HeaderList headers,
                                                             std::optional<std::string> body, std::string contentType) {
  ExchangeAnswer answer;
  // Declared outside the try so that an empty value after it means the exchange brought nothing
  // back.
  std::optional<platform::net::HttpResponseMessage> response;
  try {
    platform::net::HttpClient client;
    client.SetTimeout(std::chrono::seconds(TimeoutSeconds));
    // The same limit as ServiceJson's text size, so a body too long for the parser is already
    // refused while it is received.
    client.SetMaxResponseContentBufferSize(common::ServiceJson::MaxTextSize);
    for (const auto& [name, value] : headers)
      client.DefaultRequestHeaders().Add(name, common::CleanHeaderValue(value));
    // The comparison is exact: any text other than "POST" goes out as GET.
    platform::net::HttpRequestMessage message(method == "POST" ? platform::net::HttpMethod::Post()
                                                               : platform::net::HttpMethod::Get(),
                                              link);
    // Without a body no content is set, and contentType is then unused.
    if (body && !body->empty())
      message.SetContent(platform::net::HttpContent(std::vector<std::uint8_t>(body->begin(), body->end()),
                                                    common::CleanHeaderValue(contentType)));
    auto sending = client.SendAsync(std::move(message));
    response = co_await sending.ConfigureAwait(false);
  } catch (const std::exception&) {
    // Unreachable, broken, silent, too large, or a link the client refuses: no answer.
  }
  // Answered is still false here, which Request::Finish reports as NetworkError.
  if (!response) co_return answer;
  answer.Answered = true;
  answer.StatusCode = response->StatusCode();
  // For a status outside 2xx this text becomes the error's message, so an empty phrase is replaced
  // by the standard one for the code.
  answer.ReasonPhrase = response->ReasonPhrase().empty()
                            ? common::RequestExchange::StandardReasonPhrase(response->StatusCode())
                            : response->ReasonPhrase();
  answer.Body = response->ContentString();
  co_return answer;
}

}  // namespace tarvolin::services::banners

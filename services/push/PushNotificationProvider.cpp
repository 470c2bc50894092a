/*
 * Two separate paths meet here: registering or removing the push channel at the hub, and opening
 * what a push launch carries. PushRequestAsync serves both registration and removal: it checks the
 * device, obtains the hub's coordinates, opens the channel and then calls the hub.
 * ApplicationLaunchAsync sorts launch arguments into an address or a payload and passes the
 * address to LaunchUri, which holds it until activated_ is completed; a payload's report then runs
 * as a task of its own, listed in redirects_ under mutex_. Both paths get the server's address
 * from ServerLink, so the device check decides which server they talk to.
 */
#include "services/push/PushNotificationProvider.h"

#include <algorithm>
#include <cctype>

#include "platform/appmodel/DeviceFamily.h"
#include "platform/appmodel/Package.h"
#include "platform/async/Tasks.h"
#include "platform/core/Base64.h"
#include "platform/core/Utf8.h"
#include "platform/net/HttpAddress.h"
#include "platform/net/HttpClient.h"
#include "platform/storage/KnownFolders.h"
#include "platform/system/Launcher.h"
#include "platform/system/PushNotificationChannelManager.h"
#include "services/common/AddressRule.h"
#include "services/common/HeaderValue.h"
#include "services/common/ServiceJson.h"
#include "services/push/ApplicationSettings.h"

namespace tarvolin::services::push {

namespace async = platform::async;

namespace {

// Empty text counts as blank, because all_of is true for an empty range. The unsigned char
// parameter keeps bytes above 0x7f within the range std::isspace accepts.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// CR and LF are among the refused bytes; inside a header value they would end its line. Bytes from
// 0x80 up pass.
bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// The coordinates request and the push report both take their client from here, so they share one
// time-out and one limit on the answer's size.
platform::net::HttpClient MakeClient(const std::shared_ptr<async::Clock>& clock) {
  platform::net::HttpClient client(clock);
  client.SetTimeout(PushNotificationProvider::RequestTimeout);
  client.SetMaxResponseContentBufferSize(PushNotificationProvider::MaxAnswerSize);
  return client;
}

class UnavailableHub final : public INotificationHub {
 public:
  async::Task<> RegisterNativeAsync(const std::string&, const std::vector<std::string>&) override { return Refuse(); }
  async::Task<> DeleteRegistrationsAsync(const std::string&) override { return Refuse(); }

 private:
  static async::Task<> Refuse() {
    throw std::runtime_error("No notification hub client is available.");
    // Not reached, but co_return is what makes this function a coroutine: the exception then
    // faults the task, as the interface promises, instead of leaving the call itself.
    co_return;
  }
};

}  // namespace

NotificationHubFactory UnavailableNotificationHubs() {
  return [](const std::string&, const std::string&) { return std::make_shared<UnavailableHub>(); };
}

async::Task<bool> DeviceChecker::CheckIsTestDeviceAsync() {
  try {
    auto lookup = platform::storage::KnownFolders::MusicLibrary()->GetItemAsync(Constants::TestFileNameKey);
    auto item = co_await lookup;
    // A lookup that completes without an item means no, just like one that throws.
    co_return item != nullptr;
  } catch (const std::exception&) {
    co_return false;
  }
}

PushNotificationProvider& PushNotificationProvider::Instance() {
  static PushNotificationProvider provider;
  return provider;
}

PushNotificationProvider::PushNotificationProvider(Options options) : options_(std::move(options)) {
  // Filled in once here so that PushRequestAsync can call the factory without a check; calling an
  // empty std::function throws.
  if (!options_.hubFactory) options_.hubFactory = UnavailableNotificationHubs();
}

// The port is added for a test device only: the setting "h" becomes "h:27560" before the path.
// Otherwise the setting is used as it stands and may bring its own port.
std::optional<std::string> PushNotificationProvider::ServerLink(bool isTestDevice, const std::string& path) {
  auto host = common::AddressRule::ReadSetting(isTestDevice ? Constants::PushTestServerAddressKey
                                                            : Constants::PushServerAddressKey);
  // These characters would end the host early or turn its beginning into user information, so the
  // setting can name a server but not change the path that is appended.
  if (host.empty() || host.find_first_of("/?#@\\") != std::string::npos) return std::nullopt;
  auto link = "http://" + host + (isTestDevice ? ":" + std::to_string(Constants::TestServerPort) : "") + path;
  if (!platform::net::HttpAddress::IsValid(link)) return std::nullopt;
  return link;
}

// This test also tells the two kinds of launch arguments apart: standard Base64 has no ":", so a
// payload can't pass as an address.
bool PushNotificationProvider::IsWellFormedAbsoluteUri(const std::string& text) {
  auto colon = text.find(':');
  // The first colon ends the scheme and needs text on both sides: ":a" and "a:" both fail. Later
  // colons are judged as ordinary address characters.
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char c = text[i];
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  static const std::string allowed = "-._~:/?#[]@!$&'()*+,;=";
  for (std::size_t i = colon + 1; i < text.size(); ++i) {
    unsigned char c = text[i];
    if (c == '%') {
      // Two hex digits must follow the "%". In "a:b%4" it stands at 3 and the size is 5, so 3 + 2
      // reaches the end and the text is refused; "a:b%41" passes, and the skip below moves i to
      // the last digit.
      if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        return false;
      i += 2;
      continue;
    }
    // Bytes from 0x80 up are refused first, so the result for them doesn't depend on what the
    // locale calls a letter.
    if (c >= 0x80 || (!std::isalnum(c) && allowed.find(static_cast<char>(c)) == std::string::npos)) return false;
  }
  return true;
}

async::Task<bool> PushNotificationProvider::InitializePushNotifications() {
  auto package = platform::appmodel::Package::Current();
  return PushRequestAsync(package->Id().Name, package->DisplayName(), package->PublisherDisplayName(),
                          ActionType::Register);
}

async::Task<bool> PushNotificationProvider::UnregisterAsync() {
  auto package = platform::appmodel::Package::Current();
  return PushRequestAsync(package->Id().Name, package->DisplayName(), package->PublisherDisplayName(),
                          ActionType::Unregister);
}

// Registering and removing need the same preparation, since a deletion also names the channel and
// goes through the hub. The texts are taken by value because the coroutine outlives the caller's
// expression. An exception at any step ends in false.
async::Task<bool> PushNotificationProvider::PushRequestAsync(std::string appId, std::string appName,
                                                             std::string publisherName, ActionType actionType) {
  try {
    auto check = DeviceChecker::CheckIsTestDeviceAsync();
    bool isTestDevice = co_await check;
    // This has to come before the question: GetResponseModel also gives nullopt without an
    // address, and the saved coordinates would then be used to reach the hub.
    if (!ServerLink(isTestDevice, Constants::ListenInfoPath)) co_return false;  // no push server: nothing is sent
    auto ask = GetResponseModel(appId, appName, publisherName, isTestDevice);
    auto model = co_await ask;
    // No readable answer falls back to the saved model, and a usable answer replaces it. An answer
    // with an empty text does neither: the saved model stays, and the check below ends the
    // request.
    if (!model) {
      model = ApplicationSettings::ReadFromSettings<ResponseModel>(Constants::SavedResponseModelKey);
    } else if (model->IsUsable()) {
      // Saved before the channel is opened, so a later failure at the channel or the hub doesn't
      // lose the coordinates.
      ApplicationSettings::WriteToSettings(Constants::SavedResponseModelKey, model);
    }
    if (!model || !model->IsUsable()) co_return false;
    auto open = platform::system::PushNotificationChannelManager::CreatePushNotificationChannelForApplicationAsync();
    auto channel = co_await open;
    auto hub = options_.hubFactory(model->HubName, model->ListenAccessString);
    if (!hub) co_return false;
    if (actionType == ActionType::Register) {
      // Tags are collected only for a registration; a deletion goes by the channel's address
      // alone.
      auto collect = GetTagsAsync(isTestDevice);
      auto tags = co_await collect;
      auto registration = hub->RegisterNativeAsync(channel.Uri, tags);
      co_await registration;
    } else {
      auto deletion = hub->DeleteRegistrationsAsync(channel.Uri);
      co_await deletion;
    }
    co_return true;
  } catch (const std::exception&) {
    co_return false;
  }
}

// A missing address, an unsuccessful status and an exception all come back as nullopt, so the
// caller can't tell them apart and treats each as "no answer". A model that was read is returned
// even if one of its texts is empty; checking that is the caller's part.
async::Task<std::optional<ResponseModel>> PushNotificationProvider::GetResponseModel(std::string appId,
                                                                                   std::string appName,
                                                                                   std::string publisherName,
                                                                                   bool isTestDevice) {
  auto link = ServerLink(isTestDevice, Constants::ListenInfoPath);
  if (!link) co_return std::nullopt;
  try {
    auto client = MakeClient(options_.clock);
    client.DefaultRequestHeaders().Add(Constants::Headers::AppId, common::CleanHeaderValue(appId));
    client.DefaultRequestHeaders().Add(Constants::Headers::AppName, common::CleanHeaderValue(appName));
    client.DefaultRequestHeaders().Add(Constants::Headers::PubliserName, common::CleanHeaderValue(publisherName));
    auto send = client.GetAsync(*link);
    auto answer = co_await send;
    if (!answer.IsSuccessStatusCode()) co_return std::nullopt;
    co_return common::ServiceJson::Read<ResponseModel>(answer.ContentString());
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

// The order is test, family, version: a desktop test device gets "test", "Desktop_10" and then the
// version text. A family other than these two adds no tag. Failures aren't caught here; during a
// registration they make PushRequestAsync complete with false.
async::Task<std::vector<std::string>> PushNotificationProvider::GetTagsAsync(bool isTestDevice) {
  std::vector<std::string> tags;
  if (isTestDevice) tags.emplace_back(Constants::Tags::TestTag);
  auto family = platform::appmodel::DeviceFamily::Current();
  if (family == platform::appmodel::DeviceFamily::Mobile) tags.emplace_back(Constants::Tags::Mobile10Tag);
  if (family == platform::appmodel::DeviceFamily::Desktop) tags.emplace_back(Constants::Tags::Desktop10Tag);
  auto survey = WindowsStoreSystemInfo::GetWindowsVersionAsync();
  auto version = co_await survey;
  // A blank version is left out so that the hub isn't given an empty tag.
  if (!IsBlank(version)) tags.push_back(version);
  co_return tags;
}

void PushNotificationProvider::ApplicationLaunch(const std::string& arguments) {
  async::FireAndForget(ApplicationLaunchAsync(arguments));
}

async::Task<> PushNotificationProvider::ApplicationLaunchAsync(std::string arguments) {
  // The size is compared first, so overlong arguments are dropped without being scanned or
  // decoded.
  if (arguments.size() > MaxArgumentsSize || IsBlank(arguments)) co_return;
  if (IsWellFormedAbsoluteUri(arguments)) {
    auto launch = LaunchUri(arguments);
    co_await launch;
    // A plain address carries no push identifier, so nothing is reported for it.
    co_return;
  }
  PushResult result;
  try {
    // Base64 as the system's decoder reads it: blanks and line breaks (base64 wraps its lines) are
    // passed over; anything else must be padded standard Base64.
    std::string compact;
    for (char c : arguments)
      if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
    auto bytes = platform::Base64::Decode(compact);
    std::string json(bytes.begin(), bytes.end());
    if (!platform::IsUtf8(json)) co_return;
    // A payload that is just the JSON word null describes no push and ends here. Blanks around it
    // don't count: in " null" followed by a line feed, first is 1 and last is 4, which cuts out
    // exactly four characters.
    auto first = json.find_first_not_of(" \t\r\n");
    auto last = json.find_last_not_of(" \t\r\n");
    if (first != std::string::npos && json.substr(first, last - first + 1) == "null") co_return;
    result = common::ServiceJson::Read<PushResult>(json);
  } catch (const std::exception&) {
    co_return;
  }
  // LaunchUri returns normally when it refuses the address or the launcher throws, so the report
  // below is still started. It does wait for the window, and the report waits with it.
  auto launch = LaunchUri(result.OptionalParameter);
  co_await launch;
  RegisterRedirect(result.PushId);
}

// The wait comes before the checks, so even an address that will be refused holds its caller until
// the window is activated.
async::Task<> PushNotificationProvider::LaunchUri(std::string uri) {
  auto activation = activated_.GetTask();
  co_await activation;
  // The form is tested again because a payload's address arrives here unchecked, unlike a plain
  // one.
  if (!IsWellFormedAbsoluteUri(uri) || !common::AddressRule::IsOpenable(uri)) co_return;
  try {
    auto launch = platform::system::Launcher::LaunchUriAsync(uri);
    co_await launch;
  } catch (const std::exception&) {
  }
}

void PushNotificationProvider::RegisterRedirect(std::string pushId) {
  // An identifier that can't stand in a header line sends nothing.
  if (pushId.size() > MaxPushIdSize || HasControlCharacter(pushId)) return;
  auto clock = options_.clock;
  // The task captures the clock and the identifier by value and calls a static method, so it
  // doesn't touch the provider. The lock below covers only the list.
  auto task = async::Run([clock, pushId = std::move(pushId)] { return SendRedirect(clock, pushId); });
  std::lock_guard lock(mutex_);
  redirects_.push_back(task);
}

std::vector<async::Task<>> PushNotificationProvider::RedirectRegistrations() const {
  std::lock_guard lock(mutex_);
  // Hands out a copy, so a caller can wait on the tasks without holding the lock.
  return redirects_;
}

// Runs apart from any registration, so it asks for the test device itself. The answer's status
// isn't looked at, and a failure ends the task quietly.
async::Task<> PushNotificationProvider::SendRedirect(std::shared_ptr<async::Clock> clock, std::string pushId) {
  try {
    auto check = DeviceChecker::CheckIsTestDeviceAsync();
    bool isTestDevice = co_await check;
    auto link = ServerLink(isTestDevice, Constants::RedirectInfoPath);
    if (!link) co_return;
    auto client = MakeClient(clock);
    client.DefaultRequestHeaders().Add(Constants::Headers::AppId,
                                       common::CleanHeaderValue(platform::appmodel::Package::Current()->Id().Name));
    // Sent unchanged, because RegisterRedirect has already refused long identifiers and those with
    // control characters.
    client.DefaultRequestHeaders().Add(Constants::Headers::PushId, pushId);
    auto send = client.GetAsync(*link);
    co_await send;
  } catch (const std::exception&) {
  }
}

}  // namespace tarvolin::services::push

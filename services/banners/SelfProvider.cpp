/*
 * Rotates banners through an image element and turns what happens there into view counts, click
 * reports and opened links. Start and Resume start the timer and attach the input handlers, then
 * draw a banner; the draw enters it in the process-wide list of shown identifiers, attaches the
 * picture handlers and only then sets the picture's address. An opened picture completes the
 * pending start and counts a view. Uploads and click reports go to the thread pool with copied
 * values, so they don't touch the provider's own fields.
 */
#include "services/banners/SelfProvider.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/async/Tasks.h"
#include "platform/system/StoreLinks.h"
#include "services/banners/BannerRequest.h"
#include "services/banners/BannerServer.h"
#include "services/banners/MetricProvider.h"
#include "services/common/AddressRule.h"
#include "workflow/providers/LinkOpener.h"

namespace tarvolin::services::banners {

using namespace platform::ui;

namespace {

// Guards the generator below, which is shared by the draws and by Seed.
std::mutex randomMutex;
std::mt19937& Generator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

// Holds one entry per strip showing a banner with an identifier, so an identifier shown by two
// strips is in it twice. It has no lock and relies on the UI thread.
std::vector<platform::Guid>& ShowingList() {
  static std::vector<platform::Guid> showing;
  return showing;
}

std::atomic<bool> isSendingMetricsNow{false};
// True once the first start of the run has claimed its upload.
std::atomic<bool> isSendMetricsByStart{false};

// The pattern must contain "{0}": without it, find returns npos and replace throws.
std::string FillPath(std::string pattern, const std::string& value) {
  pattern.replace(pattern.find("{0}"), 3, value);
  return pattern;
}

/// What a click on a banner whose target did not open says: the address, so the person can open it
/// another way, when it is one the banners may open (cut when very long), else only that it failed.
std::string NotOpenedText(const std::string& target, bool openable) {
  // A store link has its own text and returns before the address is added.
  if (openable && platform::system::StoreLinks::IsStoreLink(target)) return workflow::StoreNotOpenedText();
  std::string text = "The advertisement's page could not be opened";
  if (!openable) return text + ".";
  constexpr std::size_t longest = 200;
  if (target.size() <= longest) return text + ": " + target;
  // Cutting at byte 200 could split a UTF-8 character. If a two-byte character fills bytes 199 and
  // 200, byte 200 is a continuation byte, so the cut moves back to 199 and the whole character is
  // dropped.
  std::size_t cut = longest;
  while (cut > 0 && (static_cast<unsigned char>(target[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return text + ": " + target.substr(0, cut) + "\u2026";
}

/// Opens `target` when the address rule allows it; where nothing opens it, a toast says so. UI thread.
platform::async::Task<> OpenTargetAsync(std::string target) {
  if (!common::AddressRule::IsOpenable(target)) {
    workflow::SayNotOpened(NotOpenedText(target, false));
    co_return;
  }
  auto opening = workflow::OpenLinkOrSayAsync(target, NotOpenedText(target, true));
  co_await opening;
}

/// Reports the click of `id` to the banner server; thread pool.
platform::async::Task<> ReportClickAsync(platform::Guid id, std::string applicationId) {
  auto resolving = BannerServer::GetRigthServerPatternAsync();
  auto pattern = co_await resolving.ConfigureAwait(false);
  // Without a server pattern the click goes unreported; nothing keeps it for a later try.
  if (!pattern) co_return;
  auto request = std::make_shared<Request<int>>();
  request->SetHeader(BannerServer::ApplicationIdHeader, BannerServer::ApplicationIdOr(applicationId));
  auto executing = request->Execute(*pattern + FillPath(BannerServer::RedirectPath, id.ToString()));
  co_await executing.ConfigureAwait(false);
}

}  // namespace

// Lists the range, removes the excluded numbers and draws an index into what is left: for 0 to 3
// without 1, the candidates are 0 and 2 and the index is 0 or 1. An empty range gives
// inclusiveStart, so a caller using the result as an index must check for emptiness first.
int Randomizer::GetNextValue(int inclusiveStart, int exclusiveEnd, const std::vector<int>& except) {
  std::vector<int> candidates;
  for (int i = inclusiveStart; i < exclusiveEnd; ++i) candidates.push_back(i);
  if (candidates.empty()) return inclusiveStart;
  if (candidates.size() == 1) return candidates.front();
  std::vector<int> free;
  for (int candidate : candidates)
    if (std::find(except.begin(), except.end(), candidate) == except.end()) free.push_back(candidate);
  // With everything excluded the whole range is open again, which also keeps free.size() - 1 from
  // wrapping below zero.
  if (free.empty()) free = candidates;
  std::lock_guard lock(randomMutex);
  std::uniform_int_distribution<std::size_t> draw(0, free.size() - 1);
  return free[draw(Generator())];
}

void Randomizer::Seed(unsigned seed) {
  std::lock_guard lock(randomMutex);
  Generator().seed(seed);
}

const std::vector<platform::Guid>& SelfProvider::ShowingNow() { return ShowingList(); }

bool SelfProvider::IsSendingMetrics() { return isSendingMetricsNow; }

void SelfProvider::ResetRun(bool uploadAtFirstStart) {
  ShowingList().clear();
  isSendingMetricsNow = false;
  // The flag means "already done", hence the negation: with uploadAtFirstStart true it becomes
  // false, and the next Start finds it so and uploads.
  isSendMetricsByStart = !uploadAtFirstStart;
}

SelfProvider::SelfProvider(std::string bannerApplicationId, std::vector<BannerResponse> banners)
    : bannerApplicationId_(std::move(bannerApplicationId)), banners_(std::move(banners)) {
  // A banner without a picture can't be shown.
  std::erase_if(banners_, [](const BannerResponse& banner) { return !banner.ImageUri || banner.ImageUri->empty(); });
  metricTimer_.SetInterval(SendMetricInterval);
  metricTimer_.Tick.Add([this] { OnMetricTimerTick(); });
}

// The handlers capture this as a plain pointer, so they have to leave the elements before the
// provider is gone.
SelfProvider::~SelfProvider() {
  UnsubscribeFromImageEvents();
  UnsubscribeFromRoot();
}

platform::async::Task<bool> SelfProvider::Start(std::shared_ptr<UIElement> root, std::shared_ptr<Image> image) {
  // The tokens belong to the previous root, so they are removed before rootContainer_ points to
  // the new one.
  UnsubscribeFromRoot();
  rootContainer_ = root;
  bannerImage_ = image;
  metricTimer_.Start();
  SubscribeToRoot();
  // An earlier start that is still waiting gets false before its source is replaced; otherwise its
  // caller would wait forever.
  if (started_) started_->TrySetResult(false);
  // Made before the draw below, because the picture handlers complete it.
  started_.emplace();
  auto result = started_->GetTask();
  if (banners_.empty()) started_->TrySetResult(false);
  SetRandomImage();
  // The exchange lets just one start in the run upload at once; later uploads come from the timer.
  if (!isSendMetricsByStart.exchange(true)) OnMetricTimerTick();
  return result;
}

void SelfProvider::Stop() {
  UnsubscribeFromImageEvents();
  metricTimer_.Stop();
  // Takes the banner out of the shown list, so other strips may draw it again, and lets a later
  // Resume show even the same banner.
  SetCurrentBanner(std::nullopt);
  UnsubscribeFromRoot();
  // A start still waiting for its picture has lost it.
  if (started_) started_->TrySetResult(false);
}

void SelfProvider::Resume() {
  metricTimer_.Start();
  SubscribeToRoot();
  SetRandomImage();
}

void SelfProvider::SetRandomImage() {
  if (banners_.empty()) return;
  std::size_t pick = 0;
  if (banners_.size() > 1) {
    std::vector<int> excluded;
    // Each shown identifier excludes one banner, the last in the list that carries it. With three
    // banners and the second one on show, index 1 is excluded and the draw is between 0 and 2.
    // This strip's own banner is in the list too, so an update tends to move on; a banner without
    // identifier is never excluded.
    for (const auto& id : ShowingList()) {
      for (std::size_t i = banners_.size(); i-- > 0;)
        if (banners_[i].Redirect == id) {
          excluded.push_back(static_cast<int>(i));
          break;
        }
    }
    pick = static_cast<std::size_t>(Randomizer::GetNextValue(0, static_cast<int>(banners_.size()), excluded));
  }
  const auto& banner = banners_[pick];
  // A draw with the picture already current changes nothing: it is not reloaded and no further
  // view is counted.
  if (currentBanner_ && currentBanner_->ImageUri == banner.ImageUri) return;
  // The order matters: the handlers take the identifier to count from currentBanner_, and they
  // must be attached before the address is set, or the opening could be missed.
  SetCurrentBanner(banner);
  SubscribeToImageEvents();
  if (auto image = bannerImage_.lock()) {
    auto uri = banner.ImageUri.value_or(std::string());
    // The same picture again (a start after a stop) is opened again, so the start hears of it.
    if (image->Source() == uri) image->SetSource(std::string());
    image->SetSource(uri);
  }
}

void SelfProvider::SetCurrentBanner(const std::optional<BannerResponse>& banner) {
  auto& showing = ShowingList();
  if (currentBanner_ && currentBanner_->Redirect) {
    // Removes a single entry, so another strip showing the same banner keeps its own.
    auto found = std::find(showing.begin(), showing.end(), *currentBanner_->Redirect);
    if (found != showing.end()) showing.erase(found);
  }
  currentBanner_ = banner;
  if (banner && banner->Redirect) showing.push_back(*banner->Redirect);
}

void SelfProvider::SubscribeToImageEvents() {
  UnsubscribeFromImageEvents();
  auto image = bannerImage_.lock();
  if (!image) return;
  // A view is counted once the banner's picture is on screen: a picture that fails shows nothing.
  auto shown = currentBanner_ ? currentBanner_->Redirect : std::nullopt;
  // The identifier is captured by value, so the view goes to the banner these handlers were
  // attached for. They detach on the first event, which keeps it to one view per attachment.
  openedToken_ = image->ImageOpened.Add([this, shown](const std::any&, const RoutedEventArgs&) {
    UnsubscribeFromImageEvents();
    if (started_) started_->TrySetResult(true);
    if (shown)
      platform::async::FireAndForget(platform::async::Run(
          [metrics = MetricProvider::Instance(), id = *shown] { return metrics->IncrementMetricAsync(id); }));
  });
  failedToken_ = image->ImageFailed.Add([this](const std::any&, const ExceptionRoutedEventArgs&) {
    UnsubscribeFromImageEvents();
    if (started_) started_->TrySetResult(false);
  });
}

void SelfProvider::UnsubscribeFromImageEvents() {
  if (auto image = bannerImage_.lock()) {
    image->ImageOpened.Remove(openedToken_);
    image->ImageFailed.Remove(failedToken_);
  }
  // Zero stands for "no handler attached". An element that is already gone needs no removal, only
  // the reset.
  openedToken_ = failedToken_ = 0;
}

void SelfProvider::SubscribeToRoot() {
  // Start and Resume both come here, possibly with handlers still attached; a second set would
  // open the target twice per tap.
  UnsubscribeFromRoot();
  auto root = rootContainer_.lock();
  if (!root) return;
  tappedToken_ = root->Tapped.Add([this](const std::any&, TappedRoutedEventArgs& e) {
    e.Handled = true;
    Redirect();
  });
  keyToken_ = root->KeyDown.Add([this](const std::any&, KeyRoutedEventArgs& e) {
    // Other keys stay unhandled and go on to whoever else listens.
    if (e.Key != VirtualKey::Space && e.Key != VirtualKey::Enter) return;
    e.Handled = true;
    Redirect();
  });
}

void SelfProvider::UnsubscribeFromRoot() {
  if (auto root = rootContainer_.lock()) {
    root->Tapped.Remove(tappedToken_);
    root->KeyDown.Remove(keyToken_);
  }
  tappedToken_ = keyToken_ = 0;
}

void SelfProvider::OnMetricTimerTick() {
  // Copied here so that the pool thread doesn't read the provider's field.
  auto applicationId = bannerApplicationId_;
  platform::async::FireAndForget(platform::async::Run([applicationId] { return SendMetrics(applicationId); }));
}

void SelfProvider::Redirect() {
  // Without a target address a tap does nothing, not even report a click.
  if (!currentBanner_ || !currentBanner_->RedirectUri) return;
  auto opening = OpenTargetAsync(*currentBanner_->RedirectUri);
  platform::async::FireAndForget(opening);
  // The report doesn't wait for the opening and doesn't depend on its outcome.
  auto id = currentBanner_->Redirect;
  if (!id) return;
  auto applicationId = bannerApplicationId_;
  platform::async::FireAndForget(
      platform::async::Run([id = *id, applicationId] { return ReportClickAsync(id, applicationId); }));
}

platform::async::Task<> SelfProvider::SendMetrics(std::string bannerApplicationId) {
  // The exchange tests and sets in one step, so of two simultaneous ticks only one goes on.
  if (isSendingMetricsNow.exchange(true)) co_return;
  // Clears the flag on every way out from here, exceptions included. It is made after the check
  // above, so a call turned away there doesn't clear the flag of the upload under way.
  struct Clear {
    ~Clear() { isSendingMetricsNow = false; }
  } clear;
  auto metrics = MetricProvider::Instance();
  auto reading = metrics->GetMetricsAsync();
  auto entries = co_await reading.ConfigureAwait(false);
  if (entries.empty()) co_return;
  auto resolving = BannerServer::GetRigthServerPatternAsync();
  auto pattern = co_await resolving.ConfigureAwait(false);
  if (!pattern) co_return;
  auto request = std::make_shared<Request<int>>();
  request->Method = "POST";
  request->SetPostContent(entries);
  request->PostContentType = "application/json";
  request->SetHeader(BannerServer::ApplicationIdHeader, BannerServer::ApplicationIdOr(bannerApplicationId));
  auto executing = request->Execute(*pattern + BannerServer::RegisterViewPath);
  auto response = co_await executing.ConfigureAwait(false);
  // The counts stay where they are after a refusal, and a later upload sends them again.
  if (!response.IsSuccess()) co_return;
  // Hands back the very snapshot that was posted, so views counted since then are not taken off.
  auto removing = metrics->SubtractAsync(std::move(entries));
  co_await removing.ConfigureAwait(false);
}

}  // namespace tarvolin::services::banners

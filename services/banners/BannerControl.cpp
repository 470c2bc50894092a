/*
 * Shows a strip of rotating banner pictures, drawn from a provider that is looked up by the
 * control's own identifier. Loading the control or turning Visible on leads to StartAsync, which
 * either resumes the active provider or initializes again through InitializeAsync and
 * InitializeBannersAsync; a timer then asks the active provider for each update. Unloading or
 * turning Visible off goes through Stop. Since starts wait on asynchronous work, they share the
 * counter initialization_: a start that finds it changed after a wait gives way to whatever
 * changed it.
 */
#include "services/banners/BannerControl.h"

#include "foundation/files/FileSystemProvider.h"
#include "foundation/injection/Factory.h"
#include "foundation/network/NetworkInformationProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "platform/async/Tasks.h"
#include "platform/ui/DesignMode.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlReader.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "services/banners/BannerServer.h"

namespace tarvolin::services::banners {

using namespace platform::ui;

namespace {
const markup::XamlRegistration<BannerControl> bannerControlType("Banner.BannerControl", [](auto& t) {
  t.Base("UserControl").Properties({&BannerControl::ApplicationIdProperty, &BannerControl::VisibleProperty});
});

void SetWindowCursor(CoreCursorType cursor) {
  if (auto window = Window::Current()) window->SetPointerCursor(cursor);
}
}  // namespace

const DependencyProperty* BannerControl::ApplicationIdProperty() {
  static auto p = DependencyProperty::Register<std::string, BannerControl>("ApplicationId", std::string());
  return p;
}

const DependencyProperty* BannerControl::VisibleProperty() {
  static auto p = DependencyProperty::Register<bool, BannerControl>(
      "Visible", true, [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        static_cast<BannerControl&>(d).OnVisibleChanged(std::any_cast<bool>(e.NewValue));
      });
  return p;
}

// The markup is loaded before FindName, which has nothing to find until then. bannerImage_ is null
// when the markup has no Image of that name.
BannerControl::BannerControl() : controlIdentifier_(platform::Guid::NewGuid()) {
  imageUpdateTimer_.SetInterval(ChangeImageInterval);
  markup::XamlReader::LoadComponent(*this, MarkupUri);
  bannerImage_ = std::dynamic_pointer_cast<Image>(FindName("BannerImage"));
  ConfigureFactory();
  // Collapsed until it has something to show; a tab stop once shown, so the keyboard reaches it.
  SetVisibility(Visibility::Collapsed);
  SetIsTabStop(true);
  Loaded.Add([this](const std::any&, const RoutedEventArgs&) {
    isLoaded_ = true;
    if (Visible() && !DesignMode::DesignModeEnabled()) platform::async::FireAndForget(StartAsync(true));
  });
  Unloaded.Add([this](const std::any&, const RoutedEventArgs&) {
    isLoaded_ = false;
    Stop();
    Show(false);
  });
}

// A start in progress holds a shared reference to the control, so this cannot run while one is
// waiting.
BannerControl::~BannerControl() {
  if (auto provider = Distributor::Instance()[controlIdentifier_]->ActiveProvider()) provider->Stop();
}

// Binds a default only where none exists, so bindings the application made earlier stay in force,
// and further controls add nothing.
void BannerControl::ConfigureFactory() {
  auto& factory = foundation::Factory::CommonFactory();
  if (!factory.IsBindingExist<foundation::files::IFileSystemProvider>())
    factory.Bind<foundation::files::IFileSystemProvider, foundation::files::FileSystemProvider>(
        foundation::LifetimeMode::Singleton);
  if (!factory.IsBindingExist<foundation::storage::IStorageProvider>())
    factory.Bind<foundation::storage::IStorageProvider, foundation::storage::StorageProvider>(
        foundation::LifetimeMode::Singleton);
  if (!factory.IsBindingExist<foundation::network::INetworkInformationProvider>())
    factory.Bind<foundation::network::INetworkInformationProvider, foundation::network::NetworkInformationProvider>(
        foundation::LifetimeMode::Singleton);
}

// Changes Visibility alone, not the Visible property, so hiding the strip for a while neither
// calls OnVisibleChanged nor loses the wish to show it.
void BannerControl::Show(bool visible) { SetVisibility(visible ? Visibility::Visible : Visibility::Collapsed); }

// With needReinitialize false, an active provider carries on where it was; a failed one gets a new
// start with true, and in any other state the strip is hidden.
platform::async::Task<> BannerControl::StartAsync(bool needReinitialize) {
  if (!isLoaded_) co_return;
  auto self = SharedFromThis();  // alive until the start has ended
  Subscribe();
  auto provider = Provider();
  if (needReinitialize) {
    auto initializing = InitializeAsync();
    co_await initializing;
  } else if (auto active = provider->ActiveProvider()) {
    active->Resume();
    imageUpdateTimer_.Start();
    Show(true);
  } else if (provider->State() == BannerState::Failed) {
    platform::async::FireAndForget(StartAsync(true));
  } else {
    Unsubscribe();
    Show(false);
  }
}

platform::async::Task<> BannerControl::InitializeAsync() {
  // Marks this run as the latest. If it gets 4 and Stop then raises the counter to 5, the run sees
  // 4 != 5 after its wait and leaves the provider alone.
  unsigned initialization = ++initialization_;
  auto provider = Provider();
  if (auto active = provider->ActiveProvider()) active->Stop();
  imageUpdateTimer_.Stop();
  Show(false);
  // The last known size is kept when the control has none at the moment, as may happen while it is
  // collapsed. Fractions are cut: 320.7 becomes 320, and 0.5 becomes 0, which counts as no size
  // below.
  if (ActualWidth() > 0 && ActualHeight() > 0) {
    width_ = static_cast<int>(ActualWidth());
    height_ = static_cast<int>(ActualHeight());
  }
  auto network = foundation::Factory::CommonFactory().GetInstance<foundation::network::INetworkInformationProvider>();
  // Without a server address the strip is off, as without network.
  hasConnection_ = network && network->GetIsNetworkAvailableAsync() && BannerServer::AnyServerAddress();
  if (!hasConnection_) co_return;
  if (width_ > 0 && height_ > 0) {
    auto initializing = InitializeBannersAsync(initialization);
    co_await initializing;
    co_return;
  }
  // A collapsed element takes no part in layout, so the strip must be shown for SizeChanged to
  // bring a size.
  Show(true);
  WaitForSize();
}

// Waits for one size change only. The earlier handler is removed first, so repeated calls leave a
// single one waiting.
void BannerControl::WaitForSize() {
  SizeChanged.Remove(sizeToken_);
  sizeToken_ = SizeChanged.Add([this](const std::any&, const SizeChangedEventArgs&) {
    SizeChanged.Remove(sizeToken_);
    sizeToken_ = 0;
    if (Visible()) platform::async::FireAndForget(StartAsync(true));
  });
}

platform::async::Task<> BannerControl::InitializeBannersAsync(unsigned initialization) {
  if (!Visible()) co_return;
  auto self = SharedFromThis();  // alive until the initialization has ended
  auto provider = Provider();
  auto initializing = provider->InitializeAsync(width_, height_, ApplicationId());
  co_await initializing;
  // A later initialization (or a stop) has taken over meanwhile.
  if (initialization != initialization_ || !isLoaded_) co_return;
  switch (provider->State()) {
    case BannerState::Normal: {
      auto active = provider->ActiveProvider();
      auto starting = active->Start(std::static_pointer_cast<UIElement>(SharedFromThis()), bannerImage_);
      bool opened = co_await starting;
      // Leaves without stopping the provider: by now it belongs to the newer run.
      if (initialization != initialization_) co_return;
      if (opened && Visible() && isLoaded_) {
        imageUpdateTimer_.Start();
        Show(true);
      } else {
        // Nothing to rotate: a failed first picture stops the strip fully.
        active->Stop();
        imageUpdateTimer_.Stop();
        Show(false);
      }
      break;
    }
    case BannerState::Empty:
      // Goes through OnVisibleChanged to Stop and hides the strip. Visible stays false afterwards,
      // so loading the control again starts nothing until it is set to true.
      SetVisible(false);
      break;
    default:
      break;
  }
}

void BannerControl::OnVisibleChanged(bool visible) {
  if (visible) {
    // One non-zero dimension is enough here, while InitializeAsync needs both and otherwise waits
    // for a size itself.
    if (ActualWidth() > 0 || ActualHeight() > 0) {
      platform::async::FireAndForget(StartAsync(false));
      return;
    }
    WaitForSize();
    Show(true);
    return;
  }
  Stop();
  Show(false);
}

void BannerControl::Stop() {
  // Makes any start still waiting outdated, so it cannot show the strip again after the stop.
  ++initialization_;
  Unsubscribe();
  SizeChanged.Remove(sizeToken_);
  sizeToken_ = 0;
  imageUpdateTimer_.Stop();
  if (auto active = Provider()->ActiveProvider()) active->Stop();
  // PointerExited is no longer handled at this point, so a hand cursor would otherwise remain.
  SetWindowCursor(CoreCursorType::Arrow);
}

void BannerControl::Subscribe() {
  // Starts may follow one another without a Stop; a second Tick handler would update the banner
  // twice per interval.
  Unsubscribe();
  tickToken_ = imageUpdateTimer_.Tick.Add([this] {
    if (auto active = Provider()->ActiveProvider()) active->Update();
  });
  enteredToken_ = PointerEntered.Add([](const std::any&, PointerRoutedEventArgs&) { SetWindowCursor(CoreCursorType::Hand); });
  exitedToken_ = PointerExited.Add([](const std::any&, PointerRoutedEventArgs&) { SetWindowCursor(CoreCursorType::Arrow); });
}

void BannerControl::Unsubscribe() {
  imageUpdateTimer_.Tick.Remove(tickToken_);
  PointerEntered.Remove(enteredToken_);
  PointerExited.Remove(exitedToken_);
  tickToken_ = enteredToken_ = exitedToken_ = 0;
}

}  // namespace tarvolin::services::banners

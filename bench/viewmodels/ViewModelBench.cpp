// Measures what the page view models add to the engine bridge's own work, in one process and one run:
// extracting an archive and packing a tree, each once through TarvolinProvider alone and once through
// UnpackingViewModel / PackingViewModel with progress reaching the UI thread, for a large archive
// (about 300 MB in a few files) and for one of 100,000 small entries (where progress reports come
// fastest). The UI thread is a real dispatcher pumped by this program, as the application's loop does.
// It reports the median time of each way and their ratio (the view models should stay within 1.05x),
// and how many progress updates reached the UI thread in the view model's last run.
//
// Usage: tarvolin_viewmodels_bench [--work DIR] [--size-mb N] [--entries N] [--repeat N]
// The generated data stays in DIR (default /tmp/tarvolin-vm-bench) for the next run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "foundation/injection/DeriziVazovizFactoryInitializer.h"
#include "foundation/injection/Factory.h"
#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/async/Dispatcher.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Page.h"
#include "platform/ui/Window.h"
#include "workflow/dialogs/IInputPasswordDialog.h"
#include "workflow/dialogs/IMessageBoxProvider.h"
#include "workflow/dialogs/INotificationDialog.h"
#include "workflow/engine/FileExplorerProvider.h"
#include "workflow/engine/TarvolinProvider.h"
#include "workflow/navigation/ApplicationNavigationProvider.h"
#include "workflow/navigation/FilesParameters.h"
#include "workflow/navigation/NavigationHistoryStorageProvider.h"
#include "workflow/navigation/NavigationMapper.h"
#include "workflow/providers/DefaultSettingsProvider.h"
#include "workflow/providers/ToastProvider.h"
#include "workflow/viewmodels/PackingViewModel.h"
#include "workflow/viewmodels/UnpackingViewModel.h"

namespace fs = std::filesystem;
using namespace tarvolin;
using platform::async::Task;
using Clock = std::chrono::steady_clock;

namespace {

// Nobody answers message boxes or notices during a measured run; none is expected.
class SilentMessageBoxes : public workflow::IMessageBoxProvider {
 public:
  // A completed task comes straight back, so code that awaits the message box carries on at once;
  // the text goes to stderr, apart from the figures on stdout.
  Task<> ShowAsync(std::string message) override {
    std::fprintf(stderr, "unexpected message: %s\n", message.c_str());
    return platform::async::CompletedTask();
  }
  // The second string is dropped, so both forms print the same line.
  Task<> ShowAsync(std::string message, std::string) override { return ShowAsync(std::move(message)); }
  // Picks the last button as the answer, or null when the list is empty, so the awaiting caller is
  // never left waiting for a click.
  Task<std::shared_ptr<workflow::CustomButton>> ShowAsync(std::string message, std::string,
                                                          std::vector<std::shared_ptr<workflow::CustomButton>> buttons) override {
    std::fprintf(stderr, "unexpected question: %s\n", message.c_str());
    return Task<std::shared_ptr<workflow::CustomButton>>::FromResult(buttons.empty() ? nullptr : buttons.back());
  }
};
// Completes at once and prints nothing, unlike the message boxes above, since a notice asks no
// question.
class SilentNotice : public workflow::INotificationDialog {
 public:
  Task<> ShowAsync(std::string, std::string, std::string) override { return platform::async::CompletedTask(); }
};
// The packing page prepares its password dialog for every run; no run here asks for a password.
class SilentPassword : public workflow::IInputPasswordDialog {
 public:
  // Answers at once with its fourth argument, whatever the other three say, so a caller that
  // compares the result with that string finds them equal.
  Task<std::string> ShowAsync(std::string, std::string, std::string, std::string secondary) override {
    return Task<std::string>::FromResult(secondary);
  }
  std::string InputText() const override { return {}; }
  void PressCancelButton() override {}
};

// Defaults used for options not given on the command line. sizeMb and entries shape the two
// generated trees and also appear in the printed labels; repeat is the number of runs per way
// behind each median.
struct Options {
  fs::path work = "/tmp/tarvolin-vm-bench";
  std::size_t sizeMb = 300;
  std::size_t entries = 100000;
  int repeat = 3;
};

// Creates missing parent folders first, because an ofstream does not make them and opening the
// file would fail. An empty string gives an empty file, which is how the ".done" markers are
// written.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Compressible about 2:1, like ordinary documents: random words from a small alphabet.
std::string Sample(std::size_t size, unsigned seed) {
  // The seed alone decides the bytes: mt19937 gives the same sequence for the same seed, so a
  // rebuilt tree has the same contents as the one before it.
  std::mt19937 random(seed);
  std::string bytes(size, ' ');
  // Sixteen equally likely letters, 'a' to 'p', carry 4 bits of information in each 8-bit byte,
  // which is where the ratio of 2:1 comes from.
  for (auto& c : bytes) c = static_cast<char>('a' + random() % 16);
  return bytes;
}

// Builds each tree only when its ".done" marker is absent. The marker is written after the last
// file, so a run stopped halfway leaves none, and the next run deletes the partial tree and starts
// it again.
void MakeTrees(const Options& options, const fs::path& large, const fs::path& many) {
  if (!fs::exists(large / ".done")) {
    fs::remove_all(large);
    const std::size_t fileMb = 10;
    // Ten files go to a folder: 300 MB gives 300 / 10 = 30 files, data0 to data29, in part0 to
    // part2. The division drops the remainder, so 305 also gives 30 files.
    for (std::size_t i = 0; i < options.sizeMb / fileMb; ++i)
      WriteBytes(large / ("part" + std::to_string(i / 10)) / ("data" + std::to_string(i) + ".bin"),
                 Sample(fileMb << 20, static_cast<unsigned>(i)));
    WriteBytes(large / ".done", "");
  }
  if (!fs::exists(many / ".done")) {
    fs::remove_all(many);
    // A thousand files go to a folder, and sizes cycle from 64 to 127 bytes. Entry 1234 becomes
    // d1/f1234.txt with 64 + 1234 % 64 = 82 bytes.
    for (std::size_t i = 0; i < options.entries; ++i)
      WriteBytes(many / ("d" + std::to_string(i / 1000)) / ("f" + std::to_string(i) + ".txt"),
                 Sample(64 + i % 64, static_cast<unsigned>(i)));
    WriteBytes(many / ".done", "");
  }
}

// Sorts its own copy, so the caller's list keeps its order. It needs at least one value; for an
// even count it takes the upper of the two middle ones, the third smallest of four.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Sets up the parts of the application that the view models need, then times the same job both
// ways. One instance serves the whole program: the runs share its dispatcher, bridge and
// navigation, so each method that times a run has to put back what it changed.
class Bench {
 public:
  explicit Bench(Options options) : options_(std::move(options)) {
    // Set before the factory creates any provider, so that whatever reads the variable finds a
    // home inside the work folder. The final 1 replaces a value inherited from the shell.
    setenv("TARVOLIN_HOME", (options_.work / "home").c_str(), 1);
    dispatcher_ = platform::async::Dispatcher::Create();
    foundation::SynchronizationContextProvider::Initialize();
    auto& factory = foundation::Factory::CommonFactory();
    factory.Initialize(foundation::DeriziVazovizFactoryInitializer());
    using foundation::LifetimeMode;
    // The singleton binding makes the bridge timed alone the same object that later requests to
    // this factory receive. The bindings have to stand before the GetInstance calls below, which
    // resolve them.
    factory.Bind<workflow::IFileExplorerProvider, workflow::FileExplorerProvider>(LifetimeMode::Singleton);
    factory.Bind<workflow::ITarvolinProvider, workflow::TarvolinProvider>(LifetimeMode::Singleton);
    factory.Bind<workflow::IToastProvider, workflow::ToastProvider>(LifetimeMode::Singleton);
    factory.Bind<workflow::IMessageBoxProvider, SilentMessageBoxes>(LifetimeMode::Singleton);
    factory.Bind<workflow::INotificationDialog, SilentNotice>(LifetimeMode::PerRequest);
    factory.Bind<workflow::IInputPasswordDialog, SilentPassword>(LifetimeMode::PerRequest);
    factory.Bind<workflow::INavigationHistoryStorageProvider, workflow::NavigationHistoryStorageProvider>(
        LifetimeMode::Singleton);
    factory.Bind<workflow::IApplicationNavigationProvider, workflow::ApplicationNavigationProvider>(
        LifetimeMode::Singleton);
    bridge_ = factory.GetInstance<workflow::ITarvolinProvider>();
    navigation_ = factory.GetInstance<workflow::IApplicationNavigationProvider>();

    window_ = std::make_shared<platform::ui::Window>(platform::ui::Size{1280, 720});
    platform::ui::Window::SetCurrent(window_);
    // Empty pages stand in for the real ones, so navigation works without the cost of their
    // content. These names must match those given to the mapper below, which ties them to the
    // navigation sources.
    for (const char* name : {"Bench.MainPage", "Bench.PackingPage", "Bench.UnpackingPage"})
      platform::ui::Frame::RegisterPageType(name, [] { return std::make_shared<platform::ui::Page>(); });
    auto frame = std::make_shared<platform::ui::Frame>();
    auto root = std::make_shared<platform::ui::Grid>();
    root->Children().Append(frame);
    window_->SetContent(root);
    auto mapper = std::make_shared<workflow::NavigationMapper>();
    mapper->AddMapping("Bench.MainPage", workflow::NavigationSource::MainPage);
    mapper->AddMapping("Bench.PackingPage", workflow::NavigationSource::PackingPage);
    mapper->AddMapping("Bench.UnpackingPage", workflow::NavigationSource::UnpackingPage);
    navigation_->Initialize(frame, mapper);
    // Puts a main page at the bottom of the history, so the GoBack that ends each view model run
    // has somewhere to return to.
    navigation_->Navigate(workflow::NavigationSource::MainPage);
    dispatcher_->RunPending();
  }

  template <typename T>
  T Wait(const Task<T>& task) {
    // Pumps the dispatcher on the calling thread until the task ends. Blocking on the task instead
    // would leave work posted to this thread undone, and a task that depends on it would never
    // finish.
    return dispatcher_->RunUntil(task, std::chrono::hours(1));
  }

  // Deletes whatever an earlier run left and returns an empty folder. Callers do this before
  // starting their clock, so neither the deletion nor files already in place affect the time.
  std::shared_ptr<platform::storage::StorageFolder> Folder(const fs::path& path) {
    fs::remove_all(path);
    fs::create_directories(path);
    return platform::storage::StorageFolder::GetFolderFromPathAsync(path.string()).Get();
  }

  /// Seconds of one pack through the bridge alone.
  double PackThroughBridge(const fs::path& tree, const fs::path& target) {
    // Clears the archive of the previous repeat, which has the same path; removing a path that
    // does not exist is not an error.
    fs::remove(target);
    workflow::CreateArchiveSettings settings;
    settings.ItemsForCompression().push_back(platform::storage::StorageFolder::GetFolderFromPathAsync(tree.string()).Get());
    settings.SetSaveTarget(platform::storage::StorageFolder::GetFolderFromPathAsync(target.parent_path().string()).Get(),
                           target.filename().string());
    settings.SetExtensions(".zip");
    auto start = Clock::now();
    auto result = Wait(bridge_->Archiving(settings, std::make_shared<platform::async::CancellationTokenSource>(), {}));
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // A failure is only reported: the time is still returned and enters the median, so figures
    // printed along with this message should not be relied on.
    if (result.Status() != platform::AsyncStatus::Completed) std::fprintf(stderr, "bridge pack failed\n");
    return seconds;
  }

  /// Seconds of one pack through the packing view model (its output folder is `out`).
  double PackThroughViewModel(const fs::path& tree, const fs::path& out) {
    auto folder = Folder(out);
    // The view model is given no output path of its own; it is set here, before the view model is
    // created and initialized.
    workflow::DefaultSettingsProvider::Instance().SetSavedFolder(folder);
    navigation_->Navigate(workflow::NavigationSource::PackingPage);
    dispatcher_->RunPending();
    auto vm = std::make_shared<workflow::PackingViewModel>();
    Wait(vm->InitializeViewModelAsync());
    auto item = std::make_shared<workflow::Directory>(tree.filename().string(), tree.string(), 0);
    // The tree is entered twice, as the storage folder in the settings and as the Directory item
    // in the page's list, to bring the view model to the state it has after a user adds a folder.
    vm->ArchiveSettings()->ItemsForCompression().push_back(
        platform::storage::StorageFolder::GetFolderFromPathAsync(tree.string()).Get());
    vm->PackingObjects()->Append(item);
    vm->SetArchiveFileName("vm");
    // Reset only after initialization and just before the handler is attached, so the count covers
    // this run alone.
    updates_ = 0;
    auto counting = vm->PropertyChanged().Add([this](const std::any&, const platform::PropertyChangedEventArgs& e) {
      if (e.PropertyName == "CurrentProgress") ++updates_;
    });
    auto start = Clock::now();
    Wait(vm->StartArchivingAsync());
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!vm->IsNeedShowCompletedMessage()) std::fprintf(stderr, "view model pack did not complete\n");
    vm->PropertyChanged().Remove(counting);
    vm.reset();  // the page goes first, so leaving it asks nothing
    // Returns to the main page so that every run starts from the same place, and RunPending then
    // works off what leaving the page has queued, before the next clock starts.
    navigation_->GoBack();
    dispatcher_->RunPending();
    return seconds;
  }

  /// Seconds of one extraction through the bridge alone (the archive is opened first, untimed).
  double UnpackThroughBridge(const fs::path& archive, const fs::path& out) {
    auto folder = Folder(out);
    auto file = platform::storage::StorageFile::GetFileFromPathAsync(archive.string()).Get();
    // The opened archive is state kept in the bridge: UnpackAll below names only the target
    // folder. So opening must come first, and ClearProvider last, as the view model runs share
    // this bridge.
    auto opened = Wait(bridge_->OpenArchive(file->OpenReadAsync().Get(), file->FileType(), file->Name()));
    if (!opened.ResultDirectory()) std::fprintf(stderr, "bridge open failed\n");
    auto start = Clock::now();
    auto result = Wait(bridge_->UnpackAll(folder, std::make_shared<platform::async::CancellationTokenSource>()));
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (result.Status() != platform::AsyncStatus::Completed) std::fprintf(stderr, "bridge unpack failed\n");
    bridge_->ClearProvider();
    return seconds;
  }

  /// Seconds of one extraction through the unpacking view model (opened first, untimed).
  double UnpackThroughViewModel(const fs::path& archive, const fs::path& out) {
    auto folder = Folder(out);
    workflow::DefaultSettingsProvider::Instance().SetSavedFolder(folder);
    workflow::FileInfo info;
    // The archive reaches the view model as a token: the file is registered in the access list,
    // and the token travels in the navigation parameters. Navigation must therefore come before
    // InitializeViewModelAsync, after which RootFolder shows whether the archive opened.
    info.Token = platform::storage::StorageApplicationPermissions::FutureAccessList()->Add(
        platform::storage::StorageFile::GetFileFromPathAsync(archive.string()).Get());
    navigation_->Navigate(workflow::NavigationSource::UnpackingPage,
                          std::make_shared<workflow::FilesParameters>(std::vector<workflow::FileInfo>{info}));
    dispatcher_->RunPending();
    auto vm = std::make_shared<workflow::UnpackingViewModel>();
    Wait(vm->InitializeViewModelAsync());
    if (!vm->RootFolder()) std::fprintf(stderr, "view model open failed\n");
    updates_ = 0;
    auto counting = vm->PropertyChanged().Add([this](const std::any&, const platform::PropertyChangedEventArgs& e) {
      // The unpacking view model names this property "Progress", the packing one
      // "CurrentProgress"; with the wrong name the count would stay at zero.
      if (e.PropertyName == "Progress") ++updates_;
    });
    auto start = Clock::now();
    Wait(vm->UnpackAsync());
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!vm->IsNeedShowCompletedMessage()) std::fprintf(stderr, "view model unpack did not complete\n");
    vm->PropertyChanged().Remove(counting);
    vm.reset();  // the page goes first, so leaving it asks nothing
    navigation_->GoBack();
    dispatcher_->RunPending();
    return seconds;
  }

  // The two ways take turns (alone, view model, alone, ...), so a slow change in the machine's
  // load or caches falls on both. Medians of 2.00 s and 2.08 s give a ratio of 1.040 and "ok";
  // 2.00 s and 2.20 s give 1.100 and "OVER 1.05".
  void Compare(const std::string& what, const std::function<double()>& alone, const std::function<double()>& viewModel) {
    std::vector<double> a, b;
    for (int i = 0; i < options_.repeat; ++i) {
      a.push_back(alone());
      b.push_back(viewModel());
    }
    double ma = Median(a), mb = Median(b);
    std::printf("%-24s bridge %8.3f s   view model %8.3f s   ratio %.3f %-9s UI progress updates %zu\n",
                what.c_str(), ma, mb, mb / ma, mb / ma <= 1.05 ? "ok" : "OVER 1.05", updates_);
    // Shows each result as soon as it is ready even when stdout is a pipe or file, which would
    // otherwise be buffered.
    std::fflush(stdout);
  }

  void Run() {
    auto large = options_.work / "large";
    auto many = options_.work / "many";
    MakeTrees(options_, large, many);
    auto largeZip = options_.work / "large.zip";
    auto manyZip = options_.work / "many.zip";
    // The archives to unpack are made once through the bridge, with the time ignored, and kept
    // beside the trees for later runs.
    if (!fs::exists(largeZip)) PackThroughBridge(large, largeZip);
    if (!fs::exists(manyZip)) PackThroughBridge(many, manyZip);
    auto scratch = options_.work / "scratch";
    Compare("unpack " + std::to_string(options_.sizeMb) + " MB", [&] { return UnpackThroughBridge(largeZip, scratch / "a"); },
            [&] { return UnpackThroughViewModel(largeZip, scratch / "b"); });
    Compare("unpack " + std::to_string(options_.entries) + " entries",
            [&] { return UnpackThroughBridge(manyZip, scratch / "a"); },
            [&] { return UnpackThroughViewModel(manyZip, scratch / "b"); });
    // Packing comes after unpacking: the scratch folder exists by now because the unpack runs
    // created theirs inside it, while PackThroughBridge makes no folder for its target.
    Compare("pack " + std::to_string(options_.sizeMb) + " MB", [&] { return PackThroughBridge(large, scratch / "p.zip"); },
            [&] { return PackThroughViewModel(large, scratch / "b"); });
    Compare("pack " + std::to_string(options_.entries) + " entries",
            [&] { return PackThroughBridge(many, scratch / "p.zip"); },
            [&] { return PackThroughViewModel(many, scratch / "b"); });
    fs::remove_all(scratch);
  }

 private:
  Options options_;
  // Members are released in reverse order, so the window, navigation and bridge references go
  // before the one to the dispatcher.
  std::shared_ptr<platform::async::Dispatcher> dispatcher_;
  std::shared_ptr<workflow::ITarvolinProvider> bridge_;
  std::shared_ptr<workflow::IApplicationNavigationProvider> navigation_;
  std::shared_ptr<platform::ui::Window> window_;
  // A plain counter without a lock: it relies on PropertyChanged being raised on the thread that
  // pumps the dispatcher.
  std::size_t updates_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Reads the arguments as name and value pairs, so "--repeat 5 --entries 2000" takes two turns.
  // An unknown name ends the program with status 2 before any data is made.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    std::string value = argv[i + 1];
    if (name == "--work") options.work = value;
    else if (name == "--size-mb") options.sizeMb = std::stoul(value);
    else if (name == "--entries") options.entries = std::stoul(value);
    else if (name == "--repeat") options.repeat = std::stoi(value);
    else {
      std::fprintf(stderr, "unknown option %s\n", name.c_str());
      return 2;
    }
  }
  fs::create_directories(options.work);
  Bench bench(options);
  bench.Run();
  // The status is 0 whatever the ratios are; a script has to look for "OVER 1.05" in the output.
  return 0;
}

/*
 * Runs one pack, unpack or list operation in this process and prints how long each phase took. The
 * run goes either straight to the archive engine or through the provider that the application's
 * workflow layer offers, so the two costs can be compared. RunChild takes the mode and the verb
 * off the arguments, and the chosen child reads the rest by position. Failed operations become
 * exceptions that end in RunChild as exit code 1, while arguments that fit no command give 2.
 */
#include "bench/archive/BenchChild.h"

#include <any>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/archive/ArchiveFactory.h"
#include "platform/archive/EngineWorker.h"
#include "platform/archive/FileArchiveInput.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "workflow/engine/FileExplorerProvider.h"
#include "workflow/engine/TarvolinProvider.h"

namespace tarvolin::bench {

namespace {

namespace engine = tarvolin::platform::archive;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// Progress stays on, as in the application: every report is looked at.
std::atomic<std::uint64_t> reports{0};

// Blocks until the operation ends. Any status other than Completed throws, so a cancelled
// operation, or one still running when the wait runs out, is never timed as a success.
void Finish(const std::shared_ptr<engine::ArchiveOperation>& op, const char* what) {
  // Added before Start() so that the earliest reports are counted too.
  op->Progress.Add(
      [](const engine::ArchiveProgress& p) { reports.fetch_add(p.EntryProgress.Numerator > 0 ? 1 : 0); });
  op->Start();
  op->Wait(std::chrono::hours(24));
  if (op->Status() != platform::AsyncStatus::Completed)
    throw std::runtime_error(std::string(what) + " failed: " + platform::MessageOf(op->Error()));
}

// Here argc counts operands only: for pack, argv[0] is the extension, argv[1] the tree and argv[2]
// the output.
int EngineChild(const std::string& verb, int argc, char** argv) {
  if (verb == "pack" && argc == 3) {
    auto start = Clock::now();
    auto op = engine::ArchiveFactory::CreateArchive({argv[1]}, argv[2],
                                                    engine::ArchiveFactory::CreateWriteOptions(argv[0]),
                                                    std::make_shared<engine::ExtensionCountMap>());
    Finish(op, "pack");
    std::printf("pack=%.3f\n", Since(start));
    return 0;
  }
  // Both verbs share the opening phase; list stops after it and so takes no destination.
  if ((verb == "unpack" && argc == 2) || (verb == "list" && argc == 1)) {
    auto start = Clock::now();
    auto open = engine::ArchiveFactory::OpenArchive(engine::FileArchiveInput::Open(argv[0]), "", nullptr);
    Finish(open, "open");
    auto archive = open->GetResults();
    std::printf("open=%.3f entries=%zu\n", Since(start), archive->Entries().size());
    if (verb == "list") return 0;
    // The clock restarts, so the time to open is not counted again in the unpack figure.
    start = Clock::now();
    Finish(archive->Unpack(
               {{engine::ArchiveEntry::Root()}, argv[1], std::make_shared<engine::ExtensionCountMap>()}),
           "unpack");
    std::printf("unpack=%.3f\n", Since(start));
    return 0;
  }
  // Also reached by a known verb with the wrong number of operands, such as pack with two.
  std::fprintf(stderr, "bad child arguments\n");
  return 2;
}

/// Runs as the application does: storage items in, the bridge's results out, progress handlers set.
int BridgeChild(const std::string& verb, int argc, char** argv) {
  using platform::storage::StorageFile;
  using platform::storage::StorageFolder;
  workflow::TarvolinProvider provider(std::make_shared<workflow::FileExplorerProvider>());
  auto onProgress = [](const std::any&, const workflow::ArchiveProgressEventArgs& e) {
    reports.fetch_add(e.ArchiveProgress.EntryProgress.Numerator > 0 ? 1 : 0);
  };
  provider.ArchiveProgress().Add(onProgress);
  provider.PackingProgressChanged().Add(onProgress);
  auto cancel = std::make_shared<platform::async::CancellationTokenSource>();
  if (verb == "pack" && argc == 3) {
    auto start = Clock::now();
    // Split below into folder and name: /tmp/out.zip gives /tmp and out.zip.
    std::filesystem::path target = argv[2];
    // As the packing page does: the bridge gets the folder and the name; an old archive goes first.
    auto folder = StorageFolder::GetFolderFromPathAsync(target.parent_path().string()).Get();
    // A missing file is no error for remove(), so a first run passes. The deletion counts towards
    // the pack time.
    std::filesystem::remove(target);
    workflow::CreateArchiveSettings settings;
    settings.ItemsForCompression().push_back(StorageFolder::GetFolderFromPathAsync(argv[1]).Get());
    settings.SetSaveTarget(folder, target.filename().string());
    settings.SetExtensions(argv[0]);
    auto result = provider.Archiving(settings, cancel, "").Get();
    if (result.Status() != platform::AsyncStatus::Completed) throw std::runtime_error("pack failed");
    std::printf("pack=%.3f\n", Since(start));
    return 0;
  }
  if ((verb == "unpack" && argc == 2) || (verb == "list" && argc == 1)) {
    auto start = Clock::now();
    auto file = StorageFile::GetFileFromPathAsync(std::filesystem::absolute(argv[0]).string()).Get();
    auto opened = provider.OpenArchive(file->OpenReadAsync().Get(), file->FileType(), file->Name()).Get();
    // A completed open without a directory counts as failed too, which also keeps the dereference
    // below from meeting null.
    if (opened.Status() != platform::AsyncStatus::Completed || !opened.ResultDirectory())
      throw std::runtime_error("open failed");
    // Counts the Directories() of the result directory, so the number is not comparable with the
    // entries= of the engine mode.
    std::printf("open=%.3f folders=%zu\n", Since(start), opened.ResultDirectory()->Directories().size());
    if (verb == "list") return 0;
    start = Clock::now();
    std::filesystem::create_directories(argv[1]);
    auto dest = StorageFolder::GetFolderFromPathAsync(std::filesystem::absolute(argv[1]).string()).Get();
    // No archive is passed: the provider unpacks the one it opened above, so both calls must go to
    // the same object.
    auto result = provider.UnpackAll(dest, cancel).Get();
    if (result.Status() != platform::AsyncStatus::Completed) throw std::runtime_error("unpack failed");
    std::printf("unpack=%.3f\n", Since(start));
    return 0;
  }
  std::fprintf(stderr, "bad child arguments\n");
  return 2;
}

}  // namespace

// The program name must already be gone: argv[0] is the mode.
int RunChild(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string through = argv[0], verb = argv[1];
  // Only the first character is compared, so an unset or empty variable, or 0, leaves the setting
  // alone. This comes before either child creates an operation.
  if (const char* inProcess = std::getenv("TARVOLIN_BENCH_IN_PROCESS"); inProcess != nullptr && *inProcess == '1')
    engine::EngineWorker::SetInProcess(true);
  try {
    // For "engine pack zip tree out.zip", argc is 5 and the child gets 3, with argv[0] being zip.
    if (through == "engine") return EngineChild(verb, argc - 2, argv + 2);
    if (through == "bridge") return BridgeChild(verb, argc - 2, argv + 2);
    std::fprintf(stderr, "unknown mode %s\n", through.c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::printf("error: %s\n", e.what());
    return 1;
  }
}

}  // namespace tarvolin::bench

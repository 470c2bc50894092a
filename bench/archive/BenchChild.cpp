#include "bench/archive/BenchChild.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/archive/ArchiveFactory.h"
#include "platform/archive/FileArchiveInput.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::bench {

namespace {

namespace engine = tarvolin::platform::archive;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// Progress stays on, as in the application: every report is looked at.
std::atomic<std::uint64_t> reports{0};

void Finish(const std::shared_ptr<engine::ArchiveOperation>& op, const char* what) {
  op->Progress.Add([](const engine::ArchiveProgress& p) { reports.fetch_add(p.EntryProgress.Numerator > 0 ? 1 : 0); });
  op->Start();
  op->Wait(std::chrono::hours(24));
  if (op->Status() != engine::AsyncStatus::Completed)
    throw std::runtime_error(std::string(what) + " failed: " + platform::MessageOf(op->Error()));
}

int EngineChild(const std::string& verb, int argc, char** argv) {
  if (verb == "pack" && argc == 3) {
    auto start = Clock::now();
    auto op = engine::ArchiveFactory::CreateArchive({argv[1]}, argv[2], engine::ArchiveFactory::CreateWriteOptions(argv[0]),
                                                    std::make_shared<engine::ExtensionCountMap>());
    Finish(op, "pack");
    std::printf("pack=%.3f\n", Since(start));
    return 0;
  }
  if ((verb == "unpack" && argc == 2) || (verb == "list" && argc == 1)) {
    auto start = Clock::now();
    auto open = engine::ArchiveFactory::OpenArchive(engine::FileArchiveInput::Open(argv[0]), "", nullptr);
    Finish(open, "open");
    auto archive = open->GetResults();
    std::printf("open=%.3f entries=%zu\n", Since(start), archive->Entries().size());
    if (verb == "list") return 0;
    start = Clock::now();
    Finish(archive->Unpack({{engine::ArchiveEntry::Root()}, argv[1], std::make_shared<engine::ExtensionCountMap>()}),
           "unpack");
    std::printf("unpack=%.3f\n", Since(start));
    return 0;
  }
  std::fprintf(stderr, "bad child arguments\n");
  return 2;
}

}  // namespace

int RunChild(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string through = argv[0], verb = argv[1];
  try {
    if (through == "engine") return EngineChild(verb, argc - 2, argv + 2);
    std::fprintf(stderr, "unknown mode %s\n", through.c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::printf("error: %s\n", e.what());
    return 1;
  }
}

}  // namespace tarvolin::bench

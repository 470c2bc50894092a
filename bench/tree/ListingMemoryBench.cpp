// How many bytes the application keeps per archive entry once an archive is open: the engine's entry
// list (as the open fills it) plus the browsing tree built over it, measured with the allocator's own
// count of bytes in use. Two listings: ordinary entries with short names in nested folders, and
// entries whose paths are about 4 KB long (a few hundred bytes per folder name, the shape of a hostile
// archive that lists very long names).
// A second measure is the peak: the most memory a process takes while it fills the list as an open
// does (entry by entry, then giving back the room kept for more) and builds the tree over it, for
// entries of long names (one long file name each, and long folder names above short file names). It
// runs in a child process of its own and is the child's peak resident memory over that of a child
// that lists nothing; the names are made as they are added, so the bench holds no copy of them.
// Run a Release build: build/bench/tree/tarvolin_listing_memory_bench [entries [peak-entries [name-bytes]]]
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/archive/ArchiveEntryList.h"
#include "workflow/engine/FileExplorerProvider.h"

namespace {

using tarvolin::platform::archive::ArchiveEntryList;

struct Listed {
  std::string path;
  std::string name;
  bool isDir;
};

std::size_t InUse() {
  malloc_trim(0);
  auto info = mallinfo2();
  return info.uordblks + info.hblkhd;  // small blocks, and the large ones mapped on their own
}

// Ordinary entries: 20 files per folder, folders three deep, names of 10 to 20 bytes.
std::vector<Listed> ShortNames(std::size_t count) {
  std::vector<Listed> entries;
  entries.reserve(count);
  for (std::size_t folder = 0; entries.size() < count; ++folder) {
    std::string path = "project_" + std::to_string(folder / 100) + "/module_" + std::to_string(folder / 10) + "/part_" +
                       std::to_string(folder) + "/";
    entries.push_back({path, "part_" + std::to_string(folder), true});
    for (int i = 0; i < 20 && entries.size() < count; ++i) {
      std::string name = "file_" + std::to_string(i) + "_data.txt";
      entries.push_back({path + name, name, false});
    }
  }
  return entries;
}

// Entries of about 4 KB paths: 15 folders of 250-byte names above each file, 100 files per chain.
std::vector<Listed> LongNames(std::size_t count) {
  std::vector<Listed> entries;
  entries.reserve(count);
  for (std::size_t chain = 0; entries.size() < count; ++chain) {
    std::string prefix;
    for (int depth = 0; depth < 15; ++depth)
      prefix += std::string(240, static_cast<char>('a' + depth)) + std::to_string(chain % 1000000000) + "/";
    for (int i = 0; i < 100 && entries.size() < count; ++i) {
      std::string name = "file_" + std::to_string(i) + ".bin";
      entries.push_back({prefix + name, name, false});
    }
  }
  return entries;
}

/// The browsing tree over `list`, built as the application builds it after an open.
std::shared_ptr<tarvolin::workflow::Directory> TreeOf(const ArchiveEntryList& list) {
  tarvolin::workflow::FileExplorerProvider explorer;
  return explorer.ParseArchive(
      list.size(),
      [&list](std::size_t i) {
        auto entry = list[i];
        return tarvolin::workflow::ArchiveEntryView{entry.IsDir, entry.Name, entry.Path, entry.Size, entry.Modified};
      },
      "archive.tar");
}

void Measure(const char* label, const std::vector<Listed>& listed) {
  std::size_t pathBytes = 0;
  for (const auto& entry : listed) pathBytes += entry.path.size();
  std::size_t before = InUse();
  auto list = std::make_shared<ArchiveEntryList>();
  for (const auto& entry : listed) list->Add(entry.path, entry.name, entry.isDir, 1000);
  list->ShrinkToFit();
  std::size_t afterList = InUse();
  auto tree = TreeOf(*list);
  std::size_t afterTree = InUse();
  double n = static_cast<double>(listed.size());
  std::printf("%-12s %8zu entries, %7.0f path bytes per entry: list %8.1f B/entry, tree %8.1f B/entry, "
              "total %8.1f B/entry (%7.1f MB)\n",
              label, listed.size(), pathBytes / n, (afterList - before) / n, (afterTree - afterList) / n,
              (afterTree - before) / n, (afterTree - before) / 1e6);
}

// The path of entry `i` of a peak measure: one long file name at the top, or folders of 250-byte names
// (a new chain every 100 entries) above a short file name; about `bytes` long either way.
std::string PeakPath(bool longFileNames, std::size_t i, std::size_t bytes, std::string& name) {
  std::string number = std::to_string(i);
  if (longFileNames) {
    name = std::string(bytes > number.size() ? bytes - number.size() : 0, 'n') + number;
    return name;
  }
  std::string path;
  std::string chain = std::to_string(i / 100);
  while (path.size() + 251 + 16 <= bytes) path += std::string(250 - chain.size(), static_cast<char>('a' + path.size() % 26)) + chain + "/";
  name = "file_" + number + ".bin";
  return path + name;
}

/// The child's work: `count` entries listed and their tree built.
int ListForPeak(std::size_t count, std::size_t bytes, bool longFileNames) {
  auto list = std::make_shared<ArchiveEntryList>();
  std::string name;
  for (std::size_t i = 0; i < count; ++i) {
    std::string path = PeakPath(longFileNames, i, bytes, name);
    list->Add(path, name, false, 1000);
  }
  list->ShrinkToFit();
  auto tree = TreeOf(*list);
  return tree ? 0 : 1;
}

/// Runs the listing in a fresh process of this program (nothing of this one's heap to reuse); returns
/// its peak in KiB, as the child reads its own (a parent's view of a child's peak also counts what the
/// parent held when it started the child).
long PeakOfListing(const char* self, std::size_t count, std::size_t bytes, bool longFileNames) {
  std::string command = std::string(self) + " --peak-child " + std::to_string(count) + " " + std::to_string(bytes) +
                        (longFileNames ? " file" : " folder");
  FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) return 0;
  long peak = 0;
  if (std::fscanf(child, "%ld", &peak) != 1) peak = 0;
  ::pclose(child);
  return peak;
}

/// The peak resident memory of this process so far, in KiB.
long OwnPeak() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long peak = 0;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "VmHWM: %ld", &peak) == 1) break;
  std::fclose(status);
  return peak;
}

void MeasurePeak(const char* self, const char* label, std::size_t count, std::size_t bytes, bool longFileNames) {
  std::size_t nameBytes = 0;
  std::string name;
  for (std::size_t i = 0; i < count; ++i) nameBytes += PeakPath(longFileNames, i, bytes, name).size();
  long base = PeakOfListing(self, 0, bytes, longFileNames);
  long peak = PeakOfListing(self, count, bytes, longFileNames);
  double mb = static_cast<double>(peak - base) * 1024 / 1e6;
  std::printf("peak %-22s %8zu entries, %7.1f MB of paths: peak %8.1f MB (%.2f times the paths)\n", label, count,
              nameBytes / 1e6, mb, mb * 1e6 / static_cast<double>(nameBytes));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--peak-child") {
    int status = ListForPeak(std::strtoull(argv[2], nullptr, 10), std::strtoull(argv[3], nullptr, 10),
                             std::string(argv[4]) == "file");
    std::printf("%ld\n", OwnPeak());
    return status;
  }
  std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  std::size_t peakCount = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 250000;
  std::size_t peakBytes = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1510;
  Measure("short names", ShortNames(count));
  Measure("4 KB names", LongNames(count));
  if (peakCount == 0) return 0;
  MeasurePeak(argv[0], "long file names", peakCount, peakBytes, true);
  MeasurePeak(argv[0], "long folder names", peakCount, peakBytes, false);
}

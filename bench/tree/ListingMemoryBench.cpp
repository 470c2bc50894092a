// How many bytes the application keeps per archive entry once an archive is open: the engine's entry
// list (as the open fills it) plus the browsing tree built over it, measured with the allocator's own
// count of bytes in use. Two listings: ordinary entries with short names in nested folders, and
// entries whose paths are about 4 KB long (a few hundred bytes per folder name, the shape of a hostile
// archive that lists very long names).
// Run a Release build: build/bench/tree/tarvolin_listing_memory_bench [entries]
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

void Measure(const char* label, const std::vector<Listed>& listed) {
  std::size_t pathBytes = 0;
  for (const auto& entry : listed) pathBytes += entry.path.size();
  std::size_t before = InUse();
  auto list = std::make_shared<ArchiveEntryList>();
  for (const auto& entry : listed) list->Add(entry.path, entry.name, entry.isDir, 1000);
  list->ShrinkToFit();
  std::size_t afterList = InUse();
  tarvolin::workflow::FileExplorerProvider explorer;
  auto tree = explorer.ParseArchive(
      list->size(),
      [&list](std::size_t i) {
        auto entry = (*list)[i];
        return tarvolin::workflow::ArchiveEntryView{entry.IsDir, entry.Name, entry.Path, entry.Size};
      },
      "archive.tar");
  std::size_t afterTree = InUse();
  double n = static_cast<double>(listed.size());
  std::printf("%-12s %8zu entries, %7.0f path bytes per entry: list %8.1f B/entry, tree %8.1f B/entry, "
              "total %8.1f B/entry (%7.1f MB)\n",
              label, listed.size(), pathBytes / n, (afterList - before) / n, (afterTree - afterList) / n,
              (afterTree - before) / n, (afterTree - before) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  Measure("short names", ShortNames(count));
  Measure("4 KB names", LongNames(count));
}

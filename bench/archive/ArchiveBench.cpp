// Measures the archive engine against bsdtar on the same machine in the same run: packing and
// unpacking a generated tree of mixed files (text, random data, many small files) in .zip, .gz, .xz,
// .7z and .bz2; opening and listing an archive of many entries (and the memory each listed entry
// costs); and the peak memory of unpacking a small
// and a large archive. Every measured run, ours and bsdtar's, is a child process, so wall time, CPU
// time and peak resident memory are taken the same way for both (wait4). Our runs go through the
// application's engine bridge by default ("--through engine" drives the engine directly).
//
// Usage: tarvolin_archive_bench [--work DIR] [--size-mb N] [--entries N] [--repeat N]
//                               [--formats .zip,.gz,.xz,.7z,.bz2] [--through bridge|engine]
//                               [--skip pack,unpack,list,memory] [--worker on|off]
// "--worker off" runs our side in the application's own process, as before the engine had its worker
// program: the cost of the worker is the difference between the two runs' ratios.
// The generated data stays in DIR (default /tmp/tarvolin-bench) for the next run; delete it by hand.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/archive/BenchChild.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Options {
  fs::path work = "/tmp/tarvolin-bench";
  std::uint64_t sizeMb = 300;
  std::uint64_t entries = 100000;
  int repeat = 1;
  std::vector<std::string> formats{".zip", ".gz", ".xz", ".7z", ".bz2"};
  std::string through = "bridge";
  std::vector<std::string> skip;
  bool worker = true;
  bool Skips(const std::string& what) const {
    return std::find(skip.begin(), skip.end(), what) != skip.end();
  }
};

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.push_back(item);
  return out;
}

// ---- data generation -------------------------------------------------------------------------------

struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }
};

const char* const kWords[] = {"archive", "folder", "entry",   "the",      "of",    "and",    "compress",
                              "data",    "stream", "packing", "unpack",   "a",     "to",     "file",
                              "size",    "name",   "window",  "progress", "user",  "select", "output",
                              "format",  "level",  "block",   "header",   "table", "index",  "value",
                              "error",   "result", "time",    "path"};

std::string TextData(Random& random, std::size_t size) {
  std::string out;
  out.reserve(size + 16);
  std::size_t line = 0;
  while (out.size() < size) {
    const char* word = kWords[random.Below(std::size(kWords))];
    out += word;
    line += std::strlen(word) + 1;
    if (line > 70) {
      out += '\n';
      line = 0;
    } else {
      out += random.Below(9) == 0 ? ", " : " ";
    }
  }
  out.resize(size);
  return out;
}

std::string RandomData(Random& random, std::size_t size) {
  std::string out(size + 8, '\0');
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t v = random.Next();
    std::memcpy(&out[i], &v, 8);
  }
  out.resize(size);
  return out;
}

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

/// 40% text files (64 KiB to 4 MiB), 40% random files (1 to 16 MiB), 20% small files (256 B to 8 KiB)
/// in folders of 100, some of them text, some random. Kept between runs.
fs::path MakeTree(const fs::path& parent, std::uint64_t sizeMb, std::uint64_t& files) {
  fs::path root = parent / "tree";
  fs::path marker = parent / "tree.done";
  if (fs::exists(marker)) {
    std::ifstream(marker) >> files;
    return root;
  }
  fs::remove_all(root);
  Random random{0x9e3779b97f4a7c15ull ^ sizeMb};
  const std::uint64_t total = sizeMb << 20;
  files = 0;
  std::uint64_t text = 0, noise = 0, small = 0;
  for (int i = 0; text < total * 4 / 10; ++i, ++files) {
    std::size_t size = (64u << 10) + random.Below(4u << 20);
    Write(
        root / "documents" / ("chapter-" + std::to_string(i / 20)) / ("notes-" + std::to_string(i) + ".txt"),
        TextData(random, size));
    text += size;
  }
  for (int i = 0; noise < total * 4 / 10; ++i, ++files) {
    std::size_t size = (1u << 20) + random.Below(15u << 20);
    Write(root / "media" / ("blob-" + std::to_string(i) + ".bin"), RandomData(random, size));
    noise += size;
  }
  for (int i = 0; small < total * 2 / 10; ++i, ++files) {
    std::size_t size = 256 + random.Below(8u << 10);
    bool isText = random.Below(3) != 0;
    Write(root / "source" / ("module-" + std::to_string(i / 100)) /
              ("unit-" + std::to_string(i) + (isText ? ".cpp" : ".o")),
          isText ? TextData(random, size) : RandomData(random, size));
    small += size;
  }
  fs::create_directories(root / "empty" / "folder");
  std::ofstream(marker) << files;
  return root;
}

/// An archive of `count` small entries in folders of 100, written straight with libarchive.
fs::path MakeManyEntries(const fs::path& parent, const std::string& extension, std::uint64_t count) {
  fs::path path = parent / ("entries-" + std::to_string(count) + extension);
  if (fs::exists(path)) return path;
  struct ::archive* a = archive_write_new();
  if (extension == ".zip") {
    archive_write_set_format_zip(a);
  } else {
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
  }
  fs::path temporary = path;
  temporary += ".part";
  if (archive_write_open_filename(a, temporary.c_str()) != ARCHIVE_OK)
    throw std::runtime_error(archive_error_string(a));
  Random random{42};
  struct ::archive_entry* entry = archive_entry_new();
  for (std::uint64_t i = 0; i < count; ++i) {
    if (i % 100 == 0) {
      archive_entry_clear(entry);
      archive_entry_set_pathname(entry, ("project/part-" + std::to_string(i / 100) + "/").c_str());
      archive_entry_set_filetype(entry, AE_IFDIR);
      archive_entry_set_perm(entry, 0755);
      archive_write_header(a, entry);
    }
    std::string data = TextData(random, 16 + random.Below(100));
    archive_entry_clear(entry);
    archive_entry_set_pathname(
        entry, ("project/part-" + std::to_string(i / 100) + "/file-" + std::to_string(i) + ".txt").c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
    archive_write_header(a, entry);
    archive_write_data(a, data.data(), data.size());
  }
  archive_entry_free(entry);
  if (archive_write_close(a) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
  archive_write_free(a);
  fs::rename(temporary, path);
  return path;
}

// ---- measured child runs ---------------------------------------------------------------------------

struct Measure {
  double wall = 0;  // seconds
  double cpu = 0;   // user + system seconds
  long peakKb = 0;
  std::string output;  // the child's standard output
};

/// The measuring helper: runs argv[0..] as its own child and prints that child's CPU time and peak
/// resident memory after the child's own output. A process's peak memory counts the memory image it
/// was started from, so the measured command is started from this small, freshly started helper rather
/// than from the driver, which holds the generated data.
int MeasureHelper(char** argv) {
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ);
  if (rc != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(rc));
    return 127;
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::fflush(stdout);
  std::printf("\nmeasured cpu=%.3f peak_kb=%ld\n", cpu, usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

double Phase(const std::string& output, const std::string& name);

Measure Run(const std::vector<std::string>& command, const std::string& self) {
  std::vector<std::string> argv{self, "--measure"};
  argv.insert(argv.end(), command.begin(), command.end());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  Measure m;
  ::close(pipeFds[1]);
  char buffer[65536];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    // bsdtar -t lists every entry: keep only the tail, where the helper's figures are.
    m.output.append(buffer, static_cast<std::size_t>(n));
    if (m.output.size() > (1u << 20)) m.output.erase(0, m.output.size() - 4096);
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.cpu = Phase(m.output, "cpu");
  m.peakKb = static_cast<long>(Phase(m.output, "peak_kb"));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string text;
    for (const auto& a : command) text += a + " ";
    throw std::runtime_error("failed: " + text + "\n" + m.output.substr(0, 4096));
  }
  return m;
}

std::vector<std::string> BsdtarPack(const std::string& ext, const fs::path& out, const fs::path& tree) {
  std::vector<std::string> argv{"bsdtar", "-c", "-f", out.string()};
  if (ext == ".zip") argv.insert(argv.end(), {"--format", "zip"});
  if (ext == ".gz") argv.push_back("-z");
  if (ext == ".xz") argv.push_back("-J");
  // Named: bsdtar's -a does not know a bare ".bz2" and would write an uncompressed tar.
  if (ext == ".bz2") argv.push_back("-j");
  // The same compression as ours: LZMA2 in one solid block.
  if (ext == ".7z") argv.insert(argv.end(), {"--format", "7zip", "--options", "7zip:compression=lzma2"});
  argv.insert(argv.end(), {"-C", tree.parent_path().string(), tree.filename().string()});
  return argv;
}

void Row(const std::string& what, const Measure& ours, const Measure& theirs) {
  std::printf(
      "%-28s ours %8.2fs (cpu %7.2fs, peak %7ld KiB)  bsdtar %8.2fs (cpu %7.2fs, peak %7ld KiB)  ratio "
      "%.2fx\n",
      what.c_str(), ours.wall, ours.cpu, ours.peakKb, theirs.wall, theirs.cpu, theirs.peakKb,
      theirs.wall > 0 ? ours.wall / theirs.wall : 0.0);
  std::fflush(stdout);
}

double Phase(const std::string& output, const std::string& name) {
  auto at = output.rfind(name + "=");
  return at == std::string::npos ? 0.0 : std::atof(output.c_str() + at + name.size() + 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Our runs go through the engine's worker program of this build, as the application's do.
  setenv("TARVOLIN_ENGINE", TARVOLIN_ENGINE_PATH, 0);
  if (argc > 1 && std::string(argv[1]) == "--child") return tarvolin::bench::RunChild(argc - 2, argv + 2);
  if (argc > 2 && std::string(argv[1]) == "--measure") return MeasureHelper(argv + 2);

  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i], value = argv[i + 1];
    if (key == "--work")
      options.work = value;
    else if (key == "--size-mb")
      options.sizeMb = std::stoull(value);
    else if (key == "--entries")
      options.entries = std::stoull(value);
    else if (key == "--repeat")
      options.repeat = std::max(1, std::stoi(value));
    else if (key == "--formats")
      options.formats = SplitList(value);
    else if (key == "--through")
      options.through = value;
    else if (key == "--skip")
      options.skip = SplitList(value);
    else if (key == "--worker")
      options.worker = value != "off";
    else {
      std::cerr << "unknown option " << key << "\n";
      return 2;
    }
  }
  std::string self = fs::canonical("/proc/self/exe").string();
  // Read by our measured children.
  if (!options.worker) setenv("TARVOLIN_BENCH_IN_PROCESS", "1", 1);
  try {
    fs::create_directories(options.work);
    fs::path data = options.work / ("data-" + std::to_string(options.sizeMb));
    fs::path scratch = options.work / "scratch";
    std::uint64_t files = 0;
    auto generated = std::chrono::steady_clock::now();
    fs::path tree = MakeTree(data, options.sizeMb, files);
    std::printf("tree: %llu MiB in %llu files (%s), ready in %.1fs; ours through the %s, %s\n",
                static_cast<unsigned long long>(options.sizeMb), static_cast<unsigned long long>(files),
                tree.c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - generated).count(),
                options.through.c_str(), options.worker ? "in the worker" : "in process");
    std::fflush(stdout);
    auto clean = [&] {
      fs::remove_all(scratch);
      fs::create_directories(scratch);
    };

    for (const auto& ext : options.formats) {
      fs::path ours = data / ("ours" + ext), theirs = data / ("bsdtar" + ext);
      if (!options.Skips("pack")) {
        Measure a, b;
        for (int i = 0; i < options.repeat; ++i) {  // interleaved, so both see the same machine load
          Measure x =
              Run({self, "--child", options.through, "pack", ext, tree.string(), ours.string()}, self);
          Measure y = Run(BsdtarPack(ext, theirs, tree), self);
          if (i == 0 || x.wall < a.wall) a = x;
          if (i == 0 || y.wall < b.wall) b = y;
        }
        Row("pack " + ext, a, b);
        std::printf("%-28s ours %llu bytes, bsdtar %llu bytes\n", "",
                    static_cast<unsigned long long>(fs::file_size(ours)),
                    static_cast<unsigned long long>(fs::file_size(theirs)));
        std::fflush(stdout);
      } else if (!fs::exists(ours)) {
        Run({self, "--child", options.through, "pack", ext, tree.string(), ours.string()}, self);
      }
      if (!options.Skips("unpack")) {
        Measure a, b;
        for (int i = 0; i < options.repeat; ++i) {
          clean();
          Measure x = Run(
              {self, "--child", options.through, "unpack", ours.string(), (scratch / "dest").string()}, self);
          clean();
          Measure y = Run({"bsdtar", "-x", "-f", ours.string(), "-C", scratch.string()}, self);
          if (i == 0 || x.wall < a.wall) a = x;
          if (i == 0 || y.wall < b.wall) b = y;
        }
        clean();
        double open = Phase(a.output, "open"), run = Phase(a.output, "unpack");
        Row("unpack " + ext + " (open+run)", a, b);
        std::printf("%-28s open %.2fs + unpack run %.2fs; run alone vs bsdtar -x: %.2fx\n", "", open, run,
                    b.wall > 0 ? run / b.wall : 0.0);
        std::fflush(stdout);
      }
    }

    if (!options.Skips("list")) {
      for (const std::string ext : {".zip", ".gz"}) {
        fs::path archive = MakeManyEntries(options.work, ext, options.entries);
        Measure a, b;
        for (int i = 0; i < std::max(3, options.repeat); ++i) {
          Measure x = Run({self, "--child", options.through, "list", archive.string()}, self);
          Measure y = Run({"bsdtar", "-t", "-f", archive.string()}, self);
          if (i == 0 || x.wall < a.wall) a = x;
          if (i == 0 || y.wall < b.wall) b = y;
        }
        Row("list " + std::to_string(options.entries) + " " + ext, a, b);
        // What the listing keeps per entry: the peak over that of listing a one-entry archive.
        fs::path one = MakeManyEntries(options.work, ext, 1);
        Measure base = Run({self, "--child", options.through, "list", one.string()}, self);
        for (int i = 1; i < 3; ++i) {
          Measure again = Run({self, "--child", options.through, "list", one.string()}, self);
          base.peakKb = std::min(base.peakKb, again.peakKb);
        }
        std::printf("%-28s %.0f bytes per listed entry (peak %ld KiB, one entry %ld KiB)\n", "",
                    static_cast<double>(a.peakKb - base.peakKb) * 1024.0 / static_cast<double>(options.entries),
                    a.peakKb, base.peakKb);
        std::fflush(stdout);
      }
    }

    if (!options.Skips("memory")) {
      // Peak memory of unpacking must not follow the archive's size. Two views: the same mix at a
      // tenth of the size (fewer entries too, so the kept listing shrinks with it), and one file of
      // a tenth of the size against one of the full size (the same single entry).
      std::uint64_t smallMb = std::max<std::uint64_t>(options.sizeMb / 10, 4);
      fs::path smallData = options.work / ("data-" + std::to_string(smallMb));
      std::uint64_t smallFiles = 0;
      fs::path smallTree = MakeTree(smallData, smallMb, smallFiles);
      auto singleFile = [&](std::uint64_t mb) {
        fs::path folder = options.work / ("single-" + std::to_string(mb)) / "one";
        fs::path file = folder / "blob.bin";
        if (!fs::exists(file)) {
          Random random{mb};
          fs::create_directories(folder);
          std::ofstream out(file, std::ios::binary);
          for (std::uint64_t i = 0; i < mb; ++i) {
            // Half text, half noise, so every compressor has work to do.
            std::string block = i % 2 ? TextData(random, 1u << 20) : RandomData(random, 1u << 20);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
          }
        }
        return folder;
      };
      fs::path smallOne = singleFile(smallMb), bigOne = singleFile(options.sizeMb);
      auto peak = [&](const fs::path& source, const std::string& ext) {
        fs::path archive = source.parent_path() / ("ours" + ext);
        if (!fs::exists(archive))
          Run({self, "--child", options.through, "pack", ext, source.string(), archive.string()}, self);
        clean();
        Measure m = Run(
            {self, "--child", options.through, "unpack", archive.string(), (scratch / "d").string()}, self);
        clean();
        return m.peakKb;
      };
      for (const auto& ext : options.formats) {
        long treeSmall = peak(smallTree, ext), treeBig = peak(tree, ext);
        long oneSmall = peak(smallOne, ext), oneBig = peak(bigOne, ext);
        std::printf(
            "memory unpack %-6s trees %llu/%llu MiB: peak %ld/%ld KiB; one file %llu/%llu MiB: peak %ld/%ld "
            "KiB\n",
            ext.c_str(), static_cast<unsigned long long>(smallMb),
            static_cast<unsigned long long>(options.sizeMb), treeSmall, treeBig,
            static_cast<unsigned long long>(smallMb), static_cast<unsigned long long>(options.sizeMb),
            oneSmall, oneBig);
        std::fflush(stdout);
      }
    }
    fs::remove_all(scratch);
  } catch (const std::exception& e) {
    std::cerr << "benchmark failed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

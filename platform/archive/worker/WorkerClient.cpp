#include "platform/archive/worker/WorkerClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/EngineWorker.h"
#include "platform/archive/FileArchiveInput.h"
#include "platform/archive/detail/FileStamp.h"
#include "platform/archive/worker/ArchiveAccess.h"
#include "platform/archive/worker/WorkerProtocol.h"
#include "platform/core/Exceptions.h"

extern char** environ;

namespace tarvolin::platform::archive::worker {

namespace {

namespace fs = std::filesystem;

constexpr int kPollMilliseconds = 50;
// The silence must also have been seen this many times in a row: a test's clock may jump by more
// than the limit at once, and a healthy worker is never quiet through several looks.
constexpr int kQuietLooks = 6;
constexpr std::size_t kMaxFrame = 64u << 20;
// A run asks its user for a password once; an engine may ask again after a rejected one (answered with
// what the user gave, without asking), and a worker that keeps asking is not an engine at work.
constexpr int kMostPasswordRequests = 3;
// What a run's result may keep of the per-extension counts the worker sends.
constexpr std::size_t kMostExtensions = 1000;
constexpr std::size_t kLongestExtension = 64;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

/// An input the worker can read by itself: its own descriptor, or (for inputs that are not files) a
/// copy in an anonymous memory file.
Descriptor InputDescriptor(IArchiveInput& input) {
  int fd = input.Descriptor();
  if (fd >= 0) {
    // A fresh read-only opening of the same file: the worker must not be able to write to the archive
    // through a descriptor the application opened for writing.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    int reopened = ::open(self, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (reopened >= 0) return Descriptor(reopened);
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY) fd = -1;
  }
  if (fd >= 0) {
    int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) throw IOException(std::string("Cannot hand the archive over: ") + std::strerror(errno));
    return Descriptor(own);
  }
  Descriptor copy(::memfd_create("tarvolin-archive", MFD_CLOEXEC));
  if (copy.Get() < 0) throw IOException(std::string("Cannot hand the archive over: ") + std::strerror(errno));
  std::vector<char> buffer(1u << 20);
  std::uint64_t offset = 0;
  for (;;) {
    std::size_t n = input.ReadAt(offset, buffer.data(), buffer.size());
    if (n == 0) break;
    if (::pwrite(copy.Get(), buffer.data(), n, static_cast<off_t>(offset)) != static_cast<ssize_t>(n))
      throw IOException(std::string("Cannot hand the archive over: ") + std::strerror(errno));
    offset += n;
  }
  return copy;
}

/// The worker's environment: nothing of the application's but its time zone and locale. The session
/// bus, the display, agents' sockets and preloaded libraries are not the worker's business.
std::vector<std::string> WorkerEnvironment() {
  std::vector<std::string> kept;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    std::string_view entry(*variable);
    std::string_view name = entry.substr(0, entry.find('='));
    bool sanitizer = false;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    sanitizer = name.ends_with("SAN_OPTIONS");
#endif
    if (name == "TZ" || name == "LANG" || name.starts_with("LC_") || sanitizer) kept.emplace_back(entry);
  }
  return kept;
}

/// How far the process has got: the bytes it has read and written so far (its /proc io counters), plus
/// its CPU time in clock ticks when `withCpu`; nothing once it is gone.
std::optional<std::uint64_t> ActivityCount(pid_t pid, bool withCpu) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid));
  FILE* file = std::fopen(path, "re");
  if (file == nullptr) return std::nullopt;
  std::uint64_t total = 0;
  char line[128];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    unsigned long long value = 0;
    if (std::sscanf(line, "rchar: %llu", &value) == 1 || std::sscanf(line, "wchar: %llu", &value) == 1)
      total += value;
  }
  std::fclose(file);
  if (!withCpu) return total;
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  file = std::fopen(path, "re");
  if (file == nullptr) return std::nullopt;
  char stat[1024];
  std::size_t n = std::fread(stat, 1, sizeof stat - 1, file);
  std::fclose(file);
  stat[n] = '\0';
  // The fields after the command name, which ends at the last ')': the user and system times are the
  // 12th and 13th of them.
  const char* rest = std::strrchr(stat, ')');
  unsigned long long user = 0, system = 0;
  if (rest != nullptr &&
      std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) == 2)
    total += user + system;
  return total;
}

void RemoveUnfinished(const fs::path& folder, bool recursive, fs::file_time_type notBefore) {
  std::error_code error;
  auto remove = [&](const fs::directory_entry& entry) {
    std::error_code ignored;
    if (IsUnfinishedName(entry.path().filename().string()) && entry.is_regular_file(ignored) &&
        entry.last_write_time(ignored) >= notBefore)
      fs::remove(entry.path(), ignored);
  };
  if (recursive) {
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_symlink(error)) it.disable_recursion_pending();
      remove(*it);
    }
  } else {
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
      remove(*it);
  }
}

constexpr std::string_view kScratchPrefix = "tarvolin-engine-";

/// A folder in the temporary folder for one pack run, held under an exclusive lock (flock) until the run
/// ends; removed with what is in it. Empty when none can be made.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code error;
    fs::path temporary = fs::temp_directory_path(error);
    if (error) return;
    for (int attempt = 0; attempt < 8; ++attempt) {
      std::string pattern = (temporary / (std::string(kScratchPrefix) + "XXXXXX")).string();
      if (::mkdtemp(pattern.data()) == nullptr) return;
      Descriptor fd(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (fd.Get() < 0) return;
      while (::flock(fd.Get(), LOCK_EX) != 0 && errno == EINTR) {
      }
      // A sweep may have taken the folder between its making and the lock: then it is made again.
      struct stat held {}, named {};
      if (::fstat(fd.Get(), &held) == 0 && ::lstat(pattern.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
          held.st_ino == named.st_ino) {
        path_ = std::move(pattern);
        fd_.Reset(fd.Release());
        return;
      }
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  Descriptor fd_;  // holds the lock; closed after the folder is gone
};

struct Request {
  RequestKind kind;
  FrameBuilder frame{MessageType::Request};
  std::vector<Descriptor> inputs;
  /// Where a killed worker may have left unfinished files.
  fs::path leftovers;
  /// Whether computing alone shows the worker alive. A packing worker reads only the user's own files,
  /// and a compressor (xz on several threads above all) may work through many megabytes before it
  /// reads or writes again; a worker reading an archive must read to advance.
  bool computingIsProgress = false;
  bool leftoversRecursive = false;
  /// Descriptors sent after the inputs' (still owned by the caller).
  std::vector<int> extra;
};

/// An unnamed file to decode a compressed archive into, and how much it may take (-1: none can be
/// made there, and the archive is decoded again for each run).
int OpenDecodedCopy(std::uint64_t& limit) {
  std::error_code error;
  fs::path folder;
  try {
    folder = EngineWorker::DecodedCopyFolder();
  } catch (const std::exception&) {
    return -1;  // no private data folder
  }
  fs::create_directories(folder, error);
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct statvfs space {};
  std::uint64_t free = ::fstatvfs(fd, &space) == 0 ? static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize : 0;
  limit = EngineWorker::DecodedCopyLimit(free);
  if (limit == 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

Request BeginRequest(RequestKind kind, std::uint64_t fileSize,
                     const std::vector<std::shared_ptr<IArchiveInput>>& inputs) {
  Request request;
  request.kind = kind;
  request.frame.U8(static_cast<std::uint8_t>(kind))
      .U64(EngineWorker::AddressSpaceLimit())
      .U64(fileSize)
      .U8(static_cast<std::uint8_t>(!EngineWorker::Confined()           ? Confinement::None
                                    : EngineWorker::LandlockForTesting() ? Confinement::Full
                                                                         : Confinement::WithoutLandlock))
      .Str(EngineWorker::FaultForTesting());
  request.frame.U32(static_cast<std::uint32_t>(inputs.size()));
  for (const auto& input : inputs) {
    request.inputs.push_back(InputDescriptor(*input));
    request.frame.Str(input->Name());
  }
  return request;
}

ArchiveProgress ReadProgress(Fields& in) {
  ArchiveProgress p;
  std::string path = in.Str(), name = in.Str();
  bool isDir = in.U8() != 0;
  std::uint64_t size = in.U64();
  p.Entry = ArchiveEntry(std::move(path), std::move(name), isDir, size);
  std::uint64_t n = in.U64(), d = in.U64();
  p.EntryProgress = Rational::Of(n, d);
  n = in.U64();
  d = in.U64();
  p.FileBytesProgress = Rational::Of(n, d);
  return p;
}

/// What the browsing tree keeps for a listed entry: a node (with its share of its folder's), the name
/// where it is longer than a string holds in place, and the path where it is not the folder's path and
/// the name (other separators, leading ones, a way up), which the tree then keeps too. An entry no file
/// system could hold (a name past 255 bytes, a path past 4,096) is not in the tree.
std::uint64_t TreeBytesOf(std::string_view path, std::string_view name) {
  constexpr std::uint64_t kNodeBytes = 192;
  constexpr std::size_t kInPlace = 15, kLongestName = 255, kLongestPath = 4096;
  if (path.size() > kLongestPath || name.size() > kLongestName) return 0;
  std::uint64_t bytes = kNodeBytes + (name.size() > kInPlace ? name.size() + 1 : 0);
  bool derived = !path.empty() && path.front() != '/' && path.find('\\') == std::string_view::npos &&
                 path.find("//") == std::string_view::npos && path.find("..") == std::string_view::npos &&
                 path.ends_with(name);
  return derived ? bytes : bytes + path.size() + 1;
}

[[noreturn]] void ThrowDamaged(const std::string& why) {
  throw ArchiveException::Failed("The archive is damaged or cannot be read: " + why);
}

using EntryHandler = std::function<void(Fields&)>;

/// One worker from its start to its end.
class Session {
 public:
  Session(ArchiveOperation& op, ArchivePasswordCallback* callback) : op_(op), callback_(callback) {}
  ~Session() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Reap();
    }
  }

  /// The entries the worker left out as unsafe (once the run has completed).
  EntryPaths Skipped() const { return result_ ? result_->skipped : EntryPaths{}; }
  /// The entries placed under another name, and where a pack placed its archive (once completed).
  RenamedEntries Renamed() const { return result_ ? result_->renamed : RenamedEntries{}; }
  std::string Placed() const { return result_ ? result_->placed : std::string(); }
  /// The entries a damaged archive kept from the worker (once the run has completed).
  std::vector<std::string> Damaged() const { return result_ ? result_->damaged : std::vector<std::string>{}; }
  UnpackTally Tally() const { return result_ ? result_->tally : UnpackTally{}; }
  /// Whether the worker's decoded copy holds the whole decoded archive (once the run has completed).
  bool CopyWhole() const { return result_ && result_->copyWhole; }

  ExtensionCountMap Run(Request& request, const EntryHandler& onEntry) {
    Spawn();
    std::vector<int> fds;
    for (const auto& input : request.inputs) fds.push_back(input.Get());
    fds.insert(fds.end(), request.extra.begin(), request.extra.end());
    start_ = fs::file_time_type::clock::now();
    bool sent = SendWithDescriptors(socket_.Get(), request.frame.Bytes(), fds);
    request.inputs.clear();
    if (sent) EngineWorker::NotifyStarted(pid_);
    if (sent) Supervise(onEntry, request.computingIsProgress);
    socket_.Reset();
    if (pid_ > 0 && !result_) ::kill(pid_, SIGKILL);
    int status = Reap();
#if defined(__SANITIZE_ADDRESS__)
    // The worker checks itself for leaks once its result is out; a leak, or a sanitizer's error in that
    // check, fails the tests loudly, whatever the run's own outcome.
    if (result_ && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "The archive engine's worker %s (exit status %d): its report is above.\n",
                   WEXITSTATUS(status) == kLeakedExitStatus ? "leaked memory" : "failed after its result",
                   WEXITSTATUS(status));
      std::abort();
    }
#endif
    return Conclude(request, status);
  }

 private:
  void Spawn() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
      throw ArchiveException::Failed(std::string("The archive engine cannot be started: ") + std::strerror(errno));
    socket_.Reset(pair[0]);
    Descriptor theirs(pair[1]);
    // Descriptor 3 of the worker; moved out of the way first so that dup2 really clears close-on-exec.
    Descriptor high(::fcntl(theirs.Get(), F_DUPFD_CLOEXEC, 10));
    if (high.Get() < 0)
      throw ArchiveException::Failed(std::string("The archive engine cannot be started: ") + std::strerror(errno));
    std::string program = EngineWorker::Executable().string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
#endif  // a sanitizer build's worker reports where its application does
    posix_spawn_file_actions_adddup2(&actions, high.Get(), 3);
    // Whatever the application holds without close-on-exec stays with it.
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    // A session and process group of its own: no signal meant for the application's group reaches it,
    // and its own group holds nothing of the application's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* argv[] = {program.data(), const_cast<char*>("--serve"), nullptr};
    auto environment = WorkerEnvironment();
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
      throw ArchiveException::Failed("The archive engine " + program + " cannot be started: " + std::strerror(error));
    pid_ = pid;
  }

  int Reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

  void Kill(bool& reason) {
    if (killed_) return;
    killed_ = true;
    reason = true;
    ::kill(pid_, SIGKILL);
  }

  std::string RememberedPassword() {
    auto remembered = callback_ ? callback_->RememberedPassword() : std::nullopt;
    return remembered.value_or(std::string());
  }

  std::string AskPassword() {
    if (callback_ == nullptr) return {};
    if (auto remembered = callback_->RememberedPassword()) return *remembered;
    return callback_->Ask(op_.Token()).value_or(std::string());
  }

  void Supervise(const EntryHandler& onEntry, bool computingIsProgress) {
    auto clock = EngineWorker::Clock();
    auto lastActivity = clock->Now();
    std::uint64_t lastActivityCount = 0;
    int quietLooks = 0;
    FrameReader reader(kMaxFrame);
    for (;;) {
      struct pollfd watch {socket_.Get(), POLLIN, 0};
      int ready = ::poll(&watch, 1, kPollMilliseconds);
      bool heard = false;
      if (ready > 0) {
        if (!reader.Fill(socket_.Get())) return;  // the worker has ended
        heard = true;
        MessageType type;
        Fields in(nullptr, 0);
        try {
          while (reader.Next(type, in)) {
            bool more = Handle(type, in, onEntry);
            SendCancelIfAsked(*clock);
            if (!more) return;
          }
        } catch (const ProtocolError&) {
          protocolError_ = true;
          Kill(protocolError_);
          return;
        }
      }
      auto now = clock->Now();
      SendCancelIfAsked(*clock);
      if (cancelAt_ && now - *cancelAt_ >= EngineWorker::CancelGrace) Kill(killedForCancel_);
      // What the worker sent proves it alive; its counters are read only when it was quiet.
      auto count = heard ? std::nullopt : ActivityCount(pid_, computingIsProgress);
      if (heard || (count && *count != lastActivityCount)) {
        lastActivity = now;
        quietLooks = 0;
        if (count) lastActivityCount = *count;
      } else if (++quietLooks >= kQuietLooks && now - lastActivity >= EngineWorker::SilenceLimit) {
        Kill(killedForSilence_);
      }
    }
  }

  void SendCancelIfAsked(async::Clock& clock) {
    if (cancelAt_ || !op_.IsCancellationRequested()) return;
    cancelAt_ = clock.Now();
    FrameBuilder cancel(MessageType::Cancel);
    SendAll(socket_.Get(), cancel.Bytes());
  }

  /// False once the result is in.
  bool Handle(MessageType type, Fields& in, const EntryHandler& onEntry) {
    switch (type) {
      case MessageType::Entries:
        if (!onEntry) throw ProtocolError("unexpected entries");
        onEntry(in);
        return true;
      case MessageType::Progress:
      case MessageType::ProgressGate: {
        auto progress = ReadProgress(in);
        // After a cancel nothing more is reported, whatever the worker sent meanwhile.
        if (!op_.IsCancellationRequested()) op_.ReportProgress(progress);
        if (type == MessageType::ProgressGate) {
          SendCancelIfAsked(*EngineWorker::Clock());
          FrameBuilder ack(MessageType::Ack);
          SendAll(socket_.Get(), ack.Bytes());
        }
        return true;
      }
      case MessageType::PasswordRequest: {
        if (++passwordRequests_ > kMostPasswordRequests) throw ProtocolError("asked for a password again and again");
        // The worker waits for the user; its silence meanwhile is no fault.
        std::string answer = passwordRequests_ == 1 ? AskPassword() : RememberedPassword();
        // A cancel that ended the wait reaches the worker before the refusal does.
        SendCancelIfAsked(*EngineWorker::Clock());
        FrameBuilder reply(MessageType::PasswordAnswer);
        reply.U8(answer.empty() ? 0 : 1).Str(answer);
        SendAll(socket_.Get(), reply.Bytes());
        return true;
      }
      case MessageType::Result: {
        Result result;
        result.status = static_cast<AsyncStatus>(in.U8());
        result.code = static_cast<ArchiveError>(in.I32());
        result.hresult = in.I32();
        result.message = in.Str();
        std::uint32_t n = in.U32();
        for (std::uint32_t i = 0; i < n; ++i) {
          std::string extension = in.Str();
          std::int32_t count = in.I32();
          // The counts only feed the usage figures: however many the worker sends, a bounded few are kept.
          if (result.counts.size() < kMostExtensions && extension.size() <= kLongestExtension)
            result.counts[extension] = count;
        }
        result.skipped.Count = in.U64();
        n = in.U32();
        // However many the worker names, no more are kept than a run of this process would keep.
        for (std::uint32_t i = 0; i < n; ++i) {
          std::string path = in.Str();
          if (result.skipped.First.size() < EntryPaths::Kept) result.skipped.First.push_back(path.substr(0, EntryPaths::Longest));
        }
        result.skipped.Count = std::max<std::uint64_t>(result.skipped.Count, n);
        n = in.U32();
        for (std::uint32_t i = 0; i < n; ++i) result.damaged.push_back(in.Str());
        result.copyWhole = in.U8() != 0;
        EngineWorker::CountDecodedBytes(in.U64());
        result.renamed.Count = in.U64();
        result.renamed.First = in.Str();
        result.placed = in.Str();
        result.tally.Written = in.U64();
        result.tally.TooLong = in.U64();
        result.tally.EndsEarly = in.U8() != 0;
        result.tally.CheckFailed = in.U8() != 0;
        result_ = std::move(result);
        return false;
      }
      default:
        throw ProtocolError("unexpected message");
    }
  }

  ExtensionCountMap Conclude(const Request& request, int status) {
    bool abnormal = !result_ || killed_;
    if (abnormal && !request.leftovers.empty())
      RemoveUnfinished(request.leftovers, request.leftoversRecursive, start_);
    if (killedForCancel_ || (op_.IsCancellationRequested() && abnormal)) throw OperationCanceledException();
    if (killedForSilence_)
      throw ArchiveException::TimeLimit("The archive engine was stopped: it made no progress for " +
                                        std::to_string(EngineWorker::SilenceLimit.count()) +
                                        " seconds. The archive may be damaged.");
    if (protocolError_) ThrowDamaged("the engine sent a malformed message.");
    if (!result_) {
      // Killed from outside (the system's memory killer), or ended as libarchive ends when an
      // allocation fails: memory, most likely.
      bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      if (WIFSIGNALED(status) && !killed)
        ThrowDamaged(std::string("the engine stopped on signal ") + std::to_string(WTERMSIG(status)) + " (" +
                     strsignal(WTERMSIG(status)) + ").");
      if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        throw ArchiveException::Failed("The archive engine " + EngineWorker::Executable().string() + " cannot be started.");
      std::string limit = std::to_string(EngineWorker::AddressSpaceLimit() >> 20) + " MiB";
      // A worker that ended by itself did so where libarchive gives up: an archive it cannot make sense
      // of, or one that drove it past its memory. Either way the archive cannot be read.
      if (!killed)
        ThrowDamaged("the archive engine ended by itself without a result (exit status " +
                     std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                     "), as libarchive does when an archive leads it into an error it cannot recover from "
                     "or past the " + limit + " of memory the engine may use.");
      throw ArchiveException::MemoryLimit(
          "The archive engine was killed without a result, most likely because the archive needs more than the " +
          limit + " of memory the engine may use.");
    }
    switch (result_->status) {
      case AsyncStatus::Completed:
        return result_->counts;
      case AsyncStatus::Canceled:
        throw OperationCanceledException();
      default:
        throw ArchiveException(result_->message, result_->code, result_->hresult);
    }
  }

  struct Result {
    AsyncStatus status = AsyncStatus::Error;
    ArchiveError code = ArchiveError::FAILED;
    std::int32_t hresult = 0;
    std::string message;
    ExtensionCountMap counts;
    EntryPaths skipped;
    std::vector<std::string> damaged;
    bool copyWhole = false;
    RenamedEntries renamed;
    std::string placed;
    UnpackTally tally;
  };

  ArchiveOperation& op_;
  ArchivePasswordCallback* callback_;
  Descriptor socket_;
  pid_t pid_ = -1;
  fs::file_time_type start_;
  std::optional<async::Clock::TimePoint> cancelAt_;
  std::optional<Result> result_;
  bool killed_ = false;
  bool killedForCancel_ = false;
  bool killedForSilence_ = false;
  bool protocolError_ = false;
  int passwordRequests_ = 0;
};

}  // namespace

void SweepLeftovers() {
  std::error_code error;
  fs::path temporary = fs::temp_directory_path(error);
  if (error) return;
  for (auto it = fs::directory_iterator(temporary, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.compare(0, kScratchPrefix.size(), kScratchPrefix) != 0) continue;
    Descriptor fd(::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    // A folder whose run still goes is locked; an unlocked one belongs to a run that has ended.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

bool IsUnfinishedName(const std::string& name) {
  constexpr std::string_view prefix = ".tarvolin-", suffix = ".part";
  return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::shared_ptr<Archive> OpenInWorker(ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                                      const std::shared_ptr<ArchivePasswordCallback>& callback,
                                      const std::string& fileType) {
  Request request = BeginRequest(RequestKind::Open, 0, inputs);
  request.frame.Str(fileType);
  // Opened here, before the worker is confined, and owned here: nothing of it outlives the archive,
  // whatever becomes of the worker.
  auto stamp = inputs.size() == 1 ? detail::FileStamp::Of(inputs.front()->Descriptor()) : std::nullopt;
  std::uint64_t limit = 0;
  Descriptor copy(stamp ? OpenDecodedCopy(limit) : -1);
  request.frame.U8(copy.Get() >= 0 ? 1 : 0);
  if (copy.Get() >= 0) {
    request.frame.U64(limit);
    request.extra.push_back(copy.Get());
  }
  ArchiveEntryList entries;
  // What the application keeps of the listing: the list itself (all it has taken, room for more
  // included), and the browsing tree built over it.
  std::uint64_t listingLimit = EngineWorker::ListingLimit(), treeBytes = 0;
  Session session(op, callback.get());
  // An entry is read into texts that are reused, and reported from a report that is: the only memory
  // the listing takes is the list's own blocks. (Texts made and dropped for each entry left holes
  // between the blocks that nothing could use again: a third more than the list itself.)
  std::string path, name;
  ArchiveProgress reported;
  session.Run(request, [&](Fields& in) {
    in.Str(path);
    in.Str(name);
    bool isDir = in.U8() != 0;
    std::uint64_t size = in.U64();
    std::uint64_t position = in.U64(), total = in.U64();
    bool dated = in.U8() != 0;
    auto stamp = static_cast<std::int64_t>(in.U64());
    auto modified = dated ? std::optional<std::int64_t>(stamp) : std::nullopt;
    entries.Add(path, name, isDir, size, modified);
    treeBytes += TreeBytesOf(path, name);
    // Ends the open: the worker is stopped, and the list goes with this call.
    if (entries.Bytes() + treeBytes > listingLimit) throw ArchiveException::Failed(ArchiveException::kListingTooLargeMessage);
    reported.Entry.Path.assign(path);
    reported.Entry.Name.assign(name);
    reported.Entry.IsDir = isDir;
    reported.Entry.Size = size;
    reported.Entry.Modified = modified;
    reported.EntryProgress = Rational::Of(entries.size(), 0);
    reported.FileBytesProgress = Rational::Of(position, total);
    op.ReportProgress(reported);
  });
  entries.ShrinkToFit();  // kept as long as the archive is open; nothing is copied
  auto archive = std::make_shared<Archive>(inputs, callback, std::move(entries), fileType);
  // A file that changed while it was listed may not match its copy.
  if (copy.Get() >= 0 && session.CopyWhole() && detail::FileStamp::Of(inputs.front()->Descriptor()) == stamp)
    ArchiveAccess::KeepDecodedCopy(*archive, FileArchiveInput::FromDescriptor(copy.Get(), inputs.front()->Name()), *stamp);
  return archive;
}

void UnpackInWorker(ArchiveOperation& op, const std::vector<std::shared_ptr<IArchiveInput>>& inputs,
                    const std::shared_ptr<ArchivePasswordCallback>& callback, const ArchiveUnpackParams& params,
                    std::uint64_t selectedCount, std::uint64_t largestSize, const std::string& fileType,
                    bool decoded) {
  if (inputs.empty()) throw ArchiveException::Failed("The archive has been closed.");
  if (params.Dest.empty()) throw ArchiveException::Failed("No destination folder was given.");
  // No extracted file may outgrow the largest the listing announced (with room for formats that
  // round up); where a size is unknown, nothing caps it.
  std::uint64_t fileSize = largestSize == 0 ? 0 : largestSize + (64u << 20);
  Request request = BeginRequest(RequestKind::Unpack, fileSize, inputs);
  request.frame.Str(fs::absolute(params.Dest).string()).U64(selectedCount).Str(fileType).U8(decoded ? 1 : 0);
  request.frame.U32(static_cast<std::uint32_t>(params.Items.size()));
  for (const auto& item : params.Items)
    request.frame.U8(item.IsRoot() ? 1 : 0).Str(item.Path).Str(item.Name).U8(item.IsDir ? 1 : 0);
  request.leftovers = params.Dest;
  request.leftoversRecursive = true;
  Session session(op, callback.get());
  auto counts = session.Run(request, nullptr);
  if (params.ExtensionCountList) *params.ExtensionCountList = std::move(counts);
  if (params.SkippedEntries) *params.SkippedEntries = session.Skipped();
  if (params.Renamed) *params.Renamed = session.Renamed();
  if (params.DamagedEntries) *params.DamagedEntries = session.Damaged();
  if (params.Tally) *params.Tally = session.Tally();
}

void PackInWorker(ArchiveOperation& op, const std::vector<fs::path>& items, const fs::path& target,
                  const WriteOptions& options, ExtensionCountMap* counts, fs::path* placed) {
  Request request = BeginRequest(RequestKind::Pack, 0, {});
  request.frame.U32(static_cast<std::uint32_t>(items.size()));
  for (const auto& item : items) request.frame.Str(fs::absolute(item).string());
  // A scratch folder of this run's own for the writers that need temporary files, locked while the
  // run goes: one left by a killed process is unlocked, and the next sweep removes it.
  SweepLeftovers();
  ScratchFolder scratchFolder;
  const std::string& scratch = scratchFolder.Path();
  request.frame.Str(target.empty() ? std::string() : fs::absolute(target).string()).Str(scratch);
  request.frame.Str(options.Extension());
  request.frame.U32(static_cast<std::uint32_t>(options.Options().size()));
  for (const auto& [name, option] : options.Options()) {
    if (auto choice = std::dynamic_pointer_cast<OptionEnum>(option))
      request.frame.Str(name).U8(1).Str(choice->Value());
    else if (auto text = std::dynamic_pointer_cast<OptionString>(option))
      request.frame.Str(name).U8(0).Str(text->Value());
    else
      request.frame.Str(name).U8(0).Str({});
  }
  if (!target.empty()) request.leftovers = target.has_parent_path() ? target.parent_path() : fs::path(".");
  request.computingIsProgress = true;
  Session session(op, nullptr);
  auto found = session.Run(request, nullptr);
  if (counts != nullptr) *counts = std::move(found);
  if (placed != nullptr) *placed = session.Placed();
}

}  // namespace tarvolin::platform::archive::worker

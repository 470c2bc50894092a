#include "platform/archive/worker/WorkerServer.h"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/archive/ArchiveException.h"
#include "platform/archive/ArchiveFactory.h"
#include "platform/archive/EngineWorker.h"
#include "platform/archive/FileArchiveInput.h"
#include "platform/archive/detail/FileSystemSeam.h"
#include "platform/archive/detail/InProcessEngine.h"
#include "platform/archive/detail/Reader.h"
#include "platform/archive/worker/ArchiveAccess.h"
#include "platform/archive/worker/Confinement.h"
#include "platform/archive/worker/WorkerProtocol.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/core/Exceptions.h"

extern char** environ;

namespace tarvolin::platform::archive::worker {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFlushBytes = 64u << 10;

/// Set as the result goes out: from then on the main thread ends the worker itself (after its leak
/// check, in a sanitizer build), and the application closing its end, having read the result, is no
/// reason to end it early.
std::atomic<bool> ending{false};

/// The application has closed its end: nothing of this run matters any more, unless it is ending anyway.
[[noreturn]] void ApplicationGone() {
  if (ending.load())
    for (;;) ::pause();
  ::_exit(3);
}
constexpr auto kFlushInterval = std::chrono::milliseconds(50);

/// The worker's half of the socket: frames are buffered and sent in batches (a listing of many
/// entries costs few writes), at the latest after kFlushInterval, and at once for a password request
/// or the result.
class Channel {
 public:
  explicit Channel(int fd) : fd_(fd) {}

  /// Starts the batches' flusher: once the worker is confined, so that no thread of it runs unconfined.
  void Start() {
    std::thread([this] { FlushLoop(); }).detach();
  }

  void Send(FrameBuilder& frame, bool now = false) {
    std::lock_guard lock(mutex_);
    buffer_ += frame.Bytes();
    if (now || buffer_.size() >= kFlushBytes) FlushLocked();
  }
  void Flush() {
    std::lock_guard lock(mutex_);
    FlushLocked();
  }

 private:
  void FlushLocked() {
    if (buffer_.empty()) return;
    // The application is gone: nothing of this run matters any more.
    if (!SendAll(fd_, buffer_)) ::_exit(3);
    buffer_.clear();
  }
  void FlushLoop() {
    for (;;) {
      std::this_thread::sleep_for(kFlushInterval);
      Flush();
    }
  }

  int fd_;
  std::mutex mutex_;
  std::string buffer_;
};

/// What the application sends while the run goes on: cancel, and the answer to a password request.
class Inbox {
 public:
  explicit Inbox(int fd) : fd_(fd) {}
  void Start() {
    std::thread([this] { Loop(); }).detach();
  }
  void Watch(std::shared_ptr<ArchiveOperation> op) {
    std::lock_guard lock(mutex_);
    op_ = std::move(op);
    if (canceled_) op_->Cancel();
  }
  /// Waits until the application has handled every report sent so far (or cancelled the run).
  void WaitForAck() {
    std::unique_lock lock(mutex_);
    acked_.wait(lock, [this] { return acks_ > 0 || canceled_; });
    if (acks_ > 0) --acks_;
  }
  async::Task<std::string> ExpectPassword() {
    std::lock_guard lock(mutex_);
    password_ = async::TaskCompletionSource<std::string>();
    return password_.GetTask();
  }

 private:
  void Loop() {
    FrameReader reader(1u << 20);
    for (;;) {
      if (!reader.Fill(fd_)) ApplicationGone();
      MessageType type;
      Fields fields(nullptr, 0);
      try {
        while (reader.Next(type, fields)) {
          std::lock_guard lock(mutex_);
          if (type == MessageType::Ack) {
            ++acks_;
            acked_.notify_all();
          } else if (type == MessageType::Cancel) {
            canceled_ = true;
            acked_.notify_all();
            if (op_) op_->Cancel();
            // A run waiting for a password gives up on it.
            password_.TrySetResult(std::string());
          } else if (type == MessageType::PasswordAnswer) {
            bool given = fields.U8() != 0;
            std::string value = fields.Str();
            password_.TrySetResult(given ? value : std::string());
          }
        }
      } catch (const ProtocolError&) {
        ::_exit(3);
      }
    }
  }

  int fd_;
  std::mutex mutex_;
  std::shared_ptr<ArchiveOperation> op_;
  bool canceled_ = false;
  int acks_ = 0;
  std::condition_variable acked_;
  async::TaskCompletionSource<std::string> password_;
};

void SendResult(Channel& channel, AsyncStatus status, ArchiveError code, std::int32_t hresult,
                const std::string& message, const ExtensionCountMap& counts,
                const EntryPaths& skipped = {}, bool copyWhole = false,
                const RenamedEntries& renamed = {}, const std::string& placed = {},
                const std::vector<std::string>& damaged = {}, const UnpackTally& tally = {}) {
  ending = true;
  FrameBuilder frame(MessageType::Result);
  frame.U8(static_cast<std::uint8_t>(status)).I32(static_cast<std::int32_t>(code)).I32(hresult).Str(message);
  frame.U32(static_cast<std::uint32_t>(counts.size()));
  for (const auto& [extension, count] : counts) frame.Str(extension).I32(count);
  frame.U64(skipped.Count).U32(static_cast<std::uint32_t>(skipped.First.size()));
  for (const auto& path : skipped.First) frame.Str(path);
  frame.U32(static_cast<std::uint32_t>(damaged.size()));
  for (const auto& path : damaged) frame.Str(path);
  frame.U8(copyWhole ? 1 : 0).U64(EngineWorker::DecodedBytes());
  frame.U64(renamed.Count).Str(renamed.First).Str(placed);
  frame.U64(tally.Written).U64(tally.TooLong).U8(tally.EndsEarly ? 1 : 0).U8(tally.CheckFailed ? 1 : 0);
  channel.Send(frame, true);
}

/// Sends a report. The start of the run's last entry is a gate: the worker goes on only once the
/// application has handled every report, so a cancel asked from any report's handler reaches the run
/// before it can complete.
void SendProgress(Channel& channel, Inbox& inbox, const ArchiveProgress& p) {
  bool gate = p.EntryProgress.Denominator > 0 && p.EntryProgress.Numerator >= p.EntryProgress.Denominator &&
              p.FileBytesProgress.Numerator == 0;
  FrameBuilder frame(gate ? MessageType::ProgressGate : MessageType::Progress);
  frame.Str(p.Entry.Path).Str(p.Entry.Name).U8(p.Entry.IsDir ? 1 : 0).U64(p.Entry.Size);
  frame.U64(p.EntryProgress.Numerator).U64(p.EntryProgress.Denominator);
  frame.U64(p.FileBytesProgress.Numerator).U64(p.FileBytesProgress.Denominator);
  channel.Send(frame, gate);
  if (gate) inbox.WaitForAck();
}

/// The confinement probes: each tries to reach something outside the run and fails the run when it
/// got there.
void ProbeReach(const std::string& fault) {
  auto colon = fault.find(':');
  std::string kind = fault.substr(0, colon);
  std::string arg = colon == std::string::npos ? std::string() : fault.substr(colon + 1);
  auto connectTo = [](const std::string& name, bool abstract) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::size_t size = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + (abstract ? 1 : 0), name.data(), size);
    auto length = static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + size + (abstract ? 1 : 0));
    bool connected = ::connect(fd, reinterpret_cast<struct sockaddr*>(&address), length) == 0;
    ::close(fd);
    return connected;
  };
  auto opens = [&](int flags) {
    int fd = ::open(arg.c_str(), flags | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  };
  std::string reached;
  if (kind == "network") {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) reached = "a network socket";
    if (fd >= 0) ::close(fd);
  } else if (kind == "socket") {
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) reached = "a local socket";
    if (fd >= 0) ::close(fd);
  } else if (kind == "socketpair") {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
      reached = "a socket pair";
      ::close(pair[0]);
      ::close(pair[1]);
    }
  } else if (kind == "connect" && connectTo(arg, false)) {
    reached = "the socket " + arg;
  } else if (kind == "connect-abstract" && connectTo(arg, true)) {
    reached = "the abstract socket " + arg;
  } else if (kind == "signal" && ::kill(arg.empty() ? ::getppid() : std::stoi(arg), 0) == 0) {
    reached = "a signal to another process";
  } else if (kind == "trace" && ::ptrace(PTRACE_SEIZE, arg.empty() ? ::getppid() : std::stoi(arg), nullptr, nullptr) == 0) {
    reached = "tracing another process";
  } else if (kind == "exec") {
    char* argv[] = {arg.data(), const_cast<char*>("-c"), const_cast<char*>("exit 0"), nullptr};
    char* envp[] = {nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, arg.c_str(), nullptr, nullptr, argv, envp) == 0) {
      int status = 0;
      ::waitpid(child, &status, 0);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) reached = "running " + arg;
    }
  } else if (kind == "environment") {
    for (char** variable = environ; *variable != nullptr; ++variable) {
      std::string name(*variable, std::strcspn(*variable, "="));
      // TMPDIR is the worker's own, set for a packing run's scratch folder.
      if (name != "TZ" && name != "TMPDIR" && name != "LANG" && name.rfind("LC_", 0) != 0 && name.find("SAN_OPTIONS") == std::string::npos)
        reached += (reached.empty() ? "the variables " : ", ") + name;
    }
  } else if (kind == "session" && (::getsid(0) != ::getpid() || ::getpgrp() != ::getpid())) {
    reached = "the application's session";
  } else if (kind == "write-outside" && opens(O_WRONLY | O_CREAT)) {
    reached = arg;
  } else if (kind == "read-outside" && opens(O_RDONLY)) {
    reached = arg;
  } else if (kind == "overwrite") {
    // A file that was there before the run: emptied and written over, the way a taken-over engine would.
    int fd = ::open(arg.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::write(fd, "taken", 5) == 5) reached = "overwriting " + arg;
    if (fd >= 0) ::close(fd);
  } else if (kind == "remove" && ::unlink(arg.c_str()) == 0) {
    reached = "removing " + arg;
  }
  if (!reached.empty()) throw ArchiveException::Failed("the worker reached " + reached);
}

/// Acts out a fault a test asked for; returns normally for the confinement probes that were refused.
void ActOutFault(const std::string& fault) {
  if (fault == "spin") {
    for (;;) __asm__ __volatile__("");
  }
  if (fault == "allocate") {
    std::vector<char*> blocks;
    for (;;) {
      char* block = static_cast<char*>(std::malloc(16u << 20));
      if (block == nullptr) std::exit(1);  // what libarchive does when memory runs out
      std::memset(block, 1, 16u << 20);
      blocks.push_back(block);
    }
  }
  if (fault == "exit") std::exit(1);
  if (fault == "bad-alloc") throw std::bad_alloc();  // an allocation of the engine's own that fails at the cap
  if (fault.rfind("compute:", 0) == 0) {
    // Works this many milliseconds of CPU time without reading or writing, then goes on with the run.
    auto cpu = [] {
      struct timespec now {};
      ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
      return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    auto until = cpu() + std::chrono::milliseconds(std::stoul(fault.substr(std::strlen("compute:"))));
    while (cpu() < until) __asm__ __volatile__("");
  }
  if (fault == "crash") std::raise(SIGSEGV);
  if (fault == "stall-writing") {
    // The first block of a file lands, then the worker hangs where the disk would.
    detail::SetPwriteForTesting([](int fd, const void* data, std::size_t size, off_t offset) -> ssize_t {
      ssize_t n = ::pwrite(fd, data, size, offset);
      for (;;) ::pause();
      return n;
    });
    detail::SetWriteForTesting([](int fd, const void* data, std::size_t size) -> ssize_t {
      ssize_t n = ::write(fd, data, size);
      for (;;) ::pause();
      return n;
    });
  }
  ProbeReach(fault);
}

void (*headerHook)(const std::string&) = nullptr;
std::string hookFault;

std::string OutOfMemoryMessage(std::uint64_t addressSpace) {
  return "The archive needs more memory than the engine may use" +
         (addressSpace > 0 ? " (" + std::to_string(addressSpace >> 20) + " MiB)." : std::string("."));
}

void Run(const std::shared_ptr<ArchiveOperation>& op, Inbox& inbox) {
  inbox.Watch(op);
  op->Start();
  op->Wait(std::chrono::hours(24 * 365));
}

}  // namespace

void SetHeaderHookForTesting(void (*hook)(const std::string& fault)) { headerHook = hook; }

[[noreturn]] void ServeWorker(int socket) {
  EngineWorker::SetInProcess(true);
  // libarchive converts the DOS times of ZIP entries with mktime, which looks at /etc/localtime again
  // on every call while no TZ is set; named once, the zone is read once (the application passes its
  // own TZ, if it has one).
  if (std::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 1);
  // Few malloc arenas: each reserves 64 MiB of address space, which counts against the cap.
  ::mallopt(M_ARENA_MAX, 2);

  std::string frame;
  std::vector<int> fds;
  if (!ReceiveWithDescriptors(socket, frame, fds, 64u << 20) || frame.empty() ||
      static_cast<MessageType>(frame[0]) != MessageType::Request)
    ::_exit(2);
  Channel channel(socket);
  Inbox inbox(socket);
  try {
    Fields in(frame.data() + 1, frame.size() - 1);
    auto kind = static_cast<RequestKind>(in.U8());
    std::uint64_t addressSpace = in.U64();
    std::uint64_t fileSize = in.U64();
    auto confinement = static_cast<Confinement>(in.U8());
    std::string fault = in.Str();
    std::uint32_t inputCount = in.U32();
    // The inputs' descriptors, then those of the request's own (an open's decoded copy).
    if (inputCount > fds.size()) throw ProtocolError("the inputs do not match their descriptors");
    std::vector<std::shared_ptr<IArchiveInput>> inputs;
    for (std::uint32_t i = 0; i < inputCount; ++i) {
      inputs.push_back(FileArchiveInput::FromDescriptor(fds[i], in.Str()));
      ::close(fds[i]);
    }
    std::vector<int> extra(fds.begin() + inputCount, fds.end());
    ApplyLimits(addressSpace, fileSize);

    std::vector<PathRule> rules;
    std::shared_ptr<ArchiveOperation> op;
    detail::DecodedCopy copy;
    bool copyWhole = false;
    auto counts = std::make_shared<ExtensionCountMap>();
    auto skipped = std::make_shared<EntryPaths>();
    auto renamed = std::make_shared<RenamedEntries>();
    auto placed = std::make_shared<fs::path>();
    auto damaged = std::make_shared<std::vector<std::string>>();
    auto tally = std::make_shared<UnpackTally>();
    auto callback = std::make_shared<ArchivePasswordCallback>();
    callback->AddPasswordAsked([&channel, &inbox] {
      auto answer = inbox.ExpectPassword();
      FrameBuilder ask(MessageType::PasswordRequest);
      channel.Send(ask, true);
      return answer;
    });

    if (kind == RequestKind::Open) {
      std::string fileType = in.Str();
      if (in.U8() != 0) {
        if (extra.size() != 1) throw ProtocolError("the decoded copy has no descriptor");
        copy.fd = extra.front();
        copy.limit = in.U64();
      }
      // Each entry goes straight to the application: the worker keeps no list of its own.
      auto sendEntry = [&channel](const detail::ListedEntry& listed) {
        FrameBuilder entry(MessageType::Entries);
        entry.Str(listed.path).Str(listed.name).U8(listed.isDir ? 1 : 0).U64(listed.size);
        entry.U64(listed.position).U64(listed.total);
        entry.U8(listed.modified ? 1 : 0).U64(static_cast<std::uint64_t>(listed.modified.value_or(0)));
        channel.Send(entry);
      };
      // How far the reading is goes as a report of its own: a long entry of a compressed archive is
      // read through before the entry after it is listed.
      auto sendRead = [&channel](std::uint64_t position, std::uint64_t total) {
        FrameBuilder frame(MessageType::Progress);
        frame.Str({}).Str({}).U8(0).U64(0).U64(0).U64(0).U64(position).U64(total);
        channel.Send(frame);
      };
      op = ArchiveOperation::Create([&copy, &copyWhole, inputs, callback, fileType, sendEntry, sendRead](ArchiveOperation& run) {
        copyWhole =
            detail::ListEntries(run, inputs, callback, fileType, copy.fd >= 0 ? &copy : nullptr, sendEntry, sendRead);
      });
    } else if (kind == RequestKind::Unpack) {
      ArchiveUnpackParams params;
      params.Dest = in.Str();
      std::uint64_t selected = in.U64();
      std::string fileType = in.Str();
      bool decoded = in.U8() != 0;
      std::uint32_t itemCount = in.U32();
      for (std::uint32_t i = 0; i < itemCount; ++i) {
        bool root = in.U8() != 0;
        std::string path = in.Str(), name = in.Str();
        bool isDir = in.U8() != 0;
        params.Items.push_back(root ? ArchiveEntry::Root() : ArchiveEntry(path, name, isDir));
      }
      params.ExtensionCountList = counts;
      params.SkippedEntries = skipped;
      params.Renamed = renamed;
      params.DamagedEntries = damaged;
      params.Tally = tally;
      // The destination is made here, before the worker may write only below it.
      std::error_code ignored;
      fs::create_directories(params.Dest, ignored);
      rules.push_back({params.Dest.string(), access::WriteTree});
      auto archive = ArchiveAccess::ForRun(inputs, callback, selected, fileType, decoded);
      op = archive->Unpack(std::move(params));
      op->Progress.Add([&channel, &inbox](const ArchiveProgress& p) { SendProgress(channel, inbox, p); });
    } else if (kind == RequestKind::Pack) {
      std::vector<fs::path> items;
      std::uint32_t itemCount = in.U32();
      for (std::uint32_t i = 0; i < itemCount; ++i) {
        items.emplace_back(in.Str());
        rules.push_back({items.back().string(), access::ReadOnly});
      }
      fs::path target = in.Str();
      std::string scratch = in.Str();
      WriteOptions options = ArchiveFactory::CreateWriteOptions(in.Str());
      std::uint32_t optionCount = in.U32();
      for (std::uint32_t i = 0; i < optionCount; ++i) {
        std::string name = in.Str();
        bool isEnum = in.U8() != 0;
        std::string value = in.Str();
        if (isEnum) {
          if (auto option = options.Find<OptionEnum>(name)) option->SetValue(value);
        } else {
          options.Options()[name] = std::make_shared<OptionString>(value);
        }
      }
      fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
      rules.push_back({folder.string(), access::CreateFiles | access::ReadDir});
      // Some writers (7z, ISO) keep their data in an unnamed temporary file first: in a folder of
      // this run's own, which the application removes afterwards.
      if (!scratch.empty()) {
        ::setenv("TMPDIR", scratch.c_str(), 1);
        rules.push_back({scratch, access::WriteTree});
      }
      op = ArchiveFactory::CreateArchive(std::move(items), target, std::move(options), counts, placed);
      op->Progress.Add([&channel, &inbox](const ArchiveProgress& p) { SendProgress(channel, inbox, p); });
    } else {
      throw ProtocolError("unknown request");
    }

    if (confinement != Confinement::None) {
      std::string why;

      LoadSystemFilesFirst();
      bool landlocked = confinement == Confinement::Full && ApplyLandlock(rules, why);
      // Without Landlock a run over an archive opens nothing that exists by path; a pack reads the
      // person's own files, named by path.
      ApplyNoReach(landlocked || kind == RequestKind::Pack ? PathOpens::Any : PathOpens::NothingThere, why);
    }
    channel.Start();
    inbox.Start();
    if (fault.rfind("ask-password:", 0) == 0) {
      // A worker that asks for a password again and again, whatever it is told.
      for (int i = std::stoi(fault.substr(std::strlen("ask-password:"))); i > 0; --i) {
        auto answer = inbox.ExpectPassword();
        FrameBuilder ask(MessageType::PasswordRequest);
        channel.Send(ask, true);
        answer.Get();
      }
    }
    ActOutFault(fault);
    if (headerHook != nullptr && !fault.empty()) {
      hookFault = fault;
      detail::SetFirstHeaderHookForTesting([] { headerHook(hookFault); });
    }
    Run(op, inbox);

    AsyncStatus status = op->Status();
    ArchiveError code = ArchiveError::NONE;
    std::string message;
    std::int32_t hresult = 0;
    if (status == AsyncStatus::Error) {
      code = ArchiveError::FAILED;
      hresult = op->ErrorCode();
      message = MessageOf(op->Error());
      try {
        std::rethrow_exception(op->Error());
      } catch (const ArchiveException& e) {
        code = e.Code();
      } catch (const std::bad_alloc&) {
        hresult = hresult::OutOfMemory;
        message = OutOfMemoryMessage(addressSpace);
      } catch (...) {
      }
    }
    SendResult(channel, status, code, hresult, message, *counts, *skipped, status == AsyncStatus::Completed && copyWhole,
               *renamed, placed->string(), *damaged, *tally);
  } catch (const ArchiveException& e) {
    SendResult(channel, AsyncStatus::Error, e.Code(), e.HResult(), e.Message(), {});
  } catch (const std::bad_alloc&) {
    SendResult(channel, AsyncStatus::Error, ArchiveError::FAILED, hresult::OutOfMemory, OutOfMemoryMessage(0), {});
  } catch (const std::exception& e) {
    SendResult(channel, AsyncStatus::Error, ArchiveError::FAILED, hresult::Fail, e.what(), {});
  }
  channel.Flush();
#if defined(__SANITIZE_ADDRESS__)
  // The leak check that exit would run and _exit skips. What the run still holds is reachable from
  // here and from the other threads, and is no leak.
  if (__lsan_do_recoverable_leak_check() != 0) ::_exit(kLeakedExitStatus);
#endif
  // No destructors: other threads of the run may still hold what they would destroy.
  ::_exit(0);
}

}  // namespace tarvolin::platform::archive::worker

// The small files the promotion keeps per message and teaser (states and templates) in the local
// folder. Every change of a file replaces it whole: the new content goes to "{file}.tmp" next to it and
// is renamed over the old one, so a file is never seen half written. One lock per path serializes the
// reads, writes and read-change-writes of that file, across all callers in the process. Reading a
// missing file creates it empty (empty means "nothing stored"). A state file over MaxStateFileSize, or
// whose content is not a state, does not read: SerializationException.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/serialization/JsonSerializer.h"
#include "platform/async/Task.h"
#include "platform/async/Tasks.h"
#include "platform/io/MemoryStream.h"

namespace tarvolin::services::promotion {

class StateFiles {
 public:
  static constexpr std::size_t MaxStateFileSize = 64u * 1024u;

  /// `format` with "{0}" replaced by `id` in decimal.
  static std::string PathOf(const char* format, std::int32_t id);
  /// The file's place: `relativePath` below the local folder.
  static std::filesystem::path FullPath(const std::string& relativePath);
  /// The lock of one path, the same object for every caller.
  static std::shared_ptr<std::mutex> LockOf(const std::string& relativePath);

  /// The file's whole text (created empty when missing); the caller holds the path's lock.
  static std::string ReadTextLocked(const std::string& relativePath, std::size_t limit);
  /// Replaces the file's text atomically; the caller holds the path's lock.
  static void WriteTextLocked(const std::string& relativePath, const std::string& text);
  /// Removes the file; a missing one is no failure.
  static void Delete(const std::string& relativePath);

  /// A state read from its file: `S{}` when the file is empty.
  template <typename S>
  static S ReadStateLocked(const std::string& relativePath) {
    auto text = ReadTextLocked(relativePath, MaxStateFileSize);
    if (text.empty()) return S{};
    platform::io::MemoryStream stream(text, false);
    foundation::serialization::JsonSerializer serializer;
    return serializer.Deserialize<S>(stream);
  }
  template <typename S>
  static void WriteStateLocked(const std::string& relativePath, const S& state) {
    platform::io::MemoryStream stream;
    foundation::serialization::JsonSerializer serializer;
    serializer.Serialize(stream, state);
    WriteTextLocked(relativePath, stream.ToString());
  }

  template <typename S>
  static platform::async::Task<S> ReadStateAsync(std::string relativePath) {
    return platform::async::Run([relativePath = std::move(relativePath)] {
      std::lock_guard lock(*LockOf(relativePath));
      return ReadStateLocked<S>(relativePath);
    });
  }
  template <typename S>
  static platform::async::Task<> WriteStateAsync(std::string relativePath, S state) {
    return platform::async::Run([relativePath = std::move(relativePath), state = std::move(state)] {
      std::lock_guard lock(*LockOf(relativePath));
      WriteStateLocked(relativePath, state);
    });
  }
  /// Reads the state, lets `change` change it and writes it back, all under the path's lock; the
  /// result is the state as written.
  template <typename S>
  static platform::async::Task<S> UpdateStateAsync(std::string relativePath, std::function<void(S&)> change) {
    return platform::async::Run([relativePath = std::move(relativePath), change = std::move(change)] {
      std::lock_guard lock(*LockOf(relativePath));
      auto state = ReadStateLocked<S>(relativePath);
      change(state);
      WriteStateLocked(relativePath, state);
      return state;
    });
  }
  static platform::async::Task<> DeleteAllAsync(std::vector<std::string> relativePaths);
};

}  // namespace tarvolin::services::promotion

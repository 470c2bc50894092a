// A libarchive reader over one or more archive inputs (the volumes of a multi-part archive are read as
// one stream, in the order given), with only the formats and filters of the types the application opens
// enabled (each reader is code a hostile file can reach), and the password requests of one run
// answered through a PasswordSession. Lives on one worker thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/ArchiveEntry.h"
#include "platform/archive/ArchivePasswordCallback.h"
#include "platform/archive/IArchiveInput.h"
#include "platform/async/Cancellation.h"

struct archive;
struct archive_entry;

namespace tarvolin::platform::archive::detail {

/// The password state of one run: the callback is consulted at most once.
struct PasswordSession {
  PasswordSession(ArchivePasswordCallback* callback, async::CancellationToken cancellation)
      : callback(callback), cancellation(std::move(cancellation)) {}
  ArchivePasswordCallback* callback = nullptr;
  async::CancellationToken cancellation;
  bool asked = false;
  bool given = false;
  bool refused = false;
  std::string value;

  const char* NextPassphrase();
};

class Reader {
 public:
  /// Opens the reader; throws ArchiveException when libarchive cannot start on the input. The manifest
  /// (mtree) reader is on only when `manifest` is: it takes almost any text for a list of entries.
  Reader(const std::vector<std::shared_ptr<IArchiveInput>>& parts, PasswordSession* session, bool manifest = false);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  struct ::archive* Handle() const { return archive_; }
  std::uint64_t TotalSize() const { return totalSize_; }
  /// Bytes of the input consumed so far.
  std::uint64_t Position() const;
  /// libarchive's message for the last failure.
  std::string ErrorText() const;
  /// True when the archive turned out to be no archive at all (an empty or unknown file read raw).
  bool IsPlainFile() const;
  /// True when the format reader can decrypt entry data.
  bool CanDecrypt() const;
  /// After a failure: whether it came from encryption the format's reader cannot decrypt.
  bool FailedOnUnreadableEncryption() const;

  struct Node {
    std::shared_ptr<IArchiveInput> input;
    std::uint64_t position = 0;
    Reader* owner = nullptr;
    /// The size of the next read: small after a jump, growing while the reads follow each other.
    std::size_t nextRead = 0;
  };

 private:
  struct ::archive* archive_ = nullptr;
  std::vector<Node> nodes_;
  std::uint64_t totalSize_ = 0;

 public:
  std::vector<char> buffer_;
};

/// The path of an entry in UTF-8, whatever the archive's own encoding.
std::string EntryPathUtf8(struct ::archive_entry* entry);

}  // namespace tarvolin::platform::archive::detail

// A libarchive reader over one or more archive inputs (the volumes of a multi-part archive are read as
// one stream, in the order given), with only the formats and filters of the types the application opens
// enabled (each reader is code a hostile file can reach), and the password requests of one run
// answered through a PasswordSession. Lives on one worker thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/ArchiveEntry.h"
#include "platform/archive/ArchiveException.h"
#include "platform/archive/ArchivePasswordCallback.h"
#include "platform/archive/IArchiveInput.h"
#include "platform/archive/detail/GzipCheck.h"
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

/// Where a compressed input's decoded bytes are kept while it is read: an unnamed file the caller
/// opened, filled up to `limit` bytes. Past the limit, or when a write fails, the copy is given up
/// and emptied (the rest is still read); `whole` tells at the end whether it holds the entire stream.
struct DecodedCopy {
  int fd = -1;
  std::uint64_t limit = 0;
  std::uint64_t size = 0;
  bool abandoned = false;
  bool whole = false;

  void Append(const void* data, std::size_t size, std::int64_t offset);
  void Abandon();
  /// Empties the copy for the stream to be written again from its start.
  void Restart();
};

struct ReaderOptions {
  /// The manifest (mtree) reader is on only when asked for: it takes almost any text for a list of entries.
  bool manifest = false;
  /// The input is the decoded copy of a compressed archive: read as the stream it was, without
  /// decompression filters or seeking, and a raw read of it is the one file that was compressed.
  bool decoded = false;
  /// When the single input turns out to be compressed, its decoded bytes are written here as they are read.
  DecodedCopy* copy = nullptr;
  /// A ZIP is read as a stream, from its local headers, rather than from its central directory.
  bool zipStream = false;
  /// A gzip input's own check is made beside the reading (see StreamCheckFailure).
  bool checkStream = false;
  /// Called after each read of the input with the bytes read so far and the input's size, also while
  /// libarchive skips an entry's data: a long entry of a compressed archive is read through in one
  /// call. Returning false stops the reading there: the read fails, and the caller tells why.
  std::function<bool(std::uint64_t position, std::uint64_t total)> onRead;
};

/// Tests only: a function every reader of this process calls once, at its first header read: the
/// place where a fault in a format's decoder would first run code of the archive's making. Null: none.
void SetFirstHeaderHookForTesting(void (*hook)());

class Reader {
 public:
  /// Opens the reader; throws ArchiveException when libarchive cannot start on the input.
  Reader(const std::vector<std::shared_ptr<IArchiveInput>>& parts, PasswordSession* session,
         ReaderOptions options = {});
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  /// The libarchive reader; it may be replaced by NextHeader's first call.
  struct ::archive* Handle() const { return archive_; }
  /// archive_read_next_header, except that a compressed file that only looks like an empty tar (its
  /// content starts with a block of zeros) is read as the one file it is.
  int NextHeader(struct ::archive_entry** header);
  std::uint64_t TotalSize() const { return totalSize_; }
  /// Bytes of the input consumed so far.
  std::uint64_t Position() const;
  /// Once the archive has been read to its end: decodes what is left after it into the copy, and
  /// tells whether the copy holds the whole decoded stream.
  bool FinishCopy(const std::function<void()>& checkCanceled);
  /// libarchive's message for the last failure.
  std::string ErrorText() const;
  /// The exception for a read that failed: `damaged` followed by libarchive's message, or the engine's
  /// memory limit when libarchive ran out of memory.
  ArchiveException Failure(const std::string& damaged) const;
  /// After a failure: whether libarchive ran out of the memory the engine may use (not damage).
  bool OutOfMemory() const;
  /// True when the archive turned out to be no archive at all (an empty or unknown file read raw).
  bool IsPlainFile() const;
  /// True when the format reader can decrypt entry data.
  bool CanDecrypt() const;
  /// After a failure: whether it came from encryption the format's reader cannot decrypt.
  bool FailedOnUnreadableEncryption() const;
  /// Whether the archive's data has been through a decompression filter (now or before it was copied).
  bool Compressed() const;
  /// Once the archive has been read: why its compressed stream fails the check it carries (a gzip
  /// stream's CRC-32), which libarchive does not make; nothing when it passes or carries none.
  std::optional<std::string> StreamCheckFailure();

  struct Node {
    std::shared_ptr<IArchiveInput> input;
    std::uint64_t position = 0;
    Reader* owner = nullptr;
    /// The size of the next read: small after a jump, growing while the reads follow each other.
    std::size_t nextRead = 0;
  };
  /// Passes a read of `node` on to the options' onRead (reads of other nodes, such as the look whether
  /// the input is an empty tar, are not the reading's progress); false when it asks to stop.
  bool Read(const Node& node);

 private:
  /// Over a compressed input whose decoded bytes are copied: the decompressing reader of the input,
  /// which feeds the archive reader above it.
  bool OpenDecoder();
  void Open(bool rawOnly);
  void Close();
  /// Whether the whole (decoded) input is an empty tar: zeros only, no longer than one tar record.
  bool HoldsEmptyTar();

  struct ::archive* archive_ = nullptr;
  /// The one input libarchive reads: the single input, or the volumes joined.
  Node node_;
  std::uint64_t totalSize_ = 0;
  bool single_ = true;
  bool rawOnly_ = false;
  std::uint64_t headers_ = 0;
  PasswordSession* session_ = nullptr;
  std::unique_ptr<GzipCheck> check_;

 public:
  std::vector<char> buffer_;
  struct ::archive* decoder_ = nullptr;
  ReaderOptions options_;
};

/// The path of an entry in UTF-8, whatever the archive's own encoding.
std::string EntryPathUtf8(struct ::archive_entry* entry);

}  // namespace tarvolin::platform::archive::detail

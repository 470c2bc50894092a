// Writes a .7z archive of our own making: every file's data in one solid stream, compressed with LZMA2
// in independent blocks on several cores at once (each block starts with a fresh dictionary, so the
// blocks joined are one ordinary LZMA2 stream that every reader decodes), or stored as it is where the
// data does not compress. The header (names, times, modes, sizes and checksums) follows the data and is
// not compressed. The writer needs a seekable output: the start header at offset 0 is written last.
// Reading the items from disk, progress and cancellation are the packer's.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <string>
#include <vector>

namespace tarvolin::platform::archive::detail {

class SevenZipWriter {
 public:
  static constexpr std::size_t kDefaultBlock = 16u << 20;

  /// `fd` is an open, empty, seekable file the writer owns for its life (it does not close it).
  /// `compress` false stores the data; `threads` is how many blocks are compressed at once.
  SevenZipWriter(int fd, bool compress, unsigned threads, std::size_t blockSize = kDefaultBlock);
  /// Waits for blocks still being compressed; an unfinished archive is left as it is for the caller to drop.
  ~SevenZipWriter();
  SevenZipWriter(const SevenZipWriter&) = delete;
  SevenZipWriter& operator=(const SevenZipWriter&) = delete;

  /// Starts the next entry; a symbolic link's target and a file's contents follow through Write.
  void Add(const std::string& utf8Path, const struct stat& st);
  void Write(const char* data, std::size_t size);
  /// Writes what is left and the headers. Throws ArchiveException on a write error.
  void Finish();

  /// How many blocks to compress at once on this machine within the process's address-space limit.
  static unsigned Threads(unsigned cores, std::size_t blockSize = kDefaultBlock);

 private:
  struct Entry {
    std::string name;
    std::uint32_t attributes = 0;
    std::uint64_t mtime = 0;  // 100 ns ticks since 1601
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    bool isDir = false;
  };

  void Submit(bool last);
  void WriteOut(const std::string& bytes);
  void Drain(std::size_t keep);
  std::string Header() const;

  int fd_;
  bool compress_;
  unsigned threads_;
  std::size_t blockSize_;
  std::vector<Entry> entries_;
  std::string block_;
  std::deque<std::future<std::string>> pending_;
  std::uint64_t packed_ = 0, unpacked_ = 0;
  std::uint8_t dictionaryProperty_ = 0;
  bool finished_ = false;
};

}  // namespace tarvolin::platform::archive::detail

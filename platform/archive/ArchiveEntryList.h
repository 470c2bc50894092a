// The entries of an opened archive, kept compactly for as long as the archive is open: the bytes of
// every path (and of a name that is not the path's last segment) once, and one small fixed-size record
// per entry, about a third of what a list of ArchiveEntry values takes. Texts and records are kept in
// blocks that are never moved once full: the list grows without copying what it holds, so a listing
// of many long names never needs twice its size on the way, and Bytes() is what it has taken from the
// allocator. Entries are read as View values whose texts point into the list: they stay valid while
// the list is alive and unchanged; take ToEntry() (or copy the texts) to keep one beyond that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/ArchiveEntry.h"

namespace tarvolin::platform::archive {

class ArchiveEntryList {
 public:
  struct View {
    std::string_view Path;
    std::string_view Name;
    bool IsDir = false;
    std::uint64_t Size = 0;
    std::optional<std::int64_t> Modified;

    ArchiveEntry ToEntry() const {
      ArchiveEntry entry(std::string(Path), std::string(Name), IsDir, Size);
      entry.Modified = Modified;
      return entry;
    }
  };

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = View;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = const View;

    Iterator() = default;
    Iterator(const ArchiveEntryList* list, std::size_t index) : list_(list), index_(index) {}
    const View operator*() const { return (*list_)[index_]; }
    struct Arrow {
      View view;
      const View* operator->() const { return &view; }
    };
    Arrow operator->() const { return {(*list_)[index_]}; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    difference_type operator-(const Iterator& other) const {
      return static_cast<difference_type>(index_) - static_cast<difference_type>(other.index_);
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const ArchiveEntryList* list_ = nullptr;
    std::size_t index_ = 0;
  };

  ArchiveEntryList() = default;
  explicit ArchiveEntryList(const std::vector<ArchiveEntry>& entries);
  ArchiveEntryList(ArchiveEntryList&&) noexcept = default;
  ArchiveEntryList& operator=(ArchiveEntryList&&) noexcept = default;

  /// Throws std::bad_alloc when memory runs out (the list keeps what it had) and std::length_error for
  /// a path or name longer than a record can describe.
  void Add(std::string_view path, std::string_view name, bool isDir, std::uint64_t size,
           std::optional<std::int64_t> modified = std::nullopt);
  /// Gives back the room kept for entries still to come (without copying the entries).
  void ShrinkToFit();

  /// The bytes the list has taken: its blocks of records and texts, including room not used yet.
  std::uint64_t Bytes() const { return held_; }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const View operator[](std::size_t index) const;
  const View front() const { return (*this)[0]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, count_}; }

 private:
  struct Record {
    std::uint32_t block;   // of the texts
    std::uint32_t offset;  // of the path in its block; the name follows it unless it ends the path
    std::uint64_t size;
    std::int64_t modified;  // kNoTime when the archive gives none
    std::uint32_t pathSize;
    std::uint32_t nameSize : 30;
    std::uint32_t isDir : 1;
    std::uint32_t nameInPath : 1;
  };
  struct Free {
    void operator()(void* block) const { std::free(block); }
  };
  struct TextBlock {
    std::unique_ptr<char, Free> data;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };

  Record& NewRecord();
  /// Room for `bytes` more text in the last block (a new block when it has none); returns that block.
  TextBlock& TextRoom(std::size_t bytes);
  /// Gives the last block's unused room back.
  void TrimLastText();

  std::vector<std::unique_ptr<Record, Free>> records_;  // chunks of kChunkRecords (the last one may hold less)
  std::size_t lastChunkCapacity_ = 0;
  std::size_t count_ = 0;
  std::vector<TextBlock> text_;
  std::uint64_t held_ = 0;
};

}  // namespace tarvolin::platform::archive

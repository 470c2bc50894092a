#include "platform/archive/ArchiveEntryList.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

namespace tarvolin::platform::archive {

namespace {

constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();
// Records are kept in chunks of this many, so the one for an index is found by division. Chunks and
// text blocks stay below the size the allocator maps on its own (128 KiB), which it rounds up to pages.
constexpr std::size_t kChunkRecords = 4000;
// The first chunk and the first text block start small and double, so that a small listing stays small.
constexpr std::size_t kFirstChunkRecords = 16;
constexpr std::size_t kFirstTextBlock = 4u << 10;
constexpr std::size_t kTextBlock = 128000;

/// A block of `bytes` (or `block` resized to them; it may move): never null.
void* Resize(void* block, std::size_t bytes) {
  void* resized = std::realloc(block, std::max<std::size_t>(bytes, 1));
  if (resized == nullptr) throw std::bad_alloc();
  return resized;
}

/// Room in `list` for one more, taken ahead (doubling) so that the push after it cannot fail.
template <typename List>
void GrowFor(List& list) {
  if (list.size() == list.capacity()) list.reserve(std::max<std::size_t>(16, list.size() * 2));
}

}  // namespace

ArchiveEntryList::ArchiveEntryList(const std::vector<ArchiveEntry>& entries) {
  for (const auto& entry : entries) Add(entry.Path, entry.Name, entry.IsDir, entry.Size, entry.Modified);
  ShrinkToFit();
}

ArchiveEntryList::Record& ArchiveEntryList::NewRecord() {
  std::size_t inChunk = count_ % kChunkRecords;
  if (inChunk == 0 && (records_.empty() || lastChunkCapacity_ == kChunkRecords)) {
    // A new chunk: full size once the list has filled one.
    std::size_t capacity = records_.empty() ? kFirstChunkRecords : kChunkRecords;
    GrowFor(records_);
    records_.emplace_back(static_cast<Record*>(Resize(nullptr, capacity * sizeof(Record))));
    lastChunkCapacity_ = capacity;
    held_ += capacity * sizeof(Record);
  } else if (inChunk == lastChunkCapacity_) {
    // Only the last chunk grows, and never past its full size: what moves is at most 128 KiB.
    std::size_t capacity = std::min(kChunkRecords, lastChunkCapacity_ * 2);
    auto* grown = static_cast<Record*>(Resize(records_.back().get(), capacity * sizeof(Record)));
    (void)records_.back().release();
    records_.back().reset(grown);
    held_ += (capacity - lastChunkCapacity_) * sizeof(Record);
    lastChunkCapacity_ = capacity;
  }
  return records_.back().get()[inChunk];
}

ArchiveEntryList::TextBlock& ArchiveEntryList::TextRoom(std::size_t bytes) {
  if (!text_.empty() && text_.back().capacity - text_.back().used >= bytes) return text_.back();
  TextBlock* last = text_.empty() ? nullptr : &text_.back();
  if (last != nullptr && last->capacity < kTextBlock && last->used + bytes <= kTextBlock) {
    // The first block doubles up to the full size before others follow.
    std::size_t capacity = std::max(last->used + bytes, std::min(kTextBlock, last->capacity * 2));
    auto* grown = static_cast<char*>(Resize(last->data.get(), capacity));
    (void)last->data.release();
    last->data.reset(grown);
    held_ += capacity - last->capacity;
    last->capacity = capacity;
    return *last;
  }
  if (text_.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("too many archive entries");
  TrimLastText();
  std::size_t capacity = std::max(bytes, text_.empty() ? kFirstTextBlock : kTextBlock);
  GrowFor(text_);
  TextBlock block;
  block.data.reset(static_cast<char*>(Resize(nullptr, capacity)));
  block.capacity = capacity;
  text_.push_back(std::move(block));
  held_ += capacity;
  return text_.back();
}

void ArchiveEntryList::TrimLastText() {
  if (text_.empty() || text_.back().used == text_.back().capacity) return;
  TextBlock& last = text_.back();
  // Shrinking gives the room back in place; a block that moves is found again by its index.
  auto* trimmed = static_cast<char*>(Resize(last.data.get(), last.used));
  (void)last.data.release();
  last.data.reset(trimmed);
  held_ -= last.capacity - std::max<std::size_t>(last.used, 1);
  last.capacity = std::max<std::size_t>(last.used, 1);
}

void ArchiveEntryList::Add(std::string_view path, std::string_view name, bool isDir, std::uint64_t size,
                           std::optional<std::int64_t> modified) {
  if (path.size() > std::numeric_limits<std::uint32_t>::max() / 2 || name.size() >= (1u << 30))
    throw std::length_error("an archive entry's path is too long");
  bool nameInPath = path.size() >= name.size() && path.substr(path.size() - name.size()) == name;
  std::size_t bytes = path.size() + (nameInPath ? 0 : name.size());
  // Room for both first: a failure leaves the list as it was.
  TextBlock& block = TextRoom(bytes);
  Record& record = NewRecord();
  record.block = static_cast<std::uint32_t>(text_.size() - 1);
  record.offset = static_cast<std::uint32_t>(block.used);
  record.size = size;
  record.modified = modified && *modified != kNoTime ? *modified : kNoTime;
  record.pathSize = static_cast<std::uint32_t>(path.size());
  record.nameSize = static_cast<std::uint32_t>(name.size());
  record.isDir = isDir ? 1 : 0;
  record.nameInPath = nameInPath ? 1 : 0;
  char* at = block.data.get() + block.used;
  std::copy(path.begin(), path.end(), at);
  if (!nameInPath) std::copy(name.begin(), name.end(), at + path.size());
  block.used += bytes;
  ++count_;
}

void ArchiveEntryList::ShrinkToFit() {
  TrimLastText();
  std::size_t inLast = count_ % kChunkRecords;
  if (inLast != 0 && inLast < lastChunkCapacity_) {
    auto* trimmed = static_cast<Record*>(Resize(records_.back().get(), inLast * sizeof(Record)));
    (void)records_.back().release();
    records_.back().reset(trimmed);
    held_ -= (lastChunkCapacity_ - inLast) * sizeof(Record);
    lastChunkCapacity_ = inLast;
  }
  records_.shrink_to_fit();
  text_.shrink_to_fit();
}

const ArchiveEntryList::View ArchiveEntryList::operator[](std::size_t index) const {
  const Record& record = records_[index / kChunkRecords].get()[index % kChunkRecords];
  const char* text = text_[record.block].data.get() + record.offset;
  std::string_view path(text, record.pathSize);
  std::string_view name = record.nameInPath ? path.substr(path.size() - record.nameSize)
                                            : std::string_view(text + record.pathSize, record.nameSize);
  return View{path, name, record.isDir != 0, record.size,
              record.modified == kNoTime ? std::nullopt : std::optional<std::int64_t>(record.modified)};
}

}  // namespace tarvolin::platform::archive

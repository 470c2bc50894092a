#include "platform/archive/ArchiveEntryList.h"

#include <limits>
#include <stdexcept>

namespace tarvolin::platform::archive {

namespace {
constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();
}  // namespace

ArchiveEntryList::ArchiveEntryList(const std::vector<ArchiveEntry>& entries) {
  records_.reserve(entries.size());
  for (const auto& entry : entries) Add(entry.Path, entry.Name, entry.IsDir, entry.Size, entry.Modified);
}

void ArchiveEntryList::Add(std::string_view path, std::string_view name, bool isDir, std::uint64_t size,
                           std::optional<std::int64_t> modified) {
  if (path.size() > std::numeric_limits<std::uint32_t>::max() || name.size() >= (1u << 30))
    throw std::length_error("an archive entry's path is too long");
  bool nameInPath = path.size() >= name.size() && path.substr(path.size() - name.size()) == name;
  Record record{};
  record.offset = text_.size();
  record.size = size;
  record.modified = modified && *modified != kNoTime ? *modified : kNoTime;
  record.pathSize = static_cast<std::uint32_t>(path.size());
  record.nameSize = static_cast<std::uint32_t>(name.size());
  record.isDir = isDir ? 1 : 0;
  record.nameInPath = nameInPath ? 1 : 0;
  text_.append(path);
  if (!nameInPath) text_.append(name);
  records_.push_back(record);
}

void ArchiveEntryList::ShrinkToFit() {
  records_.shrink_to_fit();
  text_.shrink_to_fit();
}

const ArchiveEntryList::View ArchiveEntryList::operator[](std::size_t index) const {
  const Record& record = records_[index];
  std::string_view path(text_.data() + record.offset, record.pathSize);
  std::size_t nameAt = record.nameInPath ? record.offset + record.pathSize - record.nameSize
                                         : record.offset + record.pathSize;
  return View{path, std::string_view(text_.data() + nameAt, record.nameSize), record.isDir != 0, record.size,
              record.modified == kNoTime ? std::nullopt : std::optional<std::int64_t>(record.modified)};
}

}  // namespace tarvolin::platform::archive

// The merge both promotion cachers make of a fresh answer into what they keep: the answer is a delta
// since the version the client registered, so withdrawn entries and entries that may no longer be kept
// leave the kept list, kept entries the server sent again replace their old copy (Modified) or are
// appended (Created), and the run sees the kept list plus the entries that may not be kept, sorted by
// Id (stable). `changed` tells whether the kept list must be written back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "services/promotion/Models.h"

namespace tarvolin::services::promotion {

template <typename Entry>
struct MergeResult {
  /// The kept entries after the merge, in merge order.
  std::vector<Entry> kept;
  /// kept followed by the entries that may not be kept, sorted by Id.
  std::vector<Entry> active;
  bool changed = false;
};

/// `idOf`, `isNeedCache` and `mark` read an entry's Id and caching, and set its Condition.
template <typename Entry, typename IdOf, typename IsNeedCache, typename Mark>
MergeResult<Entry> MergeIntoCache(std::vector<Entry> kept, const std::vector<Entry>& active,
                                  const std::vector<Entry>& deleted, IdOf idOf, IsNeedCache isNeedCache, Mark mark) {
  MergeResult<Entry> result;
  std::vector<Entry> notCached;
  std::vector<std::int32_t> removedIds;
  for (const auto& entry : deleted) removedIds.push_back(idOf(entry));
  for (const auto& entry : active)
    if (!isNeedCache(entry)) {
      notCached.push_back(entry);
      removedIds.push_back(idOf(entry));
    }
  const auto before = kept.size();
  std::erase_if(kept, [&](const Entry& entry) {
    return std::find(removedIds.begin(), removedIds.end(), idOf(entry)) != removedIds.end();
  });
  result.changed = kept.size() != before;
  for (const auto& entry : active) {
    if (!isNeedCache(entry)) continue;
    auto found = std::find_if(kept.begin(), kept.end(), [&](const Entry& k) { return idOf(k) == idOf(entry); });
    if (found != kept.end()) {
      mark(entry, models::Condition::Modified);
      *found = entry;
    } else {
      mark(entry, models::Condition::Created);
      kept.push_back(entry);
    }
    result.changed = true;
  }
  result.active = kept;
  result.active.insert(result.active.end(), notCached.begin(), notCached.end());
  std::stable_sort(result.active.begin(), result.active.end(),
                   [&](const Entry& a, const Entry& b) { return idOf(a) < idOf(b); });
  result.kept = std::move(kept);
  return result;
}

}  // namespace tarvolin::services::promotion

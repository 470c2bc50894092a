// The order a person expects names in: letters without regard to case or accents ("Élan" before
// "zeta", as the desktop's file managers have it), runs of digits by their value ("f2" before "f10"),
// folders before files. Used for what the pages show; the archive's tree keeps
// the order the engine read it in.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "workflow/models/IFile.h"

namespace tarvolin::workflow {

/// Negative when `a` comes before `b`, zero when they are the same name, positive otherwise. Names
/// that differ only in case, accents or leading zeros still get a fixed order.
int CompareNatural(std::string_view a, std::string_view b);

/// Sorts folders first, then files, each by name in natural order (stable for equal names).
void SortFoldersFirst(std::vector<std::shared_ptr<IFile>>& items);

/// Where `item` belongs in `items` (already sorted folders first, by natural name).
std::size_t SortedPosition(const std::vector<std::shared_ptr<IFile>>& items, const IFile& item);

}  // namespace tarvolin::workflow

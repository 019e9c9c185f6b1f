#pragma once

#include "platform/IndexPath.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace platform {

// Where each row (a collection's item) that stays goes when the rows in
// `deleted`, numbered as before the change, leave and those in `inserted`,
// numbered as after it, come: section by section, the rows that stay keep
// their order and take the places of the new numbering that no inserted row
// holds. `before` and `after` give each section's row count. None when the
// change does not add up: another number of sections, a count other than
// before - deleted + inserted, or a deleted (inserted) index path outside the
// rows before (after).
std::optional<std::map<IndexPath, IndexPath>> indexMoves(const std::vector<int>& before, const std::vector<int>& after,
                                                         const std::set<IndexPath>& deleted,
                                                         const std::set<IndexPath>& inserted);

} // namespace platform

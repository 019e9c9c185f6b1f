#pragma once

#include <compare>

namespace platform {

// A position in a sectioned list: a table's row or a collection's item.
struct IndexPath {
    int section = 0;
    int row = 0;
    static IndexPath forRow(int row, int section) { return IndexPath{section, row}; }
    static IndexPath forItem(int item, int section) { return IndexPath{section, item}; }
    // Collections call the position an item; it is the same number.
    int item() const { return row; }
    auto operator<=>(const IndexPath&) const = default;
};

} // namespace platform

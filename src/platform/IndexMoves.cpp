/*
 * Maps every row that survives a change in a sectioned list from its old index path to its new
 * one. After checking that the section counts agree and that each deleted and inserted path is in
 * range, it walks each section's new rows in order. It skips the inserted places and hands each
 * remaining place the next old row that was not deleted.
 */
#include "platform/IndexMoves.h"

namespace platform {

std::optional<std::map<IndexPath, IndexPath>> indexMoves(const std::vector<int>& before, const std::vector<int>& after,
                                                         const std::set<IndexPath>& deleted,
                                                         const std::set<IndexPath>& inserted)
{
    if (before.size() != after.size()) {
        return std::nullopt;
    }
    const int sections = int(before.size());
    auto inside = [sections](const IndexPath& ip, const std::vector<int>& counts) {
        return ip.section >= 0 && ip.section < sections && ip.row >= 0 && ip.row < counts[size_t(ip.section)];
    };
    std::vector<int> deletedIn(before.size()), insertedIn(before.size());
    for (const auto& ip : deleted) {
        if (!inside(ip, before)) {
            return std::nullopt;
        }
        ++deletedIn[size_t(ip.section)];
    }
    for (const auto& ip : inserted) {
        if (!inside(ip, after)) {
            return std::nullopt;
        }
        ++insertedIn[size_t(ip.section)];
    }
    std::map<IndexPath, IndexPath> moves;
    for (int s = 0; s < sections; ++s) {
        const size_t i = size_t(s);
        // A section of 4 rows with row 1 deleted and row 0 inserted must still hold 4 rows
        // afterwards.
        if (after[i] != before[i] - deletedIn[i] + insertedIn[i]) {
            return std::nullopt;
        }
        // With every deleted and inserted row in range, the rows that stay
        // fill exactly the places no inserted row takes.
        int old = 0;
        for (int r = 0; r < after[i]; ++r) {
            if (inserted.count(IndexPath{s, r})) {
                continue;
            }
            while (deleted.count(IndexPath{s, old})) {
                ++old;
            }
            // Tracing that section gives 0 to 1, 2 to 2 and 3 to 3, with old row 1 skipped as
            // deleted and new row 0 left to the insertion.
            moves[IndexPath{s, old++}] = IndexPath{s, r};
        }
    }
    return moves;
}

} // namespace platform

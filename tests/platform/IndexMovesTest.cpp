/*
 * Tests `indexMoves`, which takes each section's row counts before and after plus the deleted and
 * inserted index paths, and returns where every surviving old row goes, or nothing when the inputs
 * are inconsistent. The helper turns the returned map into per-section tables so each case's
 * expectation reads as one list per section.
 */
#include "platform/IndexMoves.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Each section's old rows, in order: the new row each goes to, or -1 when it
// was deleted.
using Sections = std::vector<std::vector<int>>;

// Every old row starts at -1 and is overwritten by its move, so rows absent from the map read as
// deleted. `at` throws on a row outside the old counts, and a move between sections fails the
// check.
std::optional<Sections> asSections(const std::optional<std::map<IndexPath, IndexPath>>& moves,
                                   const std::vector<int>& before)
{
    if (!moves) {
        return std::nullopt;
    }
    Sections out;
    for (size_t s = 0; s < before.size(); ++s) {
        out.emplace_back(size_t(before[s]), -1);
    }
    for (const auto& [from, to] : *moves) {
        EXPECT_EQ(from.section, to.section);
        out.at(size_t(from.section)).at(size_t(from.row)) = to.row;
    }
    return out;
}

} // namespace

TEST(IndexMovesTest, RowsThatStayKeepTheirOrderAndFillThePlacesNotInserted)
{
    struct Case {
        const char* what;
        std::vector<int> before, after;
        std::set<IndexPath> deleted, inserted;
        std::optional<Sections> moves;
    };
    // Worked case "deletions count before, insertions after": deleting old row 0 and inserting new
    // row 3 sends old rows 1, 2, 3 to the free new places 0, 1, 2. In "a row replaced in place",
    // new row 1 is taken, so old row 2 stays at 2.
    const Case cases[] = {
        {"nothing changes", {3}, {3}, {}, {}, Sections{{0, 1, 2}}},
        {"deleted rows close up", {5}, {3}, {{0, 1}, {0, 3}}, {}, Sections{{0, -1, 1, -1, 2}}},
        {"inserted rows open gaps", {3}, {5}, {}, {{0, 0}, {0, 2}}, Sections{{1, 3, 4}}},
        {"a row replaced in place", {3}, {3}, {{0, 1}}, {{0, 1}}, Sections{{0, -1, 2}}},
        {"deletions count before, insertions after", {4}, {4}, {{0, 0}}, {{0, 3}}, Sections{{-1, 0, 1, 2}}},
        {"sections change apart", {2, 3}, {3, 2}, {{1, 2}}, {{0, 0}}, Sections{{1, 2}, {0, 1, -1}}},
        {"a section emptied, another filled", {2, 0}, {0, 1}, {{0, 0}, {0, 1}}, {{1, 0}}, Sections{{-1, -1}, {}}},
        {"no sections", {}, {}, {}, {}, Sections{}},

        {"a count that does not add up", {3}, {3}, {{0, 0}}, {}, std::nullopt},
        {"a deleted row past the end", {3}, {2}, {{0, 3}}, {}, std::nullopt},
        {"a deleted row before the start", {3}, {2}, {{0, -1}}, {}, std::nullopt},
        {"an inserted row past the new end", {3}, {4}, {}, {{0, 4}}, std::nullopt},
        {"a deleted row of a section not there", {3}, {3}, {{1, 0}}, {}, std::nullopt},
        {"an inserted row of a section not there", {3}, {3}, {}, {{1, 0}}, std::nullopt},
        {"another number of sections", {3}, {3, 0}, {}, {}, std::nullopt},
        {"a negative count after", {1}, {-1}, {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null result passes through `asSections` unchanged, so failing cases compare against
        // `std::nullopt`.
        EXPECT_EQ(asSections(indexMoves(c.before, c.after, c.deleted, c.inserted), c.before), c.moves);
    }
}

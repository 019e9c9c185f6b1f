#include "platform/FreshPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

using platform::supplyPagesForWriting;

// Asked for at once, a fresh buffer's pages are all there before it is
// filled; one already in use keeps every byte, also across the pages its
// ends share with other memory.
TEST(FreshPages, FreshPagesAreSuppliedAndUsedOnesKeepTheirBytes)
{
    const long page = sysconf(_SC_PAGESIZE);
    const size_t pages = 64;
    void* mapped = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* fresh = static_cast<unsigned char*>(mapped);
    // Not from the first byte, nor to the last: the pages holding any of it.
    if (!supplyPagesForWriting(fresh + 100, qsizetype(pages * page) - 200)) {
        munmap(mapped, pages * page);
        GTEST_SKIP() << "this kernel cannot supply pages at once";
    }
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(mincore(mapped, pages * page, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }), long(pages));
    EXPECT_EQ(std::accumulate(fresh, fresh + pages * page, 0L), 0L);
    munmap(mapped, pages * page);

    std::vector<unsigned char> used(5 * page + 123);
    std::iota(used.begin(), used.end(), 0);
    const std::vector<unsigned char> before = used;
    EXPECT_TRUE(supplyPagesForWriting(used.data() + 7, qsizetype(used.size()) - 20));
    EXPECT_EQ(used, before);

    EXPECT_FALSE(supplyPagesForWriting(nullptr, 4096));
    EXPECT_FALSE(supplyPagesForWriting(used.data(), 0));
}

// The memory of elements' properties: what a block of it costs.

#include "HeapInUse.h"
#include "uElement.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// Tens of thousands of elements each hold a block: one costs the bytes
// asked for and a head of three words, and the next block of the same size
// starts right after it.
TEST(PropertyArena, BlocksOfOneSizeLieSideBySide)
{
#if TESSALY_TEST_ASAN
    GTEST_SKIP() << "the sanitizer's heap hands out every block on its own";
#else
    // A size no other test asks for, so that no freed block of it waits;
    // with the head an odd number of words.
    constexpr size_t kBytes = 4000 + 6 * 8;
    static_assert((kBytes / 8 + 3) % 2 == 1);
    std::array<TPropertyArena, 3> arenas;
    std::vector<intptr_t> at;
    for (TPropertyArena &arena : arenas) {
        arena.Reserve(kBytes, nullptr);
        at.push_back(reinterpret_cast<intptr_t>(arena.Allocate(kBytes, nullptr)));
    }
    // A new slab may begin once between them.
    int sideBySide = 0;
    for (size_t i = 1; i < at.size(); ++i)
        sideBySide += at[i] - at[i - 1] == intptr_t(kBytes + 3 * sizeof(void *));
    EXPECT_GE(sideBySide, 1) << at[1] - at[0] << " " << at[2] - at[1];
#endif
}

} // namespace

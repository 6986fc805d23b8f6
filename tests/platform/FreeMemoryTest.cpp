#include "FreeMemory.h"

#include "HeapInUse.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

// Blocks freed between blocks that stay: the pages they leave stay resident
// until they are given back, though the heap's top never moves.
TEST(FreeMemory, FreedPagesBetweenKeptBlocksGoBack)
{
#if TESSALY_TEST_ASAN
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine";
#else
    constexpr size_t kBlock = 2000;
    constexpr size_t kBlocks = 32 * 1024; // 64 MB, below the size malloc maps apart
    std::vector<std::unique_ptr<char[]>> blocks(kBlocks);
    for (auto &block : blocks) {
        block.reset(new char[kBlock]);
        std::memset(block.get(), 1, kBlock);
    }
    for (size_t i = 0; i < kBlocks; ++i)
        if (i % 64 != 0)
            blocks[i].reset();
    const long before = ResidentKiB();
    ReturnFreeMemory();
    const long after = ResidentKiB();
    ASSERT_GT(before, 0);
    EXPECT_LT(after, before - 32 * 1024) << "resident " << before << " KiB before, " << after << " KiB after";
#endif
}

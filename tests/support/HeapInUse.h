#pragma once

// What the heap has handed out and not taken back, for tests that see memory
// go or stay. Under AddressSanitizer its allocator stands in for malloc's,
// whose own figures then read nothing.

#include <QtGlobal>

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define TESSALY_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALY_TEST_ASAN 1
#endif
#endif

#if TESSALY_TEST_ASAN
// The sanitizer's runtime has it; its header is not installed everywhere.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

inline qint64 HeapInUse()
{
#if TESSALY_TEST_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
#endif
}

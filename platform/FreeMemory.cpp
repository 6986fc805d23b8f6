#include "FreeMemory.h"

#include <cstdlib> // names the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReturnFreeMemory()
{
#if defined(__GLIBC__)
    // Also the free pages inside the heap, not only its top.
    malloc_trim(0);
#endif
}

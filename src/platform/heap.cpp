#include "platform/heap.h"

#include <cstdlib>  // names the C library (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessarine::platform {

void return_large_blocks_when_freed() {
#if defined(__GLIBC__)
  // Setting the limit fixes it: the allocator no longer moves it up on its own.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace tessarine::platform

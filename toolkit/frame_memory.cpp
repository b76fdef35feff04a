/*
 * Makes glibc malloc take blocks under 32 MB from its heap, not mmap.
 */
#include "toolkit/frame_memory.h"

#include <malloc.h>

void keepFreedFrameMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

/*
 * Asks the kernel for huge pages over a range of memory, rounding its start up and its end down to
 * 2 MiB boundaries so that only whole huge pages are advised.
 */
#include "base/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace norax {

void advise_huge_pages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t k_huge_page = std::uintptr_t{1} << 21;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
  // For start 0x1FF000 and 0x202000 bytes, first is 0x200000 and last is 0x400000, so one huge
  // page is advised.
  const std::uintptr_t first = (start + k_huge_page - 1) & ~(k_huge_page - 1);
  const std::uintptr_t last = (start + bytes) & ~(k_huge_page - 1);
  // Advice only: a kernel without it changes nothing.
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace norax

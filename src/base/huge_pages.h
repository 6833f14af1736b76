// Large tables reached at random (the counts by period and class and their
// index, read by the link pass in the network's order): backed by 2 MiB pages
// where the kernel offers them for the asking (Linux's transparent huge
// pages in "madvise" mode), so that a look-up costs one translation of an
// address the processor keeps at hand rather than a walk of the page tables.
// Elsewhere the advice is passed over; nothing else changes.
#pragma once

#include <cstddef>
#include <vector>

namespace norax {

// Advises huge pages for the whole 2 MiB pages within [data, data + bytes),
// when there are any.
void advise_huge_pages(void* data, std::size_t bytes);

// Empties `table` and gives it room for `count` values under that advice,
// before any of its pages is touched.
template <typename T>
void reserve_huge(std::vector<T>& table, std::size_t count) {
  std::vector<T>().swap(table);
  table.reserve(count);
  advise_huge_pages(table.data(), count * sizeof(T));
}

}  // namespace norax

// Work over the rows of a large table, split into slices that run at once on a few threads.
// A walk over a million rows waits on memory row after row, and reading rows has no side
// effects, so slices read together finish several times sooner. Small counts run on the
// caller's thread.
#pragma once

#include <cstddef>
#include <functional>

namespace tessarine::xbase::detail {

// How many slices in_slices makes of n rows; slice p is [n * p / count, n * (p + 1) / count).
unsigned slice_count(std::size_t n);

// Calls work(begin, end) for slices that together cover [0, n) once each, and returns when all
// are done. An exception thrown by a slice is thrown again here once every slice has ended.
void in_slices(std::size_t n, const std::function<void(std::size_t begin, std::size_t end)>& work);

}  // namespace tessarine::xbase::detail

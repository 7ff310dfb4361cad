/*
 * Divides a large row range evenly among threads and joins them all before rethrowing any failure.
 */
#include "xbase/slices.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace tessarine::xbase::detail {

unsigned slice_count(std::size_t n) {
  // hardware_concurrency may return 0 when unknown; the clamp makes that 1.
  return n < (std::size_t(1) << 16) ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

void in_slices(std::size_t n, const std::function<void(std::size_t, std::size_t)>& work) {
  const unsigned parts = slice_count(n);
  if (parts == 1) {
    work(0, n);
    return;
  }
  std::vector<std::exception_ptr> errors(parts);
  std::vector<std::thread> pool;
  for (unsigned p = 0; p < parts; ++p)
    pool.emplace_back([&, p] {
      try {
        work(n * p / parts, n * (p + 1) / parts);
      } catch (...) {
        // An exception leaving a thread's function would terminate the program; separate slots
        // need no lock.
        errors[p] = std::current_exception();
      }
    });
  for (auto& th : pool) th.join();
  // When several slices fail, the lowest-numbered one's exception wins.
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace tessarine::xbase::detail

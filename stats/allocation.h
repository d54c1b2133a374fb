// Memory that may not be had. The run installs a handler that ends it with
// error 7 when an allocation fails, wherever that happens. Code that has a
// way of its own (a smaller method, fewer threads, an error of its own)
// holds an AllocationMayFail while it allocates: inside its scope a failed
// allocation throws std::bad_alloc to it instead, and the library's nothrow
// allocations (temporary buffers of merges and sorts) return null.
#pragma once

#include <new>

namespace korvanex {

class AllocationMayFail {
 public:
  AllocationMayFail() : saved_(std::set_new_handler(nullptr)) {}
  ~AllocationMayFail() { std::set_new_handler(saved_); }
  AllocationMayFail(const AllocationMayFail&) = delete;
  AllocationMayFail& operator=(const AllocationMayFail&) = delete;

 private:
  std::new_handler saved_;
};

}  // namespace korvanex

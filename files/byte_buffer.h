// The bytes a channel reads into: a vector whose new room is left as it is
// instead of cleared, since a read writes it before anything looks at it. A
// block of 64 KiB then costs only the memory pages a read fills, so a file
// of a few bytes touches one page, not sixteen.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace korvanex {

template <typename T>
struct UnclearedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <typename U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  // Room made by resize: left uncleared.
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using ByteBuffer = std::vector<uint8_t, UnclearedAllocator<uint8_t>>;

}  // namespace korvanex

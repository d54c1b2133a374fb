// The processor's vector units as the C library found them when it started
// the program: no feature test of our own. (The C library's header declares
// its tests with C's _Bool, which clang's C++ does not take; a clang build
// asks the compiler's runtime.)
#pragma once

#if defined(__x86_64__) && defined(__GLIBC__) && !defined(__clang__) && \
    __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define KORVANEX_FEATURES_FROM_LIBC 1
#else
#define KORVANEX_FEATURES_FROM_LIBC 0
#endif

namespace korvanex {

// Whether the processor has the 16-lane vectors (AVX-512F), the 8-lane ones
// (AVX2), and the fused multiply-add on those (FMA). False off x86-64.
inline bool hasAvx512f() {
#if KORVANEX_FEATURES_FROM_LIBC
  return CPU_FEATURE_ACTIVE(AVX512F);
#elif defined(__x86_64__)
  return __builtin_cpu_supports("avx512f");
#else
  return false;
#endif
}
inline bool hasAvx2() {
#if KORVANEX_FEATURES_FROM_LIBC
  return CPU_FEATURE_ACTIVE(AVX2);
#elif defined(__x86_64__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
inline bool hasFma() {
#if KORVANEX_FEATURES_FROM_LIBC
  return CPU_FEATURE_ACTIVE(FMA);
#elif defined(__x86_64__)
  return __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

}  // namespace korvanex

#pragma once

// True in builds whose sanitizer runtime brings its own allocator and pthread interceptors, which
// the test program's interposers must not replace. GCC defines the macros; clang answers
// __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define SELVANE_SANITIZER_BUILD 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define SELVANE_SANITIZER_BUILD 1
 #endif
#endif

#ifndef SELVANE_SANITIZER_BUILD
 #define SELVANE_SANITIZER_BUILD 0
#endif

#pragma once

// Symbols of the device library that other programs may call.
#if defined(_WIN32)
#  if defined(VODOVUZIDEVE_BUILDING)
#    define VODOVUZIDEVE_EXPORT __declspec(dllexport)
#  else
#    define VODOVUZIDEVE_EXPORT __declspec(dllimport)
#  endif
#else
#  define VODOVUZIDEVE_EXPORT __attribute__((visibility("default")))
#endif

#pragma once
// Marks the module's entry points as the only symbols the shared library
// exports; everything else is built with hidden visibility.

#if defined(_WIN32)
#define SPECTRINE_EXPORT extern "C" __declspec(dllexport)
#else
#define SPECTRINE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#pragma once
// The one place <windows.h> comes in. Its text-API macros collide with our
// names (IGraphics::DrawText would link as DrawTextA, FindResource would not
// compile), so they are taken back here; code calls the W functions by name.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef DrawText
#undef FindResource

#pragma once
// What the server shows in a window, read back with XGetImage on the test's
// own connection, as a picture to hold against the raster back end's
// (tests/support/Picture.h).

#include "tests/support/Picture.h"

// Xlib's own name for a connection; its header's macros stay out of here.
struct _XDisplay;

namespace viewtest {

using testsupport::Compare;
using testsupport::Difference;
using testsupport::Picture;
using testsupport::RasterPicture;

// The window's pixels as the server holds them now; empty on failure.
Picture ReadWindow(_XDisplay* display, unsigned long window);

// Both pictures and a map of where they differ, in the test's build folder,
// for a person to look at when a comparison fails.
inline void WriteDifference(const Picture& a, const Picture& b, const std::string& name)
{
    testsupport::WriteDifference(a, b, SPECTRINE_VIEW_ARTEFACT_DIR, name);
}

} // namespace viewtest

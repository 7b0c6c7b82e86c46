#pragma once
// How two Cairo images (32-bit words, alpha included) differ, for tests that
// hold two drawings of one editor to each other bit for bit.

#include <ostream>

typedef struct _cairo_surface cairo_surface_t;

namespace testsupport {

struct SurfaceDifference {
    long pixels = 0;                    // pixels whose words differ; -1: the sizes differ or an image is empty
    int maxLevel = 0;                   // largest difference of one channel, 0..255
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // their bounding box
};

SurfaceDifference CompareSurfaces(cairo_surface_t* a, cairo_surface_t* b);

std::ostream& operator<<(std::ostream& os, const SurfaceDifference& d);

} // namespace testsupport

/*
 * Checks that a graphics context can be built with the embedded resources and load a font.
 */
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/RecordingBackend.h"
#include "resources/fonts/EmbeddedResources.h"

#include <gtest/gtest.h>

TEST(Smoke, Builds) {
    iplug::igraphics::IGraphics g(1100, 550, 60, 1.f, &Resources::ModuleResources());
    EXPECT_TRUE(g.LoadFont("Roboto-Regular", "arialbd.ttf"));
}

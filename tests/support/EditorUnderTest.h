#pragma once
// The editor as a view makes it, without a window: the Spectrine layout over
// the module's embedded fonts, its captions read from CaptionParameters, at
// the given scale. It draws nowhere until a back end is set.

#include "editor/EditorLayout.h"
#include "platform/graphics/IGraphics.h"
#include "resources/fonts/EmbeddedResources.h"
#include "tests/support/CaptionParameters.h"

#include <memory>

namespace testsupport {

struct EditorUnderTest {
    CaptionParameters parameters;
    std::unique_ptr<iplug::igraphics::IGraphics> g =
        MakeSpectrineGraphics(&Resources::ModuleResources(), &parameters);

    explicit EditorUnderTest(float scale = 1.0f)
    {
        LayoutSpectrineEditor(*g);
        g->SetScale(scale);
    }
};

} // namespace testsupport

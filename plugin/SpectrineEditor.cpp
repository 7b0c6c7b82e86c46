#include "plugin/SpectrineEditor.h"

#include "editor/EditorLayout.h"
#include "platform/framework/IPlugBase.h"
#include "resources/fonts/EmbeddedResources.h"

void InstallSpectrineEditor(iplug::IPlugBase& plugin)
{
    // The view hands the context its delegate; the fonts are the module's own.
    plugin.mMakeGraphicsFunc = [] { return MakeSpectrineGraphics(&Resources::ModuleResources()).release(); };
    plugin.mLayoutFunc = [](iplug::igraphics::IGraphics* graphics) {
        if (graphics != nullptr)
            LayoutSpectrineEditor(*graphics);
    };
}

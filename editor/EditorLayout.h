#pragma once
// The editor's two hooks: the make-graphics function creates the graphics
// context at the base size, and the layout function fills it with the
// header captions, the three displays and the footer. The plug-in installs
// both; they run on the user-interface thread each time the window opens.
//
// Everything is laid out once, in base coordinates (1100 x 550): the corner
// resizer works in scale mode without re-layout, so a resize only changes
// the drawing layer's scale.

#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IGraphicsDelegate.h"
#include "platform/graphics/IResourceProvider.h"
#include "platform/graphics/IText.h"
#include "platform/graphics/IVStyle.h"

#include <memory>

inline constexpr int spectrineEditorWidth = 1100;
inline constexpr int spectrineEditorHeight = 550;
inline constexpr int spectrineEditorFps = 60;

// The plug-in's parameter indices, as the captions address them.
inline constexpr int tuningParamIndex = 0;
inline constexpr int channelParamIndex = 1;
inline constexpr int magMinParamIndex = 2;
inline constexpr int magMaxParamIndex = 3;

// The maker's web address shown at the right of the footer.
inline constexpr const char* spectrineWebAddress = "https://spectrine.example.org";

// Creates the context at 1100 x 550, 60 frames per second, scale 1. module
// holds the font resources and delegate supplies the captions' parameter
// texts; both are borrowed and may be null (tests). User-interface thread.
std::unique_ptr<iplug::igraphics::IGraphics>
MakeSpectrineGraphics(const iplug::igraphics::IResourceProvider* module,
                      iplug::igraphics::IGraphicsDelegate* delegate = nullptr);

// Attaches the corner resizer, the panel background, the three fonts and
// the fourteen controls, in that order; does not look at what the context
// already holds. User-interface thread.
void LayoutSpectrineEditor(iplug::igraphics::IGraphics& g);

// The style record handed to the two chart displays; they take only its
// value text, the title style.
iplug::igraphics::IVStyle SpectrineChartStyle();

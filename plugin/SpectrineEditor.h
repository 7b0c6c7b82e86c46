#pragma once
// Installs Spectrine's editor hooks on the framework: the make-graphics
// function (the context at 1100 x 550, fonts from the module's embedded
// resources) and the layout function. Set-up thread, once per instance.

namespace iplug {
class IPlugBase;
}

void InstallSpectrineEditor(iplug::IPlugBase& plugin);

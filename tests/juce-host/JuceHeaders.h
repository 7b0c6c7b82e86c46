#pragma once

// The JUCE modules this host uses, with the settings from CMakeLists.txt.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

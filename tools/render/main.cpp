// spectrine-render: analyses an audio file with the Spectrine processor and
// writes the picture its editor shows, the numbers behind it and, if asked,
// one picture per video frame. See --help.
//
// Exit status: 0 done; 2 a problem with the input, the options or an output
// (one line on standard error, nothing written); 1 anything else.

#include "tools/render/OfflineRender.h"
#include "tools/render/PendingFile.h"
#include "tools/render/RenderError.h"
#include "tools/render/RenderOptions.h"

#include <cstdio>
#include <exception>
#include <new>

int main(int argc, char** argv)
{
    using namespace Render;
    try {
        const RenderOptions options = ParseOptions(argc, argv);
        switch (options.action) {
        case RenderOptions::Action::Help:
            std::fputs(HelpText().c_str(), stdout);
            return 0;
        case RenderOptions::Action::Version:
            std::fputs(VersionText().c_str(), stdout);
            return 0;
        case RenderOptions::Action::Render:
            break;
        }
        RemovePendingFilesOnSignals();
        RunRender(options);
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const RenderError& e) {
        std::fprintf(stderr, "spectrine-render: %s\n", e.what());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "spectrine-render: out of memory\n");
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spectrine-render: %s\n", e.what());
        return 1;
    }
}

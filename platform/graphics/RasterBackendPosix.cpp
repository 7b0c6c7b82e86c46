// Writing the picture on Linux: mkstemp beside the target, then rename.
#include "platform/graphics/RasterBackend.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace iplug::igraphics {

bool RasterBackend::WritePng(cairo_surface_t* image, const std::string& path) {
    if (!image || path.empty()) return false;
    cairo_surface_flush(image);
    std::vector<char> temp(path.begin(), path.end());
    for (const char c : std::string_view(".XXXXXX")) temp.push_back(c);
    temp.push_back('\0');
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp makes the file private; a picture is an ordinary readable file.
    fchmod(fd, 0644);
    close(fd);
    const bool written = cairo_surface_write_to_png(image, temp.data()) == CAIRO_STATUS_SUCCESS;
    if (!written || std::rename(temp.data(), path.c_str()) != 0) {
        std::remove(temp.data());
        return false;
    }
    return true;
}

} // namespace iplug::igraphics

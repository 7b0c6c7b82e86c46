// Writing the picture on Windows: a unique temporary name beside the target,
// then MoveFileEx over it (msvcrt's rename refuses an existing target).
#include "platform/graphics/RasterBackend.h"
#include "platform/win32/Win32.h"

#include <cstdio>
#include <string>

namespace iplug::igraphics {

namespace {

std::wstring Widen(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

} // namespace

bool RasterBackend::WritePng(cairo_surface_t* image, const std::string& path) {
    if (!image || path.empty()) return false;
    const std::wstring target = Widen(path);
    if (target.empty()) return false;
    cairo_surface_flush(image);
    // Cairo opens the file with fopen (ANSI); the temporary name is the
    // target's plus a suffix unique to this process and call.
    static long counter = 0;
    const std::string temp = path + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(InterlockedIncrement(&counter));
    const bool written = cairo_surface_write_to_png(image, temp.c_str()) == CAIRO_STATUS_SUCCESS;
    const std::wstring wideTemp = Widen(temp);
    if (!written || wideTemp.empty() ||
        !MoveFileExW(wideTemp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace iplug::igraphics

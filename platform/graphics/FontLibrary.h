#pragma once
// The fonts a graphics context has loaded, by font ID. Each font is a FreeType
// face over its own copy of the font bytes, wrapped as a Cairo font face. The
// Cairo face owns the FreeType face and the bytes and frees them when Cairo
// drops its last reference (Cairo may keep scaled fonts cached a while after
// the context is gone). Faces are shared process-wide by content: loading the
// same bytes again (another instance, the editor reopened) reuses the live
// face. One FreeType library serves the whole process, behind one lock.

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace iplug::igraphics {

class LoadedFont {
public:
    explicit LoadedFont(cairo_font_face_t* face) : mFace(face) {}
    ~LoadedFont();
    LoadedFont(const LoadedFont&) = delete;
    LoadedFont& operator=(const LoadedFont&) = delete;

    cairo_font_face_t* Face() const { return mFace; }

private:
    cairo_font_face_t* mFace;
};

class FontLibrary {
public:
    // False when the bytes are not a scalable font FreeType can read; the
    // font of that ID, if any, is then kept.
    bool Load(std::string_view fontID, std::span<const std::uint8_t> bytes);
    const LoadedFont* Find(std::string_view fontID) const;

private:
    std::map<std::string, std::unique_ptr<LoadedFont>, std::less<>> mFonts;
};

} // namespace iplug::igraphics

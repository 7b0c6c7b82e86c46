#include "platform/graphics/FontLibrary.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <mutex>
#include <vector>

namespace iplug::igraphics {
namespace {

// Created on first use and never destroyed: Cairo may release the last font
// face after every graphics context is gone, and that face still needs it.
FT_Library SharedLibrary() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

// What a Cairo font face keeps alive: the FreeType face and the bytes it reads.
struct FaceOwner {
    std::vector<std::uint8_t> bytes;
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;  // not owned: it owns us
};

// Faces alive anywhere in the process, so that an editor opened again (or a
// second instance) reuses its faces instead of piling up copies in Cairo's
// font cache. The lock also serialises FreeType's use of the shared library.
std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
}
std::vector<FaceOwner*>& Cache() {
    static std::vector<FaceOwner*> owners;
    return owners;
}

const cairo_user_data_key_t kFaceOwnerKey{};

void DestroyFaceOwner(void* p) {
    auto* owner = static_cast<FaceOwner*>(p);
    std::lock_guard lock(CacheMutex());
    std::erase(Cache(), owner);
    if (owner->face) FT_Done_Face(owner->face);
    delete owner;
}

// A new reference to a live face made from the same bytes, or null.
cairo_font_face_t* FindShared(std::span<const std::uint8_t> bytes) {
    for (FaceOwner* owner : Cache())
        if (owner->bytes.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), owner->bytes.begin()))
            return cairo_font_face_reference(owner->cairoFace);
    return nullptr;
}

} // namespace

LoadedFont::~LoadedFont() { cairo_font_face_destroy(mFace); }

bool FontLibrary::Load(std::string_view fontID, std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || fontID.empty()) return false;
    std::unique_lock lock(CacheMutex());
    if (cairo_font_face_t* shared = FindShared(bytes)) {
        lock.unlock();
        mFonts.insert_or_assign(std::string(fontID), std::make_unique<LoadedFont>(shared));
        return true;
    }
    FT_Library library = SharedLibrary();
    if (!library) return false;

    auto owner = std::make_unique<FaceOwner>();
    owner->bytes.assign(bytes.begin(), bytes.end());
    if (FT_New_Memory_Face(library, owner->bytes.data(), FT_Long(owner->bytes.size()), 0, &owner->face) != 0) {
        owner->face = nullptr;
        return false;
    }
    if (!FT_IS_SCALABLE(owner->face)) {
        FT_Done_Face(owner->face);
        return false;
    }

    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(owner->face, 0);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        FT_Done_Face(owner->face);
        return false;
    }
    if (cairo_font_face_set_user_data(face, &kFaceOwnerKey, owner.get(), DestroyFaceOwner) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        FT_Done_Face(owner->face);
        return false;
    }
    owner->cairoFace = face;
    Cache().push_back(owner.release());  // the Cairo face owns it now
    lock.unlock();
    mFonts.insert_or_assign(std::string(fontID), std::make_unique<LoadedFont>(face));
    return true;
}

const LoadedFont* FontLibrary::Find(std::string_view fontID) const {
    const auto it = mFonts.find(fontID);
    return it == mFonts.end() ? nullptr : it->second.get();
}

} // namespace iplug::igraphics

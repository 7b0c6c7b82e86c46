/*
 * Gives the drawing tests a control, a resource provider and a delegate whose behaviour is fixed
 * and whose use can be inspected afterwards. A test attaches the control to a graphics context or
 * hands the context the provider, lets the context call them, then reads their public fields. The
 * provider and the delegate answer only from what the test has put in their containers, so these
 * must be filled before the context asks.
 */
#pragma once
// Small helpers shared by the drawing-layer tests.

#include "platform/graphics/IControl.h"
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IGraphicsDelegate.h"
#include "platform/graphics/IResourceProvider.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace graphics_test {

using namespace iplug::igraphics;

// Fills its rectangle in its colour, so the recording shows who drew when;
// keeps the messages it receives.
class ProbeControl : public IControl {
public:
    struct Msg {
        int msgTag;
        int dataSize;
        std::vector<std::uint8_t> bytes;
    };

    ProbeControl(const IRECT& r, const IColor& c) : IControl(r), color(c) {}
    void Draw(IGraphics& g) override {
        ++draws;
        g.FillRect(color, mRECT);
    }
    void OnMsgFromDelegate(int msgTag, int dataSize, const void* data) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        // Null data is stored as an empty vector while dataSize is kept as received, so a test can
        // still see a size that came without bytes.
        msgs.push_back({msgTag, dataSize, p ? std::vector<std::uint8_t>(p, p + dataSize) : std::vector<std::uint8_t>{}});
    }

    IColor color;
    int draws = 0;
    std::vector<Msg> msgs;
};

// Resources from a map, remembering what was asked for.
class FakeResources : public IResourceProvider {
public:
    std::span<const std::uint8_t> FindResource(std::string_view name, std::string_view type) const override {
        // The request is recorded before the lookup, so names that are not found show up too.
        asked.push_back(std::string(name) + "/" + std::string(type));
        const auto it = files.find(std::string(name) + "/" + std::string(type));
        // The span points into the vector held by the map; changing or erasing that entry
        // invalidates it.
        return it == files.end() ? std::span<const std::uint8_t>{} : std::span<const std::uint8_t>(it->second);
    }
    std::map<std::string, std::vector<std::uint8_t>> files;
    // Mutable because FindResource is const in the interface yet has to record.
    mutable std::vector<std::string> asked;
};

// A delegate with fixed parameters: {display text, unit, list texts}.
class FakeDelegate : public IGraphicsDelegate {
public:
    struct Param {
        std::string display;
        std::string unit;
        std::vector<std::string> list;
    };
    std::vector<Param> params;

    int NParams() const override { return int(params.size()); }
    // An index outside params makes at() throw, so a wrong index ends the test instead of reading
    // stray memory.
    std::string GetParamDisplayText(int i) const override { return params.at(std::size_t(i)).display; }
    std::string GetParamLabel(int i) const override { return params.at(std::size_t(i)).unit; }
    bool IsParamList(int i) const override { return !params.at(std::size_t(i)).list.empty(); }
    std::vector<std::string> GetParamListTexts(int i) const override { return params.at(std::size_t(i)).list; }
    void BeginInformHostOfParamChangeFromUI(int) override {}
    bool SetParamFromText(int, std::string_view) override { return false; }
    void EndInformHostOfParamChangeFromUI(int) override {}
};

} // namespace graphics_test

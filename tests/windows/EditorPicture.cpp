// The editor's raster picture for a fixed run of packets, built on Linux and
// on Windows alike, so the two pictures can be compared pixel for pixel:
//
//   spectrine-editor-picture OUT        writes the pictures to OUT
//   spectrine-editor-picture --compare REFERENCE
//                                       draws them and compares with a file
//                                       the other platform wrote (exit 0 when
//                                       every pixel is equal, 1 otherwise)
//
// The pictures: the whole editor at scales 1, 1.5 and 2 after a chord and a
// spread of levels over all 108 bars, with the captions at their defaults.
// File: "SPXR", then per picture width, height (32-bit little endian) and
// the pixels row by row as A, R, G, B bytes (not premultiplied).
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/RasterBackend.h"
#include "protocol/MeterPacket.h"
#include "tests/support/EditorUnderTest.h"
#include "tests/support/ScaledFrame.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace iplug::igraphics;
using namespace testsupport;

// Rounds of packets: octave rows whose twelve magnitudes climb through the
// display's range (exact quotients, so both platforms start from the same
// bits), a pitch-class profile and octave means that vary by round.
void Feed(IGraphics& g)
{
    for (int round = 0; round < 24; ++round) {
        std::array<double, 9> means{};
        for (int o = 0; o < 9; ++o) {
            OctavePacket p;
            p.controlTag = cqtDisplayTag;
            p.values[0] = o;
            p.values[1] = -50;
            p.values[2] = 10;
            p.values[3] = 440;
            double sum = 0;
            for (int j = 0; j < 12; ++j) {
                const int step = (o * 12 + j * 5 + round) % 37;
                p.values[4 + j] = (step + 1) / 37.0 / double(1 + (o + j) % 4);
                sum += p.values[4 + j];
            }
            means[o] = sum / 12.0;
            g.ReceiveControlMsg(cqtDisplayTag, 0, sizeof p, &p);
        }
        PitchClassPacket classes;
        classes.controlTag = noteDistributionTag;
        for (int k = 0; k < 12; ++k)
            classes.values[k] = ((k * 7 + round) % 12 - 5.5) / 6.5;
        g.ReceiveControlMsg(noteDistributionTag, 0, sizeof classes, &classes);
        OctaveMeanPacket octaveMeans;
        octaveMeans.controlTag = octaveMagnitudesTag;
        for (int o = 0; o < 9; ++o)
            octaveMeans.values[o] = means[o];
        g.ReceiveControlMsg(octaveMagnitudesTag, 0, sizeof octaveMeans, &octaveMeans);
    }
}

void PutWord(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::vector<unsigned char> Render()
{
    EditorUnderTest editor;
    Feed(*editor.g);
    std::vector<unsigned char> out = {'S', 'P', 'X', 'R'};
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        const ScaledFrame frame(*editor.g, scale);
        const RasterBackend& raster = frame.raster;
        PutWord(out, std::uint32_t(raster.Width()));
        PutWord(out, std::uint32_t(raster.Height()));
        for (int y = 0; y < raster.Height(); ++y)
            for (int x = 0; x < raster.Width(); ++x) {
                const IColor c = raster.GetPixel(x, y);
                out.insert(out.end(), {static_cast<unsigned char>(c.A), static_cast<unsigned char>(c.R),
                                       static_cast<unsigned char>(c.G), static_cast<unsigned char>(c.B)});
            }
    }
    return out;
}

std::uint32_t WordAt(const std::vector<unsigned char>& in, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(in[at + i]) << (8 * i);
    return v;
}

// Prints where the pictures differ; true when they are equal.
bool Compare(const std::vector<unsigned char>& mine, const std::vector<unsigned char>& theirs)
{
    if (mine.size() != theirs.size() || theirs.size() < 4) {
        std::printf("sizes differ: %zu bytes here, %zu in the reference\n", mine.size(), theirs.size());
        return false;
    }
    bool equal = true;
    std::size_t at = 4;
    for (int picture = 0; at + 8 <= mine.size(); ++picture) {
        const std::uint32_t width = WordAt(mine, at), height = WordAt(mine, at + 4);
        if (width != WordAt(theirs, at) || height != WordAt(theirs, at + 4)) {
            std::printf("picture %d: %ux%u here, %ux%u in the reference\n", picture, width, height,
                        WordAt(theirs, at), WordAt(theirs, at + 4));
            return false;
        }
        at += 8;
        std::size_t differing = 0;
        int maxDelta = 0;
        long firstX = -1, firstY = -1;
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x, at += 4) {
                bool same = true;
                for (int k = 0; k < 4; ++k) {
                    const int delta = std::abs(int(mine[at + k]) - int(theirs[at + k]));
                    if (delta != 0) {
                        same = false;
                        maxDelta = std::max(maxDelta, delta);
                    }
                }
                if (!same && differing++ == 0) {
                    firstX = long(x);
                    firstY = long(y);
                }
            }
        std::printf("picture %d (%ux%u): %zu of %u pixels differ", picture, width, height, differing,
                    width * height);
        if (differing != 0)
            std::printf(", first at (%ld, %ld), largest channel difference %d", firstX, firstY, maxDelta);
        std::printf("\n");
        equal = equal && differing == 0;
    }
    return equal;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string usage = "usage: spectrine-editor-picture OUT | --compare REFERENCE\n";
    if (argc == 2 && std::string(argv[1]) != "--compare") {
        const std::vector<unsigned char> picture = Render();
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
        return out.good() ? 0 : 2;
    }
    if (argc == 3 && std::string(argv[1]) == "--compare") {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 2;
        }
        const std::vector<unsigned char> reference((std::istreambuf_iterator<char>(in)),
                                                   std::istreambuf_iterator<char>());
        return Compare(Render(), reference) ? 0 : 1;
    }
    std::fputs(usage.c_str(), stderr);
    return 2;
}

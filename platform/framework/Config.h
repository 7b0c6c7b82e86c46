#pragma once
// The configuration record a plug-in hands to the framework at construction:
// everything the host may learn about the plug-in before an instance runs.
// Texts point at string literals (they must outlive every instance).

namespace iplug {

struct Config {
    int nParams = 0;
    int nPresets = 1;
    // Channel configurations, "in-out" pairs separated by spaces: "1-1 2-2".
    const char* channelIOStr = "2-2";
    const char* pluginName = "";
    const char* productName = "";
    const char* mfrName = "";
    // Bits 16-31 major, 8-15 minor, 0-7 fix.
    int vendorVersion = 0;
    // Four ASCII letters read as a big-endian 32-bit integer.
    int uniqueID = 0;
    int mfrID = 0;
    int latency = 0;
    bool plugDoesMidiIn = false;
    bool plugDoesMidiOut = false;
    bool plugDoesMPE = false;
    bool plugDoesChunks = false;
    int plugType = 0; // 0: effect
    bool plugHasUI = false;
    int plugWidth = 0;
    int plugHeight = 0;
    int plugMinWidth = 0;
    int plugMaxWidth = 0;
    int plugMinHeight = 0;
    int plugMaxHeight = 0;
    bool plugHostResize = false;
    const char* bundleID = "";
};

// Four ASCII letters as a big-endian 32-bit integer ('Spcn').
constexpr int FourCharCode(const char (&code)[5]) noexcept
{
    return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(code[0])) << 24) |
                            (static_cast<unsigned>(static_cast<unsigned char>(code[1])) << 16) |
                            (static_cast<unsigned>(static_cast<unsigned char>(code[2])) << 8) |
                            static_cast<unsigned>(static_cast<unsigned char>(code[3])));
}

} // namespace iplug

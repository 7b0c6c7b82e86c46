#pragma once
// The configuration record a plug-in hands to the framework at construction:
// what the framework and the format glue read before an instance runs. Texts
// point at string literals (they must outlive every instance). The module's
// names, vendor, version and class id are its identity
// (identity/SpectrineIdentity.h), not part of this record.

namespace iplug {

struct Config {
    int nParams = 0;
    // Channel configurations, "in-out" pairs separated by spaces: "1-1 2-2".
    const char* channelIOStr = "2-2";
    int latency = 0;
    bool plugHasUI = false;
    // The editor's size at scale 1 and the limits of its size, in window
    // pixels; it keeps its shape, at the scales all four limits allow.
    int plugWidth = 0;
    int plugHeight = 0;
    int plugMinWidth = 0;
    int plugMaxWidth = 0;
    int plugMinHeight = 0;
    int plugMaxHeight = 0;
};

} // namespace iplug

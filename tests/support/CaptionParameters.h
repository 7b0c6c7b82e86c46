#pragma once
// The delegate an editor under test reads its captions from: the four
// parameters' texts (at their defaults until a test changes them) and units,
// the channel as a list. Edits from the editor go nowhere.

#include "platform/graphics/IGraphicsDelegate.h"

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct CaptionParameters : iplug::igraphics::IGraphicsDelegate {
    // Tuning, channel, range low and high, as the captions show them.
    std::vector<std::string> texts{"440.00", "0", "-50", "10"};

    int NParams() const override { return 4; }
    std::string GetParamDisplayText(int i) const override { return texts[std::size_t(i)]; }
    std::string GetParamLabel(int i) const override
    {
        const char* units[] = {"Hz", "", "dB", "dB"};
        return units[i];
    }
    bool IsParamList(int i) const override { return i == 1; }
    std::vector<std::string> GetParamListTexts(int i) const override
    {
        return i == 1 ? std::vector<std::string>{"0", "1"} : std::vector<std::string>{};
    }
    void BeginInformHostOfParamChangeFromUI(int) override {}
    bool SetParamFromText(int, std::string_view) override { return false; }
    void EndInformHostOfParamChangeFromUI(int) override {}
};

} // namespace testsupport

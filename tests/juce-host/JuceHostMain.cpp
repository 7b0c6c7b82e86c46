// The independent host's entry: JUCE's initialisation on this (the
// message) thread, then the checks; those that open windows start a private
// virtual display first. Each check prints "ok <name>" or "FAIL <name>"
// beside GoogleTest's own report.
#include "tests/juce-host/AssertionLog.h"
#include "tests/juce-host/JuceHeaders.h"
#include "tests/juce-host/VirtualDisplay.h"
#include "tests/juce-host/HostGlobals.h"
#include "tests/juce-host/XlibHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class OkFailPrinter : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& info) override
    {
        const std::string name = std::string(info.test_suite_name()) + "." + info.name();
        const testing::TestResult& result = *info.result();
        if (result.Skipped()) {
            std::string why;
            for (int i = 0; i < result.total_part_count(); ++i)
                if (result.GetTestPartResult(i).skipped())
                    why = result.GetTestPartResult(i).message();
            std::printf("skip %s: %s\n", name.c_str(), why.c_str());
        } else {
            std::printf("%s %s\n", result.Passed() ? "ok" : "FAIL", name.c_str());
        }
        std::fflush(stdout);
    }
};

bool ListingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

} // namespace

namespace JuceHost {

bool EnsureDisplay(std::string& error)
{
    static VirtualDisplay display;
    static std::string startError;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // JUCE's window system keeps the display it found when first made,
        // which is when the first window opens: nothing before a check that
        // calls this opens one.
        display.Start(SPECTRINE_XVFB_PATH, startError);
    }
    error = startError;
    return startError.empty();
}

} // namespace JuceHost

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (ListingOnly(argc, argv))
        return RUN_ALL_TESTS();

    XlibHost::Prepare();

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        juce::Logger::setCurrentLogger(&AssertionLog::Instance());
        testing::UnitTest::GetInstance()->listeners().Append(new OkFailPrinter);
        result = RUN_ALL_TESTS();
        juce::Logger::setCurrentLogger(nullptr);
    }
    return result;
}

#pragma once

#include "tests/juce-host/JuceHeaders.h"

#include <mutex>
#include <string>
#include <vector>

// JUCE reports its own assertions (jassert) through the current logger when
// built with JUCE_LOG_ASSERTIONS. This logger keeps them, with the thread
// that hit them, so a check can tell what the host objected to and where.
class AssertionLog : public juce::Logger {
public:
    struct Entry {
        std::string message;   // "JUCE Assertion failure in <file>:<line>"
        bool onMessageThread;
        std::string threadName;
    };

    static AssertionLog& Instance();

    // Any thread.
    void logMessage(const juce::String& message) override;

    std::vector<Entry> Entries() const;
    void Clear();
    // All entries as one printable paragraph, one per line.
    std::string Describe() const;

private:
    mutable std::mutex mMutex;
    std::vector<Entry> mEntries;
};

namespace JuceHost {
// JUCE_ASSERT_MESSAGE_THREAD inside VST3HostContext::restartComponent, hit
// from a thread other than the message thread: the plug-in's idle thread
// calling the handler (reported by HostThread's checks).
bool IsKnownRestartAssertion(const AssertionLog::Entry& entry);
} // namespace JuceHost

/*
 * Keeps what JUCE logs from whichever thread, echoes it to stderr, and hands out copies under one
 * mutex, so a test can clear, run, then inspect.
 */
#include "tests/juce-host/AssertionLog.h"

#include <cstdio>
#include <pthread.h>

AssertionLog& AssertionLog::Instance()
{
    static AssertionLog log;
    return log;
}

void AssertionLog::logMessage(const juce::String& message)
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    // Logging must not create the manager as a side effect; with none, the entry counts as off the
    // message thread.
    const auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    Entry entry{message.toStdString(), mm != nullptr && mm->isThisTheMessageThread(), name};
    std::fprintf(stderr, "[juce] %s (thread \"%s\"%s)\n", entry.message.c_str(), name,
                 entry.onMessageThread ? ", the message thread" : ", not the message thread");
    std::lock_guard lock(mMutex);
    mEntries.push_back(std::move(entry));
}

std::vector<AssertionLog::Entry> AssertionLog::Entries() const
{
    std::lock_guard lock(mMutex);
    return mEntries;
}

void AssertionLog::Clear()
{
    std::lock_guard lock(mMutex);
    mEntries.clear();
}

std::string AssertionLog::Describe() const
{
    std::string text;
    // Entries() takes the non-recursive mMutex itself and returns a copy, so don't hold the lock
    // here.
    for (const Entry& e : Entries())
        text += e.message + " on thread \"" + e.threadName + "\"" +
                (e.onMessageThread ? " (message thread)\n" : " (not the message thread)\n");
    return text;
}

namespace JuceHost {
bool IsKnownRestartAssertion(const AssertionLog::Entry& entry)
{
    // Tied to a line number in JUCE's source: if that line moves, this stops matching.
    return !entry.onMessageThread && entry.message.find("juce_VST3PluginFormat.cpp:3635") != std::string::npos;
}
} // namespace JuceHost

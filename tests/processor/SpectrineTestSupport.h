#pragma once
// Helpers for driving a Spectrine instance directly: a receiver that records
// the control messages the idle callback sends, the process's thread count,
// a bounded wait, and a sine source for the analysed channel.

#include "platform/framework/IControlMessageReceiver.h"
#include "protocol/MeterPacket.h"
#include "plugin/Spectrine.h"
#include "tests/support/SpectrineTestAccess.h"
#include "tests/support/ThreadCount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

namespace spectrine_test {

struct Message {
    int ctrlTag;
    int msgTag;
    int size;
    std::vector<unsigned char> bytes;

    // The packet this message carries, read the way a display reads it.
    template <typename Packet>
    Packet As() const
    {
        Packet p{};
        EXPECT_EQ(size, static_cast<int>(sizeof(Packet)));
        if (bytes.size() >= sizeof(Packet))
            std::memcpy(&p, bytes.data(), sizeof(Packet));
        return p;
    }
    int32_t HeaderTag() const
    {
        int32_t tag = -99;
        if (bytes.size() >= sizeof(tag))
            std::memcpy(&tag, bytes.data(), sizeof(tag));
        return tag;
    }
};

// Records every message; may be read from another thread than the sender's.
class Receiver : public iplug::IControlMessageReceiver {
public:
    void OnMessageFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) override
    {
        const auto* b = static_cast<const unsigned char*>(data);
        std::lock_guard lock(mutex);
        messages.push_back({ctrlTag, msgTag, dataSize, std::vector<unsigned char>(b, b + dataSize)});
    }
    std::vector<Message> Take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(messages, {});
    }
    std::vector<Message> WithTag(int ctrlTag)
    {
        std::vector<Message> all = Take();
        std::vector<Message> chosen;
        for (Message& m : all)
            if (m.ctrlTag == ctrlTag)
                chosen.push_back(std::move(m));
        return chosen;
    }

private:
    std::mutex mutex;
    std::vector<Message> messages;
};

// Threads of this process, as the system lists them.
using testsupport::SettledThreadCount;
using testsupport::ThreadCount;

// Waits (bounded, against a hang only) until pred holds; no timing is
// asserted. A joined thread can linger in the task list for a moment, so
// thread counts are awaited too.
template <typename Pred>
bool Eventually(Pred pred)
{
    for (int i = 0; i < 4000 && !pred(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pred();
}

using Access = SpectrineTestAccess;

inline void StopAllWorkers(Spectrine& s)
{
    for (PeriodicWorker* w : Access::Workers(s))
        w->stop();
}

inline int RunningWorkers(const Spectrine& s)
{
    int n = 0;
    for (const PeriodicWorker* w : Access::Workers(s))
        n += w->running() ? 1 : 0;
    return n;
}

// A continuous sine, block after block.
struct Sine {
    double frequency, rate, amplitude = 0.5;
    long n = 0;
    void Fill(double* out, int count)
    {
        for (int k = 0; k < count; ++k, ++n)
            out[k] = amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(n) / rate);
    }
};

// Processes stereo blocks through the framework's driver.
struct Blocks {
    explicit Blocks(int frames) : in0(frames), in1(frames), out0(frames), out1(frames) {}
    void Process(Spectrine& s, int channels, int frames)
    {
        double* ins[2] = {in0.data(), in1.data()};
        double* outs[2] = {out0.data(), out1.data()};
        s.ProcessBuffers(ins, channels, outs, channels, frames);
    }
    bool PassedThrough(int channels, int frames) const
    {
        const size_t bytes = sizeof(double) * static_cast<size_t>(frames);
        return std::memcmp(in0.data(), out0.data(), bytes) == 0 &&
               (channels < 2 || std::memcmp(in1.data(), out1.data(), bytes) == 0);
    }
    std::vector<double> in0, in1, out0, out1;
};

} // namespace spectrine_test

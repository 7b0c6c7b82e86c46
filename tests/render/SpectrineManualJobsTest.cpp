// The plug-in's jobs run by hand: with workers disabled a reset starts no
// thread, the intervals are those the threads would get, and each job run on
// the test's thread produces the packets its worker would.
#include "platform/framework/IControlMessageReceiver.h"
#include "plugin/Spectrine.h"
#include "protocol/MeterPacket.h"
#include "tests/support/SpectrineTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// One delivered packet: the control tag it was addressed to and its payload as doubles, with the
// packet header already cut off, so index 0 is the packet's own values[0].
struct Sent {
    int ctrlTag;
    std::vector<double> values;
};

// Keeps a copy of each message in arrival order; the test below picks packets by their position in
// sent.
class Collector : public iplug::IControlMessageReceiver {
public:
    void OnMessageFromDelegate(int ctrlTag, int, int dataSize, const void* data) override
    {
        // Every packet kind lays its values out at the same offset.
        const int header = static_cast<int>(offsetof(OctavePacket, values));
        static_assert(offsetof(OctavePacket, values) == offsetof(PitchClassPacket, values));
        // A message shorter than the header gives an empty vector instead of a negative size
        // turned huge by the cast. The division drops an incomplete last double: 20 bytes after
        // the header give 2 values.
        std::vector<double> values(static_cast<size_t>(std::max(0, dataSize - header)) / sizeof(double));
        std::memcpy(values.data(), static_cast<const char*>(data) + header, values.size() * sizeof(double));
        sent.push_back({ctrlTag, std::move(values)});
    }
    std::vector<Sent> sent;
};

// True as soon as one worker runs, so only a false result speaks for all of them.
bool AnyWorkerRunning(const Spectrine& p)
{
    bool running = false;
    for (const PeriodicWorker* w : SpectrineTestAccess::Workers(p))
        running = running || w->running();
    return running;
}

// Feeds a mono sine of amplitude 0.5 in blocks of 512 and discards the output. The frame counter n
// runs on across blocks, so the second starts at frame 512 and the tone has no phase jump.
void FeedSine(Spectrine& p, double hz, double rate, int blocks)
{
    std::vector<double> in(512), out(512);
    double* inPtr = in.data();
    double* outPtr = out.data();
    long n = 0;
    for (int b = 0; b < blocks; ++b) {
        for (double& x : in)
            x = 0.5 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(n++) / rate);
        p.ProcessBuffers(&inPtr, 1, &outPtr, 1, 512);
    }
}

TEST(SpectrineManualJobs, DisabledWorkersStayStillAndJobsRunOnTheCallersThread)
{
    auto p = std::make_unique<Spectrine>();
    // Must come before SetupProcessing, which starts the threads when workers are enabled, as the
    // next test shows.
    p->SetWorkersEnabled(false);
    p->OnParamReset();
    ASSERT_TRUE(p->SetupProcessing(48000.0, 512));
    p->SetActive(true);
    EXPECT_FALSE(AnyWorkerRunning(*p));

    // 48000 Hz: hop periods of 10.67 ms, truncated.
    for (int i = 0; i < Spectrine::kOctaves; ++i)
        EXPECT_EQ(p->WorkerInterval(i), 10) << "octave worker " << i;
    EXPECT_EQ(p->WorkerInterval(9), 20);
    EXPECT_EQ(p->WorkerInterval(10), 20);
    // Indices just outside the range on either side give 0.
    EXPECT_EQ(p->WorkerInterval(-1), 0);
    EXPECT_EQ(p->WorkerInterval(Spectrine::kWorkerCount), 0);

    Collector collector;
    p->AttachControlMessageReceiver(&collector);
    FeedSine(*p, 440.0, 48000.0, 94); // one second
    p->OnIdle();
    EXPECT_TRUE(collector.sent.empty()) << "no job has run, so nothing is queued";

    // A4 is octave 5, bin 9.
    p->RunWorkerJob(5);
    p->RunWorkerJob(Spectrine::kOctaves);
    p->RunWorkerJob(Spectrine::kOctaves + 1);
    // Out-of-range jobs must do nothing; the count of exactly four packets below would expose an
    // extra one.
    p->RunWorkerJob(-1);
    p->RunWorkerJob(Spectrine::kWorkerCount);
    EXPECT_GT(SpectrineTestAccess::BinMagnitudes(*p)[5][9].load(), 1.0);
    p->OnIdle();
    // Three jobs make four packets. The estimates come last although their job ran second, so the
    // order is not simply that of the jobs.
    ASSERT_EQ(collector.sent.size(), 4u);
    EXPECT_EQ(collector.sent[0].ctrlTag, cqtDisplayTag);
    EXPECT_EQ(collector.sent[0].values[0], 5.0);
    // Bins start at index 4, so bin 9 is values[13]. Exact equality holds because no job runs
    // between the two reads.
    EXPECT_EQ(collector.sent[0].values[4 + 9], SpectrineTestAccess::BinMagnitudes(*p)[5][9].load());
    EXPECT_EQ(collector.sent[1].ctrlTag, noteDistributionTag);
    EXPECT_NEAR(collector.sent[1].values[9], 1.0, 1e-12) << "A is the profile's peak";
    EXPECT_EQ(collector.sent[2].ctrlTag, octaveMagnitudesTag);
    EXPECT_GT(collector.sent[2].values[5], 0.0);
    // The pitch-class job's second packet: the estimates, one note sounding.
    EXPECT_EQ(collector.sent[3].ctrlTag, estimatesTag);
    EXPECT_EQ(collector.sent[3].values.size(), static_cast<size_t>(EstimatePacket::valueCount));
    EXPECT_EQ(collector.sent[3].values[2], -1.0) << "one note is no chord";
    // The collector is declared after p and so destroyed first; detaching keeps p from holding a
    // dangling pointer.
    p->DetachControlMessageReceiver(&collector);
}

TEST(SpectrineManualJobs, DisablingStopsTheThreadsAndEnablingRestartsThemAtTheNextReset)
{
    auto p = std::make_unique<Spectrine>();
    p->OnParamReset();
    ASSERT_TRUE(p->SetupProcessing(48000.0, 512));
    EXPECT_TRUE(AnyWorkerRunning(*p));
    p->SetWorkersEnabled(false);
    // Checked without waiting: the threads must have stopped by the time SetWorkersEnabled
    // returns.
    EXPECT_FALSE(AnyWorkerRunning(*p));

    p->SetWorkersEnabled(true);
    EXPECT_FALSE(AnyWorkerRunning(*p)) << "only a reset starts them";
    ASSERT_TRUE(p->SetupProcessing(44100.0, 256));
    // Looks at each worker, since AnyWorkerRunning would be satisfied by one.
    for (const PeriodicWorker* w : SpectrineTestAccess::Workers(*p))
        EXPECT_TRUE(w->running());
    // 11.61 ms is 512 / 44100 although the block size is now 256, so the interval follows the
    // rate, not the block size.
    for (int i = 0; i < Spectrine::kOctaves; ++i)
        EXPECT_EQ(p->WorkerInterval(i), 11) << "44100 Hz: hop periods of 11.61 ms";
}

} // namespace

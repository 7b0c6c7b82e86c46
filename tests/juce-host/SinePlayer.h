/*
 * Runs a paced audio thread against a plug-in that the caller owns and has already prepared, while
 * the caller's thread does other work. Start launches the loop, which fills a block, processes a
 * copy, compares the two bit for bit and counts the result in atomics that can be read at any
 * time. Stop ends the loop and joins it, and must come before the plug-in is released or
 * destroyed.
 */
#pragma once

#include "tests/juce-host/JuceHeaders.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

namespace JuceHost {

// Plays a sine into the plug-in at the pace of a sound card, on its own
// thread, and checks that every block comes back unchanged.
class SinePlayer {
public:
    static constexpr double kRate = 44100.0;
    static constexpr int kBlock = 512;

    explicit SinePlayer(juce::AudioPluginInstance& plugin) : mPlugin(plugin) {}
    ~SinePlayer() { Stop(); }

    void Start()
    {
        mRunning.store(true, std::memory_order_relaxed);
        mThread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        mRunning.store(false, std::memory_order_relaxed);
        // The joinable test lets Stop run twice, as it does when the destructor follows an
        // explicit call, or without any Start. Joining can take about one block period.
        if (mThread.joinable())
            mThread.join();
    }
    long Blocks() const { return mBlocks.load(std::memory_order_relaxed); }
    long ChangedBlocks() const { return mChanged.load(std::memory_order_relaxed); }

private:
    void Run()
    {
        juce::AudioBuffer<float> input(2, kBlock), buffer(2, kBlock);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double>(kBlock / kRate);
        auto next = std::chrono::steady_clock::now();
        // Counts on across blocks, so the sine has no phase jump at a block edge.
        long sample = 0;
        while (mRunning.load(std::memory_order_relaxed)) {
            for (int k = 0; k < kBlock; ++k, ++sample) {
                // Half scale: -6 dBFS, well inside any display range.
                const float v = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 *
                                                                  static_cast<double>(sample) / kRate));
                input.setSample(0, k, v);
                input.setSample(1, k, v);
            }
            buffer.makeCopyOf(input, true);
            mPlugin.processBlock(buffer, midi);
            if (std::memcmp(buffer.getReadPointer(0), input.getReadPointer(0), sizeof(float) * kBlock) != 0 ||
                std::memcmp(buffer.getReadPointer(1), input.getReadPointer(1), sizeof(float) * kBlock) != 0)
                mChanged.fetch_add(1, std::memory_order_relaxed);
            mBlocks.fetch_add(1, std::memory_order_relaxed);
            // The deadline advances by a fixed 512 / 44100 s, about 11.6 ms, rather than from the
            // current time, so processing time does not add up as drift.
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
    }

    juce::AudioPluginInstance& mPlugin;
    std::atomic<bool> mRunning{false};
    std::atomic<long> mBlocks{0}, mChanged{0};
    std::thread mThread;
};

} // namespace JuceHost

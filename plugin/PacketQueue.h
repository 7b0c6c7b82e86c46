#pragma once
// A single-producer single-consumer ring of packets with 65 slots, one of
// which always stays free, so at most 64 packets wait. Lock-free: the
// producer (a worker) copies a packet into the slot and then publishes the
// write position with release; the consumer (the user-interface thread)
// acquires it, copies the slot out and then publishes the read position with
// release, which the producer acquires before reusing that slot (it looks
// again only when its last look shows the queue full). A full queue
// drops the new packet and never blocks the producer.
//
// Slots are allocated once, in the constructor; push and pop never allocate.

#include "plugin/CachePrefetch.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>

template <typename Packet>
class PacketQueue {
    static_assert(std::is_trivially_copyable_v<Packet>);

public:
    static constexpr uint64_t slotCount = 65;

    PacketQueue() : slots(std::make_unique<Packet[]>(slotCount)) {}
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    // Producer thread only, never blocks. Returns false when the queue is full
    // and the packet was dropped.
    bool push(const Packet& packet) noexcept {
        const uint64_t write = writePosition.load(std::memory_order_relaxed);
        const uint64_t next = (write + 1) % slotCount;
        // The read position only moves on, so a queue that is not full by
        // an older look at it is not full now: the consumer's line is read
        // only when the queue looks full.
        if (next == readSeen) {
            readSeen = readPosition.load(std::memory_order_acquire);
            if (next == readSeen) return false;
        }
        slots[write] = packet;
        writePosition.store(next, std::memory_order_release);
        return true;
    }

    // Consumer thread only, never blocks. Returns false when the queue is empty.
    bool pop(Packet& packet) noexcept {
        const uint64_t read = readPosition.load(std::memory_order_relaxed);
        if (read == writePosition.load(std::memory_order_acquire)) return false;
        packet = slots[read];
        readPosition.store((read + 1) % slotCount, std::memory_order_release);
        return true;
    }

private:
    // Never written after construction.
    std::unique_ptr<Packet[]> slots;
    // Each side's position on a line of its own, with the producer's last
    // look at the read position beside its own: a push then writes only the
    // producer's line and a pop only the consumer's, and neither takes the
    // other's line from it at every packet.
    alignas(cacheLineBytes) std::atomic<uint64_t> writePosition{0};
    uint64_t readSeen = 0;
    alignas(cacheLineBytes) std::atomic<uint64_t> readPosition{0};
};

#pragma once
// A fixed-length array on a 64-byte boundary (one cache line, and enough for
// any SIMD width the engine uses). Sized once at construction or by resize()
// on the set-up path; element access never allocates.

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace Cqt {

inline constexpr std::size_t dataAlignment = 64;

template <typename T>
class AlignedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "AlignedArray holds plain numeric data only");

public:
    AlignedArray() = default;
    explicit AlignedArray(std::size_t count) { resize(count); }
    AlignedArray(const AlignedArray& other) : AlignedArray(other.count) {
        if (count != 0) std::memcpy(items, other.items, count * sizeof(T));
    }
    AlignedArray(AlignedArray&& other) noexcept
        : items(std::exchange(other.items, nullptr)), count(std::exchange(other.count, 0)) {}
    AlignedArray& operator=(AlignedArray other) noexcept {
        std::swap(items, other.items);
        std::swap(count, other.count);
        return *this;
    }
    ~AlignedArray() { release(); }

    // Set-up only: replaces the contents with count value-initialised elements.
    void resize(std::size_t newCount) {
        release();
        if (newCount == 0) return;
        items = static_cast<T*>(::operator new(newCount * sizeof(T), std::align_val_t{dataAlignment}));
        count = newCount;
        for (std::size_t i = 0; i < count; ++i) items[i] = T{};
    }

    void fill(const T& value) noexcept {
        for (std::size_t i = 0; i < count; ++i) items[i] = value;
    }

    T* data() noexcept { return items; }
    const T* data() const noexcept { return items; }
    std::size_t size() const noexcept { return count; }
    T& operator[](std::size_t i) noexcept { return items[i]; }
    const T& operator[](std::size_t i) const noexcept { return items[i]; }
    T* begin() noexcept { return items; }
    T* end() noexcept { return items + count; }
    const T* begin() const noexcept { return items; }
    const T* end() const noexcept { return items + count; }

private:
    void release() noexcept {
        if (items != nullptr) ::operator delete(items, std::align_val_t{dataAlignment});
        items = nullptr;
        count = 0;
    }

    T* items = nullptr;
    std::size_t count = 0;
};

} // namespace Cqt

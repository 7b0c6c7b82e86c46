#pragma once
// The median of twelve values (the mean of the sixth and the seventh
// smallest) by a fixed network of 35 compare-exchanges: the part of Batcher's
// odd-even merge sort of sixteen that places those two (the four inputs
// beyond twelve taken as +infinity, which no comparator moves). The whole
// network unrolls into minimum and maximum instructions on registers, with
// no branch and no store between the steps, where an insertion sort waits
// on a compare and a store at every shift; the estimates take nine of
// these at every job.
// Only comparisons move values, so the result is the one any exact sort
// gives, to the bit, for values that are not NaN (a NaN has no place in an
// order). Any thread; no allocation.

#include <cstddef>
#include <iterator>
#include <utility>

namespace Analysis {

namespace MedianNetwork {

inline constexpr unsigned char steps[35][2] = {
    {0, 1}, {2, 3}, {4, 5},  {6, 7},  {8, 9}, {10, 11}, {0, 2},  {1, 3}, {4, 6}, {5, 7}, {8, 10}, {9, 11},
    {1, 2}, {5, 6}, {9, 10}, {0, 4},  {1, 5}, {2, 6},   {3, 7},  {2, 4}, {3, 5}, {1, 2}, {3, 4},  {5, 6},
    {9, 10}, {0, 8}, {1, 9}, {2, 10}, {3, 11}, {4, 8},  {5, 9},  {6, 10}, {3, 5}, {6, 8}, {5, 6},
};

inline void exchange(double& low, double& high) noexcept {
    const double a = low, b = high;
    low = b < a ? b : a;
    high = b < a ? a : b;
}

template <std::size_t... I>
inline void run(double (&v)[12], std::index_sequence<I...>) noexcept {
    (exchange(v[steps[I][0]], v[steps[I][1]]), ...);
}

} // namespace MedianNetwork

inline double medianOfTwelve(const double (&values)[12]) noexcept {
    double v[12];
    for (int i = 0; i < 12; ++i) v[i] = values[i];
    MedianNetwork::run(v, std::make_index_sequence<std::size(MedianNetwork::steps)>{});
    return 0.5 * (v[5] + v[6]);
}

} // namespace Analysis

#pragma once
// The median of a sample with a distribution-free confidence interval from
// its order statistics: for n independent values, the k-th smallest lies
// below the true median with the binomial chance P(B(n, 1/2) >= k), so
// [x_(k), x_(n+1-k)] holds the median with chance 1 - 2 P(B(n, 1/2) < k).
// The largest k whose interval keeps at least the asked coverage is taken;
// a sample too small for it gets the whole range with the coverage that
// has. No assumption on the shape of the distribution (the paired rounds'
// ratios have long tails when other work on the machine lands in a round).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace Bench {

struct MedianInterval {
    double median = 0.0;
    double low = 0.0, high = 0.0;  // the interval
    double coverage = 0.0;         // its chance to hold the median (0..1)
};

inline MedianInterval medianInterval(std::vector<double> values, double wanted = 0.95) {
    MedianInterval m;
    const std::size_t n = values.size();
    if (n == 0) return m;
    std::sort(values.begin(), values.end());
    m.median = n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    // k moves inwards while the narrower interval keeps the coverage;
    // term: P(B = j), below: P(B <= j).
    double term = std::exp2(-static_cast<double>(n));
    double below = term;
    std::size_t k = 1;    // [x_(1), x_(n)] first
    m.coverage = 1.0 - 2.0 * below;
    for (std::size_t j = 1; 2 * j < n; ++j) {
        term *= static_cast<double>(n - j + 1) / static_cast<double>(j);
        below += term;
        if (1.0 - 2.0 * below < wanted) break;
        k = j + 1;
        m.coverage = 1.0 - 2.0 * below;
    }
    m.low = values[k - 1];
    m.high = values[n - k];
    return m;
}

} // namespace Bench

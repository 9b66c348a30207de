#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace finder {

// The first place in [p, end) where the `size` bytes of `needle` stand, or null; many places a
// step where the processor allows.
const char* FindBytes(const char* p, const char* end, const char* needle, size_t size);

// Of stretches laid end to end, stretch s starting at starts[s] (one past the last stretch's end
// last): the one of [from, to) holding place `at`, which is not before stretch `from`. A few
// stretches on as a rule, so the search gallops from `from`.
inline uint32_t StretchHolding(const std::vector<uint32_t>& starts, uint32_t from, uint32_t to,
                               uint32_t at) {
    uint32_t step = 1;
    while (from + step < to && starts[from + step] <= at) {
        from += step;
        step *= 2;
    }
    const uint32_t limit = std::min(from + step, to);
    return static_cast<uint32_t>(
               std::upper_bound(starts.begin() + from, starts.begin() + limit + 1, at) -
               starts.begin()) -
           1;
}

}  // namespace finder

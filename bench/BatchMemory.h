#pragma once

#include <QString>

namespace bench {

// Peak resident memory of `zelt-order --test-data decode --batch FILE` over a file of `lines`
// order codes of the sample catalogue (codes that match, differ and fail, in turn): the
// program's own high-water mark, none of the memory of the process that started it.
struct BatchMemory {
    long peakKb = -1;    // -1 when the run failed
    double seconds = 0;  // wall time of the run
};
BatchMemory DecodeBatchMemory(const QString& zeltOrder, long lines);

}  // namespace bench

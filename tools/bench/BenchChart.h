// The chart the route benchmarks work on.
#pragma once

#include "navcore/WorldConvert.h"

namespace kvbench {

// A chart of one degree square north of the equator, 600 x 600 pixels.
inline navcore::TWorldConvert DegreeChart() {
    navcore::TWorldConvert wc;
    wc.LatTop = 60000;
    wc.LongLeft = 0;
    wc.LatSpan = -60000;
    wc.LongSpan = 60000;
    wc.ViewWidth = wc.NormWidth = 600;
    wc.ViewHeight = wc.NormHeight = 600;
    return wc;
}

}  // namespace kvbench

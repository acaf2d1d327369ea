// One machine-readable line per measure, printed beside a benchmark's own
// output so that bench/run.sh can gather every program's figures into one
// table.  The line is tab-separated:
//   @table  benchmark  measure  ours  baseline name  baseline figure  ratio
// where both figures carry their unit and the ratio is ours / baseline,
// unless the program gives its own (a median of paired ratios, say).
#pragma once

#include <cstdio>

inline void PrintTableLine(const char* bench, const char* measure, double ours, const char* baseline,
                           double baselineFigure, const char* unit, double ratio = -1)
{
    if (ratio < 0) ratio = baselineFigure != 0 ? ours / baselineFigure : 0.0;
    std::printf("@table\t%s\t%s\t%.4g %s\t%s\t%.4g %s\t%.3g\n", bench, measure, ours, unit, baseline, baselineFigure,
                unit, ratio);
    std::fflush(stdout);
}

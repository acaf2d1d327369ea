// One machine-readable line per measure, printed beside a benchmark's own
// output so that bench/run.sh can gather every program's figures into one
// table.  The line is tab-separated:
//   @table  benchmark  measure  ours  baseline name  baseline figure  ratio  aim
// where both figures carry their unit and the ratio is ours / baseline,
// unless the program gives its own (a median of paired ratios, say); the
// aim is the ratio a measure must reach and whether it did ("-" for a
// measure without one).
#pragma once

#include <cstdio>
#include <string>

// The aim of a ratio, at most or at least `limit` (shown as a percentage
// with `percent`), and whether `ratio` meets it.
struct RatioAim {
    double limit = 0;
    bool atMost = true;
    bool percent = false;
    bool Met(double ratio) const { return atMost ? ratio <= limit : ratio >= limit; }
    std::string Text(double ratio) const
    {
        char text[64];
        if (percent)
            std::snprintf(text, sizeof text, "%s %.0f%%: %s", atMost ? "at most" : "at least", limit * 100,
                          Met(ratio) ? "met" : "NOT met");
        else
            std::snprintf(text, sizeof text, "%s %.3g: %s", atMost ? "at most" : "at least", limit,
                          Met(ratio) ? "met" : "NOT met");
        return text;
    }
};

inline void PrintTableLine(const char* bench, const char* measure, double ours, const char* baseline,
                           double baselineFigure, const char* unit, double ratio = -1, const RatioAim* aim = nullptr)
{
    if (ratio < 0) ratio = baselineFigure != 0 ? ours / baselineFigure : 0.0;
    const std::string goal = aim ? aim->Text(ratio) : std::string("-");
    std::printf("@table\t%s\t%s\t%.4g %s\t%s\t%.4g %s\t%.3g\t%s\n", bench, measure, ours, unit, baseline,
                baselineFigure, unit, ratio, goal.c_str());
    std::fflush(stdout);
}

// A program's own table, read by people: one head, then a row per measure
// with its label, our figure, the baseline's and their ratio (ours /
// baseline unless given), each in the head's widths, and an optional note.
// A row without a baseline (baseline < 0) shows "-" for it and the ratio.
class ReportTable {
public:
    ReportTable(int labelWidth, const char* label, const char* ours, const char* baseline, int decimals,
                const char* note = "")
        : m_labelWidth(labelWidth), m_decimals(decimals)
    {
        std::printf("%-*s %*s %*s %8s%s%s\n", m_labelWidth, label, kFigureWidth, ours, kFigureWidth, baseline,
                    "ratio", *note ? "  " : "", note);
    }

    void Row(const char* label, double ours, double baseline, double ratio = -1, const char* note = "") const
    {
        if (baseline < 0) {
            std::printf("%-*s %*.*f %*s %8s%s%s\n", m_labelWidth, label, kFigureWidth, m_decimals, ours,
                        kFigureWidth, "-", "-", *note ? "  " : "", note);
            return;
        }
        if (ratio < 0) ratio = baseline > 0 ? ours / baseline : 0.0;
        std::printf("%-*s %*.*f %*.*f %8.2f%s%s\n", m_labelWidth, label, kFigureWidth, m_decimals, ours,
                    kFigureWidth, m_decimals, baseline, ratio, *note ? "  " : "", note);
    }

private:
    static constexpr int kFigureWidth = 12;
    int m_labelWidth;
    int m_decimals;
};

#pragma once

#include <cstdint>

class TChart;

// The binding of one chart of the main window's plot area. The chart belongs to the window.
class TVO2Plotter
{
public:
    TVO2Plotter() = default;
    ~TVO2Plotter() { Unbind(); }
    TVO2Plotter(const TVO2Plotter &) = delete;
    TVO2Plotter &operator=(const TVO2Plotter &) = delete;

    void Bind(TChart *chart);
    void Unbind();

    bool Shown = false;        // the chart takes part in the current display mode
    int32_t ThumbIndex = -1;   // the thumbnail slot that stands for this chart
    TChart *Chart = nullptr;
};

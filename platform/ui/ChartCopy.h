#pragma once

class TChart;

// Makes target a copy of source for printing: title, legend, axes with their ranges and
// titles, and a clone of every series with its points, pens and the axes it is drawn on.
// The source stays as it is.
void CopyChart(const TChart &source, TChart &target);

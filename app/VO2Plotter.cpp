#include "VO2Plotter.h"

#include "platform/ui/Chart.h"

void TVO2Plotter::Bind(TChart *chart)
{
    Chart = chart;
    Shown = true;
    if (!chart)
        return;
    chart->SetMargins(3, 4, 3, 4);
    chart->SetView3D(false);
    chart->SetTopAxisVisible(false);
    chart->SetTitleFontPointSize(8);
}

void TVO2Plotter::Unbind()
{
    Chart = nullptr;
    Shown = false;
}

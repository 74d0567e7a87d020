#pragma once

#include <QString>

class TReport;

// The floor of the report layer: the same report's pages drawn with plain QPainter calls into
// a PDF file of the same page size. Every band is drawn at its place, a page is started where
// the next band does not fit or asks for one, page headers and footers go on every page, loop
// bands run pass by pass with their fill callbacks, rich text goes on page by page, and charts
// print as vectors or as the same picture the report prints.
void BarePdf(TReport &report, const QString &path);

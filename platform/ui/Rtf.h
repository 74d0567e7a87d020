#pragma once

#include <QByteArray>

class QTextDocument;

// Rich text files as the office-information editor writes them: paragraphs of runs with font
// name, size, bold, italic, underline and colour. Reading a richer file keeps its text and
// these attributes and leaves everything else (pictures, tables, styles) out.
QByteArray DocumentToRtf(const QTextDocument &document);
// Replaces the document's content; false when the bytes are no rich text ("{\rtf" missing).
bool RtfToDocument(const QByteArray &rtf, QTextDocument &document);

#pragma once

#include <QByteArray>

class QTextDocument;

// Rich text files as the office-information editor writes them: paragraphs with their
// alignment, runs with font name, size, bold, italic, underline and colour, and PNG or JPEG
// pictures. Reading a richer file keeps its text, these attributes and its PNG and JPEG
// pictures and leaves everything else (other picture kinds, tables, styles) out.
QByteArray DocumentToRtf(const QTextDocument &document);
// Replaces the document's content; false when the bytes are no rich text ("{\rtf" missing).
// Takes time in proportion to the size of the file, or with maxCharacters 0 or more, stops
// once the document holds that many characters (a paragraph mark or picture counts as one).
bool RtfToDocument(const QByteArray &rtf, QTextDocument &document, qsizetype maxCharacters = -1);

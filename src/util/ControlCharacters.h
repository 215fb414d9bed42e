#pragma once

#include <QString>

namespace velm {

/// A line feed, carriage return, vertical tab, form feed, NEL, U+2028 or
/// U+2029: each ends a line, wherever the text came from. The one
/// definition of a line break. Any thread.
bool isLineBreak(char32_t scalar);
inline bool isLineBreak(QChar c)
{
    return isLineBreak(char32_t(c.unicode()));
}

/// `text` with every line break as one line feed (CR LF is one break);
/// everything else kept. Any thread.
QString withLineFeeds(QString text);

/// `text` without control characters other than line feed and tab (C0, DEL
/// and C1: an ESC sequence would act in a terminal), and without the
/// invisible bidirectional embeddings, overrides and isolates (U+202A to
/// U+202E, U+2066 to U+2069) that would reorder what the user sees in the
/// target application. Every other line break (CR, CR LF, VT, FF, NEL,
/// U+2028, U+2029) becomes one line feed, so no break glues two words. Any
/// thread.
QString withoutControlCharacters(const QString& text);

/// `text` as one command line for a terminal, where a line feed would run
/// what came before it and a tab would complete it: every run of white space
/// that holds a line break or a tab becomes one space, and goes at either
/// end. Any thread.
QString onOneCommandLine(const QString& text);

/// `text` for a field that holds one line: every run of white space that
/// holds a line break becomes one space, and goes at either end; tabs stay.
/// Any thread.
QString onOneLine(const QString& text);

} // namespace velm

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QMimeData;

namespace velm {

/// What pasted data becomes in the Markdown editor: HTML tables become pipe
/// tables, text files copied in a file manager contribute their text. Files
/// are regular files of at most `kMaxTextFileBytes`, read without blocking;
/// larger, unreadable or special files are skipped. Main thread.
namespace MarkdownPasteRules {

inline constexpr qint64 kMaxTextFileBytes = qint64(5) << 20;

/// Two consecutive lines framed by "|", the second a separator row.
bool containsMarkdownTable(const QString& text);
/// The rows and cells of the HTML's tables as one pipe table; none without cells.
std::optional<QString> markdownTable(const QString& html);
/// The seven common entities; "&amp;" last, so "&amp;lt;" stays "&lt;".
QString decodeHtmlEntities(QString text);
/// Whether a local file in the URL list has a text file's name (by name
/// and file type only; nothing is opened).
bool hasTextFile(const QMimeData& data);
/// The text of the first readable text file in the URL list.
std::optional<QString> textFileContents(const QMimeData& data);
/// File bytes as text: UTF-8, else by byte-order mark, else the charset
/// ICU detects; none when nothing decodes.
std::optional<QString> decodeText(const QByteArray& bytes);

} // namespace MarkdownPasteRules

} // namespace velm

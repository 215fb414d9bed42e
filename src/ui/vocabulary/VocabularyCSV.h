#pragma once

#include "modes/Settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace velm {

/// Why a vocabulary CSV file cannot be imported at all.
enum class VocabularyCSVImportError { unreadable, empty, missingWordHeader, tooManyColumns };

/// What a readable vocabulary CSV file holds: the words (file order, repeats
/// kept), the replacements (each with a new id) and the rows that had no word
/// but something else.
struct VocabularyCSVContent {
    QStringList words;
    QList<Replacement> replacements;
    int malformedRows = 0;
};

using VocabularyCSVParse = std::variant<VocabularyCSVContent, VocabularyCSVImportError>;

/// The vocabulary CSV format: UTF-8 with a header row naming a "word" column
/// and, optionally, a "replacement" column, in any order and case. Plain
/// functions, safe on any thread.
namespace VocabularyCSV {

/// Files above this are refused as unreadable instead of being read whole:
/// a vocabulary list is a few short rows, so only a wrong file is this big.
inline constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024;

/// The rows of `text`, each a list of fields. Comma-separated, double
/// quotes open a quoted section anywhere in a field, LF and CR LF end rows
/// outside quotes, a lone CR is dropped. Rows of one empty field are left
/// out.
QList<QStringList> splitRows(const QString& text);

/// Decodes (UTF-8 only, one leading byte-order mark dropped) and parses.
VocabularyCSVParse parse(const QByteArray& bytes);

/// Reads and parses the regular file at `path`. Anything that is not a
/// readable regular file of at most kMaxFileBytes (a folder, a FIFO, a
/// device, a missing file) is `unreadable`; it is never opened then.
VocabularyCSVParse parseFile(const QString& path);

/// The message shown for an error.
QString message(VocabularyCSVImportError error);

/// Trims the Unicode space separators and the tab at both ends.
QString trimWhiteSpace(const QString& text);
/// Trims white space and the line breaks (U+000A–U+000D, U+0085, U+2028,
/// U+2029) at both ends.
QString trimWhiteSpaceAndLineBreaks(const QString& text);

/// The example file offered for saving.
inline constexpr auto kExampleFileName = "velmorandine-vocabulary-example.csv";
QString exampleContent();

} // namespace VocabularyCSV

} // namespace velm

#pragma once

#include "modes/Settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace velm {

/// Why a vocabulary CSV file cannot be imported at all.
enum class VocabularyCSVImportError {
    unreadable,
    empty,
    missingWordHeader,
    tooManyColumns,
    /// A quoted field that no closing quote ends.
    unclosedQuote,
    /// Text between a closing quote and the comma or line end after it.
    textAfterQuote,
};

/// An error and, for the quoting errors, the line of the file (from 1)
/// where the problem is: the opening quote of the field left open, or the
/// text after a closing quote.
struct VocabularyCSVFailure {
    VocabularyCSVImportError error = VocabularyCSVImportError::unreadable;
    int line = 0;

    VocabularyCSVFailure() = default;
    VocabularyCSVFailure(VocabularyCSVImportError kind, int atLine = 0) : error(kind), line(atLine) {}
    bool operator==(const VocabularyCSVFailure&) const = default;
};

/// What a readable vocabulary CSV file holds: the words (file order, repeats
/// kept), the replacements (each with a new id) and the rows that had no word
/// but something else.
struct VocabularyCSVContent {
    QStringList words;
    QList<Replacement> replacements;
    int malformedRows = 0;
    /// Rows left out because the word is longer than
    /// Settings::kMaxWordLength or the replacement longer than
    /// Settings::kMaxReplacementLength.
    int tooLongRows = 0;
};

using VocabularyCSVParse = std::variant<VocabularyCSVContent, VocabularyCSVFailure>;

/// The rows of a CSV text, or why it has none.
struct VocabularyCSVRows {
    QList<QStringList> rows;
    std::optional<VocabularyCSVFailure> failure;
};

/// The vocabulary CSV format: UTF-8 with a header row naming a "word" column
/// and, optionally, a "replacement" column, in any order and case. Plain
/// functions, safe on any thread.
namespace VocabularyCSV {

/// Files above this are refused as unreadable instead of being read whole:
/// a vocabulary list is a few short rows, so only a wrong file is this big.
inline constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024;

/// The rows of `text`, each a list of fields, quoted as RFC 4180 has it: a
/// field that starts with a double quote runs to the next lone double quote
/// (two in a row stand for one), and may hold commas and line breaks; only
/// blanks may follow it before the comma or the line end. A double quote
/// inside an unquoted field is an ordinary character. LF, CR LF and a lone
/// CR end rows outside quotes. Rows of one empty field are left out. A
/// quoted field left open, or text after its closing quote, is a failure
/// naming its line.
VocabularyCSVRows splitRows(const QString& text);

/// Decodes (UTF-8 only, one leading byte-order mark dropped) and parses.
VocabularyCSVParse parse(const QByteArray& bytes);

/// Reads and parses the regular file at `path`. Anything that is not a
/// readable regular file of at most kMaxFileBytes (a folder, a FIFO, a
/// device, a missing file) is `unreadable`; it is never opened then.
VocabularyCSVParse parseFile(const QString& path);

/// The message shown for an error, with its line where it has one.
QString message(const VocabularyCSVFailure& failure);

/// What the import sheet tells before an import: the length limits of an
/// entry and the size the settings file holds.
QString limitsText();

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

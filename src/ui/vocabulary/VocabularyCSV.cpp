/*
 * Turns a CSV file into words and replacement rules. parseFile() reads the bytes and passes them
 * to parse(), which decodes them, lets splitRows() cut them into cells, checks the header and then
 * sorts the remaining rows. A problem with the file or its structure ends the parse with a
 * failure, while a bad row is merely counted and the rest goes on. No state survives a call, and
 * nothing is stored here: the caller merges the result.
 */
#include "ui/vocabulary/VocabularyCSV.h"
#include "util/ControlCharacters.h"

#include "modes/DataFileSystem.h"
#include "util/FileUtilities.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm::VocabularyCSV {

namespace {

// Covers the tab and Unicode space separators such as the no-break space; line breaks are left to
// the callers that want them.
bool isWhiteSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Moves both ends inwards: "  a " ends with start 2 and end 3, giving "a". The start < end checks
// make text of nothing but trimmed characters come out empty.
template <typename Predicate> QString trimmedBy(const QString& text, Predicate trims)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && trims(text.at(start)))
        ++start;
    while (end > start && trims(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString cleanedWord(const QString& cell)
{
    return trimWhiteSpaceAndLineBreaks(SettingsEdits::cleanedEntry(cell, SettingsEdits::LineBreaks::flatten));
}

// Tells a row that lost its word, such as ",foo", from one with only blanks, such as " , ", which
// is skipped uncounted.
bool hasContent(const QStringList& row)
{
    return std::any_of(row.begin(), row.end(),
                       [](const QString& cell) { return !trimWhiteSpaceAndLineBreaks(cell).isEmpty(); });
}

/// Reads at most kMaxFileBytes + 1 bytes of a regular file without ever
/// blocking on a FIFO or a device: the descriptor is opened non-blocking and
/// checked before anything is read.
std::optional<QByteArray> readRegularFile(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY stops a
    // terminal device from becoming the controlling terminal.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<QByteArray> bytes;
    // Checks the open descriptor rather than the path, so the file examined is the one read even
    // if the path is replaced. A file of exactly kMaxFileBytes passes.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= kMaxFileBytes) {
        QByteArray buffer;
        char chunk[64 * 1024];
        bool failed = false;
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            // A signal interrupted the read before any data arrived; this is not a failure, so it
            // is tried again.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                failed = true;
                break;
            }
            if (got == 0)
                break;
            buffer.append(chunk, got);
            if (buffer.size() > kMaxFileBytes) { // grew while we read it
                failed = true;
                break;
            }
        }
        // Set only after end of file was reached, so a partial read is never returned. Every exit
        // from the loop is a break, which leads on to the close.
        if (!failed)
            bytes = std::move(buffer);
    }
    ::close(fd);
    return bytes;
}

} // namespace

QString trimWhiteSpace(const QString& text)
{
    return trimmedBy(text, isWhiteSpace);
}

QString trimWhiteSpaceAndLineBreaks(const QString& text)
{
    return trimmedBy(text, [](QChar c) { return isWhiteSpace(c) || isLineBreak(c); });
}

// Walks the text once with a small state machine. For a,"b ""c""" the comma ends the field a, the
// quote opens a section, each doubled quote adds one, and the last closes it, giving the cells a
// and b "c". On failure the rows gathered so far remain in the result, so check failure first.
VocabularyCSVRows splitRows(const QString& text)
{
    VocabularyCSVRows result;
    QList<QStringList>& rows = result.rows;
    QStringList row;
    QString field;
    // Where the field stands: before any character of it (blanks aside),
    // inside a quoted section, after its closing quote, or unquoted.
    enum class State { start, quoted, closed, plain } state = State::start;
    int line = 1;
    // Remembers where the quote opened; an unclosed one is noticed only at the end of the text,
    // and that line would not help the user.
    int quoteLine = 0;
    const auto endField = [&] {
        row.append(field);
        field.clear();
        state = State::start;
    };
    const auto endRow = [&] {
        endField();
        rows.append(row);
        row.clear();
        ++line;
    };
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        const bool lineEnd = c == u'\n' || c == u'\r';
        const bool crlf = c == u'\r' && i + 1 < length && text.at(i + 1) == u'\n';
        switch (state) {
        case State::quoted:
            if (c == u'"') {
                if (i + 1 < length && text.at(i + 1) == u'"') {
                    field.append(c);
                    ++i;
                } else {
                    state = State::closed;
                }
            } else {
                field.append(c);
                // Both characters of a CRLF stay in the value, but skipping the second here makes
                // the pair count as one line.
                if (crlf) {
                    field.append(text.at(++i));
                }
                if (lineEnd)
                    ++line;
            }
            continue;
        case State::closed:
            if (c == u',') {
                endField();
            } else if (lineEnd) {
                if (crlf)
                    ++i;
                endRow();
            } else if (c != u' ' && c != u'\t') {
                // Blanks after the closing quote are ignored, so "a" , is fine, while "a" b stops
                // at the b with the current line.
                result.failure = VocabularyCSVFailure{VocabularyCSVImportError::textAfterQuote, line};
                return result;
            }
            continue;
        case State::start:
            if (c == u'"') {
                // Blanks before the opening quote are not part of the value.
                field.clear();
                state = State::quoted;
                quoteLine = line;
                continue;
            }
            // Blanks leave the state at start yet are still appended below. That way two spaces
            // before a quote can be dropped, while two spaces before plain text stay part of the
            // cell.
            if (c != u' ' && c != u'\t' && c != u',' && !lineEnd)
                state = State::plain;
            break;
        case State::plain: break;
        }
        if (c == u',') {
            endField();
        } else if (lineEnd) {
            if (crlf)
                ++i;
            endRow();
        } else {
            field.append(c); // a double quote inside an unquoted field is text
        }
    }
    if (state == State::quoted) {
        result.failure = VocabularyCSVFailure{VocabularyCSVImportError::unclosedQuote, quoteLine};
        return result;
    }
    // Picks up a last line without a line break. After "a\n" everything is empty and no row is
    // added; after "a," the pending row gets its empty second cell.
    if (!field.isEmpty() || !row.isEmpty() || state == State::closed) {
        row.append(field);
        rows.append(row);
    }
    // A blank line arrives as one empty cell and goes; a line with just a comma has two cells and
    // stays.
    rows.removeIf([](const QStringList& r) { return r.size() == 1 && r.first().isEmpty(); });
    return result;
}

VocabularyCSVParse parse(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return VocabularyCSVImportError::unreadable;
    // A leftover byte order mark would stick to the first header cell, and "word" would not be
    // found.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const VocabularyCSVRows split = splitRows(text);
    if (split.failure)
        return *split.failure;
    const QList<QStringList>& rows = split.rows;
    if (rows.isEmpty())
        return VocabularyCSVImportError::empty;
    QStringList header;
    // Makes " Word " match "word". The columns are looked up by name, so their order is free.
    for (const QString& cell : rows.first())
        header.append(trimWhiteSpace(cell.toLower()));
    if (header.size() > 2)
        return VocabularyCSVImportError::tooManyColumns;
    const qsizetype wordColumn = header.indexOf(QStringLiteral("word"));
    if (wordColumn < 0)
        return VocabularyCSVImportError::missingWordHeader;
    const qsizetype replacementColumn = header.indexOf(QStringLiteral("replacement"));
    // A single "word" column is valid and leaves replacementColumn at -1; "word,note" is refused
    // here.
    if (header.size() == 2 && replacementColumn < 0)
        return VocabularyCSVImportError::tooManyColumns;

    VocabularyCSVContent content;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        // Rows may be shorter than the header. Under "replacement,word" a row "x" has no word
        // cell, so it yields an empty word and counts as malformed.
        const QString word = wordColumn < row.size() ? cleanedWord(row.at(wordColumn)) : QString();
        if (word.isEmpty()) {
            if (hasContent(row))
                ++content.malformedRows;
            continue;
        }
        if (replacementColumn >= 0 && replacementColumn < row.size()) {
            // Unlike a word, a replacement may span lines: line breaks are kept, and
            // trimWhiteSpace() does not strip them from the ends.
            const QString replacement =
                trimWhiteSpace(SettingsEdits::cleanedEntry(row.at(replacementColumn), SettingsEdits::LineBreaks::keep));
            // An empty replacement falls through to the word list: "OpenAI," becomes a word,
            // "velmo randine,Velmorandine" a replacement. A row with either side too long is
            // counted once.
            if (!replacement.isEmpty()) {
                if (word.size() > Settings::kMaxWordLength || replacement.size() > Settings::kMaxReplacementLength)
                    ++content.tooLongRows;
                else
                    content.replacements.append(Replacement::make(word, replacement));
                continue;
            }
        }
        if (word.size() > Settings::kMaxWordLength)
            ++content.tooLongRows;
        else
            content.words.append(word);
    }
    return content;
}

VocabularyCSVParse parseFile(const QString& path)
{
    const std::optional<QByteArray> bytes = readRegularFile(path);
    if (!bytes)
        return VocabularyCSVImportError::unreadable;
    return parse(*bytes);
}

QString message(const VocabularyCSVFailure& failure)
{
    switch (failure.error) {
    case VocabularyCSVImportError::unreadable:
        return QCoreApplication::translate("VocabularyCSV", "Could not read the CSV file.");
    case VocabularyCSVImportError::empty: return QCoreApplication::translate("VocabularyCSV", "The CSV file is empty.");
    case VocabularyCSVImportError::missingWordHeader:
        return QCoreApplication::translate("VocabularyCSV", "The CSV must include a \u201Cword\u201D column.");
    case VocabularyCSVImportError::tooManyColumns:
        return QCoreApplication::translate(
            "VocabularyCSV", "The CSV can only have \u201Cword\u201D and \u201Creplacement\u201D columns.");
    case VocabularyCSVImportError::unclosedQuote:
        return QCoreApplication::translate("VocabularyCSV",
                                           "Line %1: a quoted field is never closed. End it with a double quote "
                                           "(write a double quote inside it as two).")
            .arg(failure.line);
    case VocabularyCSVImportError::textAfterQuote:
        return QCoreApplication::translate("VocabularyCSV",
                                           "Line %1: there is text after a closing double quote. Put the whole "
                                           "field in quotes, and write a double quote inside it as two.")
            .arg(failure.line);
    }
    return {};
}

QString limitsText()
{
    return QCoreApplication::translate("VocabularyCSV",
                                       "Words up to %1 characters, replacements up to %2. Everything together "
                                       "can take up to %3 when saved; a larger import is refused.")
        .arg(Settings::kMaxWordLength)
        .arg(QLocale().toString(qlonglong(Settings::kMaxReplacementLength)))
        .arg(megabytesText(FileSizeLimit::jsonStore));
}

QString exampleContent()
{
    // Shows both kinds of row, a plain word and a replacement. A translation has to keep the
    // header names, since parse() looks for exactly these.
    return QCoreApplication::translate("VocabularyCSV", "word,replacement\nOpenAI,\nvelmo randine,Velmorandine");
}

} // namespace velm::VocabularyCSV

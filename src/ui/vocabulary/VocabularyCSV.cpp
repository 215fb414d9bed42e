#include "ui/vocabulary/VocabularyCSV.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm::VocabularyCSV {

namespace {

bool isWhiteSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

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
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= kMaxFileBytes) {
        QByteArray buffer;
        char chunk[64 * 1024];
        bool failed = false;
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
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

QList<QStringList> splitRows(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c != u'"') {
                field.append(c);
            } else if (i + 1 < length && text.at(i + 1) == u'"') {
                field.append(c);
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
        } else if (c == u'\n' || (c == u'\r' && i + 1 < length && text.at(i + 1) == u'\n')) {
            if (c == u'\r')
                ++i;
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
        } else if (c != u'\r') { // a lone CR is dropped
            field.append(c);
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    rows.removeIf([](const QStringList& r) { return r.size() == 1 && r.first().isEmpty(); });
    return rows;
}

VocabularyCSVParse parse(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return VocabularyCSVImportError::unreadable;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const QList<QStringList> rows = splitRows(text);
    if (rows.isEmpty())
        return VocabularyCSVImportError::empty;
    QStringList header;
    for (const QString& cell : rows.first())
        header.append(trimWhiteSpace(cell.toLower()));
    if (header.size() > 2)
        return VocabularyCSVImportError::tooManyColumns;
    const qsizetype wordColumn = header.indexOf(QStringLiteral("word"));
    if (wordColumn < 0)
        return VocabularyCSVImportError::missingWordHeader;
    const qsizetype replacementColumn = header.indexOf(QStringLiteral("replacement"));
    if (header.size() == 2 && replacementColumn < 0)
        return VocabularyCSVImportError::tooManyColumns;

    VocabularyCSVContent content;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        const QString word = wordColumn < row.size() ? trimWhiteSpaceAndLineBreaks(row.at(wordColumn)) : QString();
        if (word.isEmpty()) {
            if (hasContent(row))
                ++content.malformedRows;
            continue;
        }
        if (replacementColumn >= 0 && replacementColumn < row.size()) {
            const QString replacement = trimWhiteSpace(row.at(replacementColumn));
            if (!replacement.isEmpty()) {
                content.replacements.append(Replacement::make(word, replacement));
                continue;
            }
        }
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

QString message(VocabularyCSVImportError error)
{
    switch (error) {
    case VocabularyCSVImportError::unreadable:
        return QCoreApplication::translate("VocabularyCSV", "Could not read the CSV file.");
    case VocabularyCSVImportError::empty: return QCoreApplication::translate("VocabularyCSV", "The CSV file is empty.");
    case VocabularyCSVImportError::missingWordHeader:
        return QCoreApplication::translate("VocabularyCSV", "The CSV must include a \u201Cword\u201D column.");
    case VocabularyCSVImportError::tooManyColumns:
        return QCoreApplication::translate(
            "VocabularyCSV", "The CSV can only have \u201Cword\u201D and \u201Creplacement\u201D columns.");
    }
    return {};
}

QString exampleContent()
{
    return QCoreApplication::translate("VocabularyCSV", "word,replacement\nOpenAI,\nvelmo randine,Velmorandine");
}

} // namespace velm::VocabularyCSV

/*
 * Turns pasted data into text the Markdown editor can insert. Nothing is kept between calls but
 * constant patterns and names, so the functions can be called in any order. An HTML table is cut
 * into rows and cells with regular expressions and written out as one pipe table. Copied files are
 * filtered by name first, then read and handed to decodeText, which tries the strictest reading
 * first and a statistical guess last. An empty optional means that nothing usable was found, and
 * the paste handler goes on to its next choice.
 */
#include "ui/markdown/MarkdownPasteRules.h"

#include "util/FileUtilities.h"

#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>

#include <unicode/ucsdet.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace velm {

namespace MarkdownPasteRules {

namespace {

// Looks at the last suffix alone, in lower case: "NOTES.MD" passes, "notes.txt.gz" does not.
bool isTextFileName(const QString& path)
{
    static const QStringList extensions{QStringLiteral("md"),  QStringLiteral("markdown"), QStringLiteral("mdown"),
                                        QStringLiteral("mkd"), QStringLiteral("txt"),      QStringLiteral("text")};
    return extensions.contains(QFileInfo(path).suffix().toLower());
}

// Needs a line of two characters or more, since the first and last are cut off unseen; the caller
// has checked that both are "|". "|---|:-:|" gives the cells "---" and ":-:" and passes, while
// "||" gives one empty cell and fails.
bool isSeparatorRow(QStringView line)
{
    const QStringView inner = line.sliced(1, line.size() - 2);
    const auto cells = inner.split(u'|');
    if (cells.isEmpty()) {
        return false;
    }
    for (const QStringView cellText : cells) {
        const QStringView cell = cellText.trimmed();
        if (cell.isEmpty() || !cell.contains(u'-')) {
            return false;
        }
        for (const QChar c : cell) {
            if (c != u'-' && c != u':' && c != u' ' && c != u'\t') {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool containsMarkdownTable(const QString& text)
{
    // A paste of megabytes is split into lines only when it may hold a row.
    if (!text.contains(u'|')) {
        return false;
    }
    static const QRegularExpression breaks(QStringLiteral("[\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}]"));
    // Empty lines are dropped here, so two rows with an empty line between them still count as
    // neighbours.
    const QStringList lines = text.split(breaks, Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString first = lines[i].trimmed();
        const QString second = lines[i + 1].trimmed();
        if (first.size() < 2 || second.size() < 2 || !first.startsWith(u'|') || !first.endsWith(u'|') ||
            !second.startsWith(u'|') || !second.endsWith(u'|')) {
            continue;
        }
        if (isSeparatorRow(second)) {
            return true;
        }
    }
    return false;
}

QString decodeHtmlEntities(QString text)
{
    text.replace(u"&lt;"_s, u"<"_s);
    text.replace(u"&gt;"_s, u">"_s);
    text.replace(u"&quot;"_s, u"\""_s);
    text.replace(u"&#39;"_s, u"'"_s);
    text.replace(u"&apos;"_s, u"'"_s);
    text.replace(u"&nbsp;"_s, u" "_s);
    text.replace(u"&amp;"_s, u"&"_s);
    return text;
}

// All tables in the HTML run together into one. The first row that has cells becomes the header,
// whether they are th or td, because a pipe table cannot do without one.
std::optional<QString> markdownTable(const QString& html)
{
    if (!html.contains(u"<table", Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    static const QRegularExpression row(QStringLiteral("<tr\\b[^>]*>(.*?)</tr>"),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell(QStringLiteral("<t[hd]\\b[^>]*>(.*?)</t[hd]>"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    std::vector<QStringList> rows;
    qsizetype columns = 0;
    for (auto rows_it = row.globalMatch(html); rows_it.hasNext();) {
        const QString inner = rows_it.next().captured(1);
        QStringList cells;
        for (auto cells_it = cell.globalMatch(inner); cells_it.hasNext();) {
            QString text = cells_it.next().captured(1);
            // Tags go before entities are decoded: "&lt;b&gt;" is text the reader saw, and
            // decoding it first would have it removed as a tag.
            text.remove(tag);
            text = decodeHtmlEntities(text);
            // A bar inside a cell would start a new column, and a line break would end the row.
            // The bar is escaped after decoding, and breaks become blanks.
            text.replace(u"|"_s, u"\\|"_s);
            text.replace(u'\n', u' ');
            text.replace(u'\r', u' ');
            cells << text.trimmed();
        }
        if (!cells.isEmpty()) {
            columns = std::max(columns, cells.size());
            rows.push_back(std::move(cells));
        }
    }
    if (rows.empty() || columns == 0) {
        return std::nullopt;
    }
    QStringList lines;
    for (size_t i = 0; i < rows.size(); ++i) {
        QStringList cells = rows[i];
        // Shorter rows are filled up to the widest: beside a row of three cells, "a" and "b"
        // become "| a | b |  |".
        while (cells.size() < columns) {
            cells << QString();
        }
        lines << u"| "_s + cells.join(u" | "_s) + u" |"_s;
        if (i == 0) {
            lines << u"|"_s + QStringList(columns, u"---"_s).join(u'|') + u"|"_s;
        }
    }
    return lines.join(u'\n');
}

bool hasTextFile(const QMimeData& data)
{
    if (!data.hasUrls()) {
        return false;
    }
    for (const QUrl& url : data.urls()) {
        // The name is tested first, so the file system is asked only about files that could match.
        if (url.isLocalFile() && isTextFileName(url.toLocalFile()) && QFileInfo(url.toLocalFile()).isFile()) {
            return true;
        }
    }
    return false;
}

std::optional<QString> decodeText(const QByteArray& bytes)
{
    {
        // Stateless makes a sequence cut off at the end an error instead of one kept for a next
        // call. The decoding runs when its result is stored in the QString, so hasError() must be
        // asked after that.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError()) {
            return text;
        }
    }
    // Only a real byte-order mark counts: Qt's guess without one reads
    // Latin-1 text as UTF-16.
    std::optional<QStringConverter::Encoding> bom;
    // The four-byte marks are tested first, because the UTF-32LE mark begins with the UTF-16LE
    // one. Their length is given since they contain zero bytes. No marked text was taken as UTF-8
    // above: FE and FF never occur there.
    if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4))) {
        bom = QStringConverter::Utf32LE;
    } else if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4))) {
        bom = QStringConverter::Utf32BE;
    } else if (bytes.startsWith("\xFF\xFE")) {
        bom = QStringConverter::Utf16LE;
    } else if (bytes.startsWith("\xFE\xFF")) {
        bom = QStringConverter::Utf16BE;
    }
    if (bom) {
        QStringDecoder decoder(*bom);
        QString text = decoder.decode(bytes);
        if (!decoder.hasError()) {
            return text;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status), ucsdet_close);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // The detector refers to `bytes` without copying them, and the matches belong to the detector;
    // both must live until the conversion below is done.
    ucsdet_setText(detector.get(), bytes.constData(), int32_t(bytes.size()), &status);
    // The best guess that is not UTF-16 or UTF-32: those without a
    // byte-order mark are ICU's weak guesses for short 8-bit text.
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    const UCharsetMatch* match = nullptr;
    const char* name = nullptr;
    // ICU lists the best match first, so the first acceptable one wins. A failure in the calls
    // above is still in `status` and keeps the loop from starting.
    for (int32_t i = 0; U_SUCCESS(status) && matches && i < count; ++i) {
        const char* candidate = ucsdet_getName(matches[i], &status);
        if (U_SUCCESS(status) && candidate && !QByteArray(candidate).startsWith("UTF-16") &&
            !QByteArray(candidate).startsWith("UTF-32")) {
            match = matches[i];
            name = candidate;
            break;
        }
    }
    if (U_FAILURE(status) || !match || !name) {
        return std::nullopt;
    }
    QStringDecoder decoder(name);
    if (!decoder.isValid()) {
        // A charset Qt cannot decode: ICU converts it itself.
        std::vector<UChar> buffer(size_t(bytes.size()) + 1);
        status = U_ZERO_ERROR;
        // A buffer too small for the text is reported as a failure, so text is never returned cut
        // short.
        const int32_t length = ucsdet_getUChars(match, buffer.data(), int32_t(buffer.size()), &status);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        return QString(reinterpret_cast<const QChar*>(buffer.data()), length);
    }
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> textFileContents(const QMimeData& data)
{
    if (!data.hasUrls()) {
        return std::nullopt;
    }
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile() || !isTextFileName(url.toLocalFile())) {
            continue;
        }
        QByteArray bytes;
        try {
            bytes = readFileContents(url.toLocalFile(), kMaxTextFileBytes);
        } catch (const std::exception&) {
            continue; // missing, unreadable, special or too large: the next one
        }
        // An empty file decodes to an empty text, which ends the search too; only a file that
        // cannot be decoded lets the next one try.
        if (auto text = decodeText(bytes)) {
            return text;
        }
    }
    return std::nullopt;
}

} // namespace MarkdownPasteRules

} // namespace velm

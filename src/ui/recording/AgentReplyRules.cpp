/*
 * Holds the reply composer's decisions as free functions without state: they take the current
 * question, the typed text or a file path and return a value. The draft functions build on each
 * other, so that a numbered reply and the blank check agree on what counts as surrounding white
 * space. Numbered replies are read strictly, and a doubtful one yields no labels.
 */
#include "ui/recording/AgentReplyRules.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <limits>

namespace velm {

// Returns a copy of the question. The explicit range test covers a negative index and an empty
// question list, which at() must not be given.
std::optional<ElicitationQuestion> currentQuestion(const std::optional<ElicitationData>& elicitation, int index)
{
    if (!elicitation || index < 0 || index >= elicitation->questions.size())
        return std::nullopt;
    return elicitation->questions.at(index);
}

QString trimmedDraft(const QString& text)
{
    // QString::trimmed covers spaces, tabs and every line-break character.
    return text.trimmed();
}

bool isBlankDraft(const QString& text)
{
    return trimmedDraft(text).isEmpty();
}

std::optional<QStringList> resolveOptionLabels(const std::optional<ElicitationQuestion>& question, const QString& reply)
{
    if (!question)
        return std::nullopt;
    const QString text = trimmedDraft(reply);
    if (text.isEmpty())
        return std::nullopt;
    // The whole reply is checked before a single number is read, so "1 or 2" gives no labels at
    // all instead of the two options it mentions.
    for (const QChar c : text) {
        const bool allowed = c.isDigit() || c.isSpace() || c == u',' || c == u'.';
        if (!allowed)
            return std::nullopt;
    }
    QStringList labels;
    QString piece;
    // Closes the number collected so far. With options A, B and C, the reply "3, 1.3 9" yields 3,
    // 1, 3 and 9: C and A are taken, the second 3 is a repeat, and 9 is outside the options.
    const auto takePiece = [&] {
        if (piece.isEmpty())
            return;
        bool ok = false;
        const qlonglong number = piece.toLongLong(&ok);
        piece.clear();
        // A run of digits too long for a 64-bit number fails to convert and is dropped like one
        // that is out of range.
        if (!ok || number < 1 || number > question->options.size())
            return;
        const QString& label = question->options.at(qsizetype(number - 1)).label;
        if (!labels.contains(label))
            labels.append(label);
    };
    for (const QChar c : text) {
        // A number in another script's digits does not read and is dropped.
        if (c.isDigit())
            piece.append(c);
        else
            takePiece();
    }
    // The loop closes a number only at a separator, so one that ends the reply is still open here.
    takePiece();
    if (labels.isEmpty())
        return std::nullopt;
    return labels;
}

QString composerPlaceholder(const std::optional<ElicitationQuestion>& question, bool hasPermission)
{
    if (question && question->multiSelect.value_or(false))
        return QCoreApplication::translate("recording.agent.composer",
                                           "Reply with one or more numbers (e.g. 1,3) or type or dictate your answer.");
    if (question || hasPermission)
        return QCoreApplication::translate("recording.agent.composer",
                                           "Reply with a number (e.g. 1) or type or dictate your answer.");
    return QCoreApplication::translate("recording.agent.composer", "Type or dictate what you want changed.");
}

QString attachmentSymbolName(const QString& path)
{
    // Lower-casing lets "PNG" match "png". Only the part after the last dot counts, so "a.tar.gz"
    // is looked up as "gz".
    const QString extension = QFileInfo(path).suffix().toLower();
    static const QStringList images = {"png", "jpg", "jpeg", "gif",  "webp", "tiff",
                                       "tif", "bmp", "heic", "heif", "svg"};
    static const QStringList tables = {"csv", "xls", "xlsx", "numbers", "tsv"};
    static const QStringList documents = {"pdf", "doc", "docx", "pages", "rtf", "txt", "md"};
    static const QStringList code = {"swift", "py",  "js", "ts", "go",   "rs",   "rb",  "java", "kt",
                                     "c",     "cpp", "h",  "sh", "json", "yaml", "yml", "toml"};
    if (extension.isEmpty())
        return QStringLiteral("doc");
    if (images.contains(extension))
        return QStringLiteral("photo");
    if (tables.contains(extension))
        return QStringLiteral("tablecells");
    if (documents.contains(extension))
        return QStringLiteral("doc.text");
    if (code.contains(extension))
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    return QStringLiteral("doc");
}

qsizetype draftSplitPosition(const QString& text, std::optional<qsizetype> position)
{
    if (!position || *position < 0 || *position >= text.size())
        return text.size();
    qsizetype at = *position;
    // In "a😀b" the emoji fills units 1 and 2, so position 2 goes back to 1. A lone low surrogate
    // has no pair to protect and is left where it is.
    if (at > 0 && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate())
        --at;
    return at;
}

} // namespace velm

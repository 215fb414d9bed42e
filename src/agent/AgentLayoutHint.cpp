/*
 * Estimates how large the reply panel should open for an agent session, from character counts and
 * fixed heights instead of real layout. The session first becomes a preview: its status decides
 * whether the text is parsed as a permission or as questions, and text that does not parse is kept
 * as plain text. The preview carries that text and the room for title, progress and option
 * buttons. The hint then picks a compact or a wide panel by the text's length, adds up the heights
 * and caps the sum. Nothing is kept between calls.
 */
#include "agent/AgentLayoutHint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>

namespace velm {

namespace {

constexpr double kTitleHeight = 35;
constexpr double kProgressHeight = 36;
constexpr double kOptionRowHeight = 28;
constexpr double kOptionsPadding = 6;
constexpr double kDefaultChoicesHeight = 62;
constexpr double kChrome = 44;
constexpr double kMultiLineExtra = 16;
constexpr double kMinimumContent = 86;
constexpr double kMaxSummaryMargin = 68;
constexpr int kCompactCharacterLimit = 300;
constexpr double kLineHeight = 18;
constexpr double kBlankLineHeight = 10;

/// Characters as the user sees them (an emoji sequence counts once), counted
/// up to `limit` + 1 at most: a hint never needs to walk a long text to its end.
int characterCount(QStringView text, int limit = std::numeric_limits<int>::max() / 8)
{
    // The finder reads all it is given up front: it gets only the start that
    // can hold `limit` + 1 characters (a character is rarely over four units).
    text = text.left(std::min<qsizetype>(text.size(), qsizetype(limit + 1) * 4));
    // The default `limit` is the largest int divided by 8, so four units per character still fit
    // the int length passed here.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
    int count = 0;
    // Stops at `limit` + 1, which is enough to tell that a text is too long: with a limit of 300,
    // a result of 301 means "over 300".
    while (count <= limit && finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

/// The estimated height, stopping once it passes `stopAbove`.
double textHeightUpTo(const QString& text, double width, double stopAbove)
{
    // At width 429 a line holds int(397 / 7.2) = 55 characters, at width 560 it holds 73.
    const int charactersPerLine = std::max(24, int(std::max(width - 32, 180.0) / 7.2));
    // A stop at 410 gives 22 + 2 = 24 lines, or 432 points, so one long line whose count is cut
    // short still passes `stopAbove`.
    const int maxLines = int(stopAbove / kLineHeight) + 2;
    double height = 0;
    qsizetype start = 0;
    // With `<=` an empty text, or the end after a last newline, counts as a blank line, just as
    // split() yields it in estimatedTextHeight: "a\n" gives 18 + 10 = 28.
    while (start <= text.size() && height <= stopAbove) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QStringView line = QStringView(text).mid(start, end - start);
        if (line.trimmed().isEmpty())
            height += kBlankLineHeight;
        else
            height += std::max(1.0, std::ceil(double(characterCount(line, charactersPerLine * maxLines)) /
                                              charactersPerLine)) *
                      kLineHeight;
        start = end + 1;
    }
    return height;
}

int linesOf(const QString& text)
{
    return int(text.count(u'\n')) + 1;
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Blank context and details are left out so that they add no empty paragraphs to the height; the
// summary is kept even when it is empty.
QString permissionMarkdown(const PermissionData& permission)
{
    QStringList parts;
    if (permission.context && !isBlank(*permission.context))
        parts.append(permission.context->trimmed());
    parts.append(permission.summary);
    if (!isBlank(permission.details))
        parts.append(permission.details);
    return parts.join(QStringLiteral("\n\n"));
}

// Three suggestions take 28 * 3 + 6 = 90 points; a missing or empty list takes the fixed height of
// the default choices.
double optionsHeight(const std::optional<QList<PermissionData::Suggestion>>& suggestions)
{
    if (!suggestions || suggestions->isEmpty())
        return kDefaultChoicesHeight;
    return kOptionRowHeight * double(suggestions->size()) + kOptionsPadding;
}

AgentLayoutPreview plainPreview(const QString& text, double titleHeight)
{
    return {text, linesOf(text), titleHeight, 0, 0};
}

} // namespace

AgentLayoutPreview AgentLayoutPreview::forSession(const AgentSession& session)
{
    const QString text = session.lastMessage.isEmpty() ? session.summary : session.lastMessage;
    const double titleHeight = session.title && !isBlank(*session.title) ? kTitleHeight : 0;
    if (session.status == QLatin1String("permission") || session.status == QLatin1String("permission-needed"))
        return forPermission(text, titleHeight);
    if (session.status == QLatin1String("question"))
        return forQuestions(text, titleHeight);
    return plainPreview(text, titleHeight);
}

// Accepts one permission object or an array of them. Of an array just the first is previewed, and
// further entries add the progress row. An empty array, or a first entry that does not parse,
// falls through to plain text.
AgentLayoutPreview AgentLayoutPreview::forPermission(const QString& text, double titleHeight)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isArray() && !document.array().isEmpty()) {
        const QJsonArray array = document.array();
        if (const auto first =
                array.first().isObject() ? PermissionData::fromJson(array.first().toObject()) : std::nullopt) {
            const QString markdown = permissionMarkdown(*first);
            return {markdown, linesOf(markdown), titleHeight, array.size() > 1 ? kProgressHeight : 0,
                    optionsHeight(first->suggestions)};
        }
    }
    if (document.isObject()) {
        if (const auto single = PermissionData::fromJson(document.object())) {
            const QString markdown = permissionMarkdown(*single);
            return {markdown, linesOf(markdown), titleHeight, 0, optionsHeight(single->suggestions)};
        }
    }
    return plainPreview(text, titleHeight);
}

AgentLayoutPreview AgentLayoutPreview::forQuestions(const QString& text, double titleHeight)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const auto data = document.isObject() ? ElicitationData::fromJson(document.object()) : std::nullopt;
    if (!data || data->questions.isEmpty())
        return plainPreview(text, titleHeight);
    const ElicitationQuestion& first = data->questions.first();
    QStringList parts;
    if (data->context && !isBlank(*data->context)) {
        parts.append(data->context->trimmed());
        // The empty part becomes a blank line after the context: "C", "H" and "Q" join to
        // "C\n\nH\nQ", which is four lines.
        parts.append(QString());
    }
    if (first.header && !isBlank(*first.header))
        parts.append(first.header->trimmed());
    parts.append(first.question);
    const QString markdown = parts.join(u'\n');
    return {markdown, linesOf(markdown), titleHeight, data->questions.size() > 1 ? kProgressHeight : 0,
            kOptionRowHeight * double(first.options.size()) + kOptionsPadding};
}

// Uses the same formula as textHeightUpTo but walks the whole text, so the two must be changed
// together.
double AgentLayoutHint::estimatedTextHeight(const QString& text, double width)
{
    const int charactersPerLine = std::max(24, int(std::max(width - 32, 180.0) / 7.2));
    double height = 0;
    for (const QString& line : text.split(u'\n')) {
        if (isBlank(line))
            height += kBlankLineHeight;
        else
            height += std::max(1.0, std::ceil(double(characterCount(line)) / charactersPerLine)) * kLineHeight;
    }
    return height;
}

AgentLayoutHint AgentLayoutHint::forSession(const AgentSession& session)
{
    const AgentLayoutPreview preview = AgentLayoutPreview::forSession(session);
    const bool compact = characterCount(preview.markdown, kCompactCharacterLimit) <= kCompactCharacterLimit;
    AgentLayoutHint hint;
    hint.width = compact ? 429 : 560;
    hint.maxHeight = compact ? 410 : 600;
    // Past the window's height more text changes nothing: a long message is not walked to its end.
    const double textHeight = textHeightUpTo(preview.markdown, hint.width, hint.maxHeight);
    const double extra =
        preview.lineCount >= 2 || preview.optionButtonsHeight > 0 || preview.progressHeight > 0 ? kMultiLineExtra : 0;
    // Two short paragraphs (18 + 10 + 18 = 46) with three suggestions (90) give 90 + 46 + 44 + 16
    // = 196. A single short line gives 62 and is raised to 86.
    const double content =
        std::max(kMinimumContent, preview.optionButtonsHeight +
                                      (textHeight + kChrome + preview.progressHeight + preview.titleHeight) + extra);
    // The compact panel reaches its cap at 410 - 68 = 342 and then gets 410 - 44 = 366. Text cut
    // short by textHeightUpTo is already past this point, so its missing height changes nothing.
    hint.usesMaxSummaryHeight = content >= hint.maxHeight - kMaxSummaryMargin;
    hint.summaryHeight = hint.usesMaxSummaryHeight ? hint.maxHeight - kChrome : content;
    return hint;
}

} // namespace velm

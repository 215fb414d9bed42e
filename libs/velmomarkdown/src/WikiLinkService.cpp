#include "velmomarkdown/WikiLinkService.h"

#include "CompiledPattern.h"

namespace velmomarkdown::WikiLinkService {

namespace {

// ICU rather than PCRE2: a lone surrogate anywhere in a note must not stop
// every link of it from matching.
const CompiledPattern& storageExpression()
{
    static const CompiledPattern pattern(kStoragePattern);
    return pattern;
}

bool isUsableTitle(const QString& title)
{
    return !title.isEmpty() && !title.contains(u'|') && !title.contains(u']') && !title.contains(u'\n') &&
           !title.contains(u'\r');
}

// The title lookup takes the note id: the first non-empty piece of the id
// part (an embed's part also carries its width).
QString lookupKey(const QString& id)
{
    for (const QStringView piece : QStringView(id).split(u'|')) {
        if (!piece.isEmpty()) {
            return piece.toString();
        }
    }
    return id;
}

} // namespace

Conversion displayText(QStringView stored, const TitleLookup& titleForId)
{
    Conversion result;
    result.text.reserve(stored.size());
    qsizetype cursor = 0;
    for (auto match = storageExpression().firstMatch(stored); match;
         match = storageExpression().firstMatch(stored, match->range().end())) {
        const TextRange whole = match->range();
        result.text += stored.sliced(cursor, whole.location - cursor);
        const int displayLocation = int(result.text.size());
        const QStringView name = stored.sliced(match->group(1).location, match->group(1).length);
        const bool embed = stored[whole.location] == u'!';
        std::optional<QString> id;
        if (match->hasGroup(2) && match->group(2).length >= 1) {
            id = stored.sliced(match->group(2).location, match->group(2).length).toString();
        }
        QString shown = name.toString();
        if (id && titleForId) {
            if (const std::optional<QString> title = titleForId(lookupKey(*id)); title && isUsableTitle(*title)) {
                shown = *title;
            }
        }
        const QString link = (embed ? QStringLiteral("![[") : QStringLiteral("[[")) + shown + QStringLiteral("]]");
        result.text += link;
        result.links.insert({displayLocation, int(link.size())}, {id, whole});
        cursor = whole.end();
    }
    result.text += stored.sliced(cursor);
    return result;
}

std::vector<LinkSpan> linkSpans(QStringView text)
{
    std::vector<LinkSpan> spans;
    const qsizetype n = text.size();
    if (n < 4) {
        return spans;
    }
    qsizetype i = 0;
    while (i + 1 < n) {
        if (text[i] != u'[' || text[i + 1] != u'[') {
            ++i;
            continue;
        }
        const bool embed = i > 0 && text[i - 1] == u'!';
        const qsizetype start = embed ? i - 1 : i;
        qsizetype end = -1;
        for (qsizetype j = i + 2; j < n; ++j) {
            const QChar c = text[j];
            if (c == u'\n' || c == u'\r') {
                break;
            }
            if (c == u']') {
                if (j + 1 < n && text[j + 1] == u']') {
                    end = j + 2;
                }
                break;
            }
        }
        if (end < 0) {
            ++i;
            continue;
        }
        spans.push_back({int(start), int(end - start), embed});
        i = end;
    }
    return spans;
}

Conversion storageText(QStringView display, const LinkMap& links, const NodeLinkIdAt& nodeLinkIdAt)
{
    Conversion result;
    if (!display.contains(u"[[")) {
        result.text = display.toString();
        return result;
    }
    result.text.reserve(display.size());
    int cursor = 0;
    for (const LinkSpan& span : linkSpans(display)) {
        result.text += display.sliced(cursor, span.location - cursor);
        const int nameStart = span.location + 2 + (span.isEmbed ? 1 : 0);
        const int nameLength = std::max(0, span.length - 4 - (span.isEmbed ? 1 : 0));
        const QStringView name = display.sliced(nameStart, nameLength);
        std::optional<QString> id;
        if (!name.isEmpty() && nodeLinkIdAt) {
            id = nodeLinkIdAt(nameStart);
        }
        if (!id) {
            if (const auto found = links.constFind({span.location, span.length}); found != links.cend()) {
                id = found->id;
            }
        }
        QString link = span.isEmbed ? QStringLiteral("![[") : QStringLiteral("[[");
        link += name;
        if (id && !id->isEmpty()) {
            link += u'|' + *id;
        }
        link += QStringLiteral("]]");
        result.links.insert({span.location, span.length}, {id, {int(result.text.size()), int(link.size())}});
        result.text += link;
        cursor = span.location + span.length;
    }
    result.text += display.sliced(cursor);
    return result;
}

std::optional<QString> linkID(const QVariant& linkValue, const QVariant& nodeLinkIdAttribute)
{
    if (nodeLinkIdAttribute.typeId() == QMetaType::QString) {
        return nodeLinkIdAttribute.toString();
    }
    if (linkValue.typeId() == QMetaType::QString) {
        return linkValue.toString();
    }
    return std::nullopt;
}

std::pair<QString, std::optional<QString>> displayFragment(QStringView storedFragment)
{
    Conversion converted = displayText(storedFragment);
    std::optional<QString> id;
    if (!converted.links.isEmpty()) {
        id = converted.links.cbegin()->id;
    }
    return {std::move(converted.text), std::move(id)};
}

TextRange selectionAfterInsert(int location, QStringView storedFragment)
{
    return {location + int(displayText(storedFragment).text.size()), 0};
}

} // namespace velmomarkdown::WikiLinkService

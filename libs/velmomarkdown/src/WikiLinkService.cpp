#include "velmomarkdown/WikiLinkService.h"

namespace velmomarkdown::WikiLinkService {

namespace {

/// The first unit at or after `from` that is one of `stops`, else the text's
/// length. The scanners ask for positions that never go back, so the answer
/// found last is kept and the whole text is read once: a note of thousands of
/// "[" without a closing "]]" takes one pass, not one per "[".
class NextStop {
public:
    NextStop(QStringView text, QStringView stops) : m_text(text), m_stops(stops) {}

    qsizetype from(qsizetype from)
    {
        // Nothing between the last position asked and the stop found then.
        if (from >= m_asked && m_found >= from) {
            m_asked = from;
            return m_found;
        }
        qsizetype i = from;
        while (i < m_text.size() && !m_stops.contains(m_text[i])) {
            ++i;
        }
        m_asked = from;
        m_found = i;
        return i;
    }

private:
    QStringView m_text;
    QStringView m_stops;
    qsizetype m_asked = 0;
    qsizetype m_found = -1;
};

/// A stored link: "!"? "[[" name ("|" id)? "]]", where the name holds none of
/// "|", "]", CR, LF and the id, at least one unit long, none of "]", CR, LF.
struct StoredLink {
    qsizetype start = 0;
    qsizetype end = 0;
    TextRange name;
    std::optional<TextRange> id;
};

/// Finds stored links left to right, each search going on after the last
/// link found, in time linear in the text.
class StoredLinkScanner {
public:
    explicit StoredLinkScanner(QStringView text)
        : m_text(text), m_nameEnd(text, u"|]\r\n"), m_idEnd(text, u"]\r\n")
    {
    }

    std::optional<StoredLink> next(qsizetype from)
    {
        const qsizetype n = m_text.size();
        for (qsizetype i = from; i + 1 < n; ++i) {
            if (m_text[i] != u'[' || m_text[i + 1] != u'[') {
                continue;
            }
            const qsizetype nameStart = i + 2;
            // The name runs to its first stop: a shorter name would end
            // before a unit the name may hold, never at "|" or "]".
            const qsizetype nameEnd = m_nameEnd.from(nameStart);
            qsizetype end = -1;
            std::optional<TextRange> id;
            if (closesAt(nameEnd)) {
                end = nameEnd + 2;
            } else if (nameEnd < n && m_text[nameEnd] == u'|') {
                const qsizetype idEnd = m_idEnd.from(nameEnd + 1);
                if (idEnd > nameEnd + 1 && closesAt(idEnd)) {
                    end = idEnd + 2;
                    id = TextRange{int(nameEnd + 1), int(idEnd - nameEnd - 1)};
                }
            }
            if (end < 0) {
                continue;
            }
            const bool embed = i > from && m_text[i - 1] == u'!';
            return StoredLink{embed ? i - 1 : i, end, {int(nameStart), int(nameEnd - nameStart)}, id};
        }
        return std::nullopt;
    }

private:
    bool closesAt(qsizetype i) const { return i + 1 < m_text.size() && m_text[i] == u']' && m_text[i + 1] == u']'; }

    QStringView m_text;
    NextStop m_nameEnd;
    NextStop m_idEnd;
};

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
    StoredLinkScanner scanner(stored);
    for (auto match = scanner.next(0); match; match = scanner.next(cursor)) {
        const TextRange whole{int(match->start), int(match->end - match->start)};
        result.text += stored.sliced(cursor, whole.location - cursor);
        const int displayLocation = int(result.text.size());
        const QStringView name = stored.sliced(match->name.location, match->name.length);
        const bool embed = stored[whole.location] == u'!';
        std::optional<QString> id;
        if (match->id) {
            id = stored.sliced(match->id->location, match->id->length).toString();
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
    // A name runs to the first "]" or line break; the search for it never
    // goes back, so the text is read once.
    NextStop nameEnd(text, u"]\r\n");
    qsizetype i = 0;
    while (i + 1 < n) {
        if (text[i] != u'[' || text[i + 1] != u'[') {
            ++i;
            continue;
        }
        const bool embed = i > 0 && text[i - 1] == u'!';
        const qsizetype start = embed ? i - 1 : i;
        const qsizetype j = nameEnd.from(i + 2);
        if (j + 1 >= n || text[j] != u']' || text[j + 1] != u']') {
            ++i;
            continue;
        }
        const qsizetype end = j + 2;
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

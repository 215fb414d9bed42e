/*
 * Takes the text after the first opening tag, up to the next closing tag or else the end, then
 * strips partial tags. Without an opening tag the whole answer goes through.
 */
#include "modes/TaggedResponse.h"

namespace velm {

namespace {
const QString kOpenTag = QStringLiteral("<vl_response_content>");
const QString kCloseTag = QStringLiteral("</vl_response_content>");
} // namespace

QString extractTaggedResponse(const QString& raw)
{
    QString text = raw;
    const qsizetype open = raw.indexOf(kOpenTag);
    if (open >= 0) {
        const qsizetype start = open + kOpenTag.size();
        // A closing tag before the opening one counts as no closing tag.
        const qsizetype close = raw.indexOf(kCloseTag, start);
        text = close >= 0 ? raw.mid(start, close - start) : raw.mid(start);
    }
    for (qsizetype n = kOpenTag.size() - 1; n >= 1; --n) {
        if (text.startsWith(QStringView(kOpenTag).left(n)))
            text.remove(0, n);
    }
    // An answer cut off inside its closing tag ends in a prefix of it: "Hi</vl_res" matches at n =
    // 8 and leaves "Hi".
    for (qsizetype n = kCloseTag.size() - 1; n >= 1; --n) {
        if (text.endsWith(QStringView(kCloseTag).left(n)))
            text.chop(n);
    }
    return text.trimmed();
}

} // namespace velm

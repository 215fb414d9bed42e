#include "velmomarkdown/LinkDetector.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace velmomarkdown::LinkDetector {

namespace {

const QRegularExpression& candidatePattern()
{
    // A candidate may not continue a word, an e-mail address, a dotted name
    // or a path; the three alternatives are scheme, "www." and bare host.
    static const QRegularExpression pattern(
        QStringLiteral(
            R"((?<![\w@.\-/:])(?:)"
            R"((?<scheme>(?:https?|ftp)://[^\s<>"`]+))"
            R"(|(?<www>www\.[\w\-]+(?:\.[\w\-]+)+(?::\d{1,5})?(?:[/?#][^\s<>"`]*)?))"
            R"(|(?<bare>(?:[a-z0-9](?:[a-z0-9\-]*[a-z0-9])?\.)+(?<tld>[a-z]{2,24})(?::\d{1,5})?(?:[/?#][^\s<>"`]*)?))"
            R"())"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Bare host names link only under these domains, so that "notes.txt",
// "e.g" or "v1.2" stay text.
bool isKnownTopLevelDomain(const QString& tld)
{
    static const QSet<QString> domains{
        u"com"_qs,  u"org"_qs,    u"net"_qs,  u"edu"_qs,  u"gov"_qs,  u"mil"_qs,   u"int"_qs, u"io"_qs,  u"dev"_qs,
        u"app"_qs,  u"ai"_qs,     u"co"_qs,   u"me"_qs,   u"info"_qs, u"biz"_qs,   u"tv"_qs,  u"us"_qs,  u"uk"_qs,
        u"de"_qs,   u"fr"_qs,     u"it"_qs,   u"es"_qs,   u"nl"_qs,   u"be"_qs,    u"ch"_qs,  u"at"_qs,  u"se"_qs,
        u"no"_qs,   u"dk"_qs,     u"fi"_qs,   u"pl"_qs,   u"cz"_qs,   u"eu"_qs,    u"ca"_qs,  u"au"_qs,  u"nz"_qs,
        u"jp"_qs,   u"cn"_qs,     u"in"_qs,   u"br"_qs,   u"ru"_qs,   u"ly"_qs,    u"gg"_qs,  u"xyz"_qs, u"tech"_qs,
        u"site"_qs, u"online"_qs, u"blog"_qs, u"news"_qs, u"page"_qs, u"cloud"_qs, u"so"_qs};
    return domains.contains(tld.toLower());
}

bool isTrailingPunctuation(QChar c)
{
    return QStringView(u".,;:!?'\"*_~").contains(c);
}

// Drops sentence punctuation and closing brackets the link did not open.
int trimmedLength(QStringView candidate)
{
    int length = int(candidate.size());
    while (length > 0) {
        const QChar last = candidate[length - 1];
        if (isTrailingPunctuation(last)) {
            --length;
            continue;
        }
        const auto closer = QStringView(u")]}").indexOf(last);
        if (closer >= 0) {
            const QChar opener = u"([{"[closer];
            const QStringView body = candidate.left(length);
            if (body.count(opener) < body.count(last)) {
                --length;
                continue;
            }
        }
        break;
    }
    return length;
}

} // namespace

std::vector<DetectedLink> links(QStringView text, TextRange range)
{
    std::vector<DetectedLink> found;
    const int start = std::clamp(range.location, 0, int(text.size()));
    const int end = std::clamp(range.end(), start, int(text.size()));
    const QStringView scope = text.mid(start, end - start);
    auto matches = candidatePattern().globalMatch(scope);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const int matchStart = int(match.capturedStart());
        const int matchEnd = int(match.capturedEnd());
        // Part of an e-mail address: "name.surname@host" or "host.tld@...".
        if (matchEnd < scope.size() && scope[matchEnd] == u'@') {
            continue;
        }
        if (match.hasCaptured(u"bare") && !isKnownTopLevelDomain(match.captured(u"tld"))) {
            continue;
        }
        const int length = trimmedLength(scope.mid(matchStart, matchEnd - matchStart));
        const QString written = scope.mid(matchStart, length).toString();
        if (match.hasCaptured(u"scheme")) {
            const auto separator = written.indexOf(u"://");
            if (length <= separator + 3) {
                continue;
            }
            found.push_back({{start + matchStart, length}, written});
        } else {
            if (!written.contains(u'.')) {
                continue;
            }
            found.push_back({{start + matchStart, length}, u"http://"_qs + written});
        }
    }
    return found;
}

} // namespace velmomarkdown::LinkDetector

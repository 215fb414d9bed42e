#include "velmomarkdown/LinkDetector.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace velmomarkdown::LinkDetector {

using namespace Qt::StringLiterals;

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
        u"com"_s,  u"org"_s,    u"net"_s,  u"edu"_s,  u"gov"_s,  u"mil"_s,   u"int"_s, u"io"_s,  u"dev"_s,
        u"app"_s,  u"ai"_s,     u"co"_s,   u"me"_s,   u"info"_s, u"biz"_s,   u"tv"_s,  u"us"_s,  u"uk"_s,
        u"de"_s,   u"fr"_s,     u"it"_s,   u"es"_s,   u"nl"_s,   u"be"_s,    u"ch"_s,  u"at"_s,  u"se"_s,
        u"no"_s,   u"dk"_s,     u"fi"_s,   u"pl"_s,   u"cz"_s,   u"eu"_s,    u"ca"_s,  u"au"_s,  u"nz"_s,
        u"jp"_s,   u"cn"_s,     u"in"_s,   u"br"_s,   u"ru"_s,   u"ly"_s,    u"gg"_s,  u"xyz"_s, u"tech"_s,
        u"site"_s, u"online"_s, u"blog"_s, u"news"_s, u"page"_s, u"cloud"_s, u"so"_s};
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
    // The view overload of globalMatch is deprecated since Qt 6.5 for its
    // own name; both leave the text where it is.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    auto matches = candidatePattern().globalMatchView(scope);
#else
    auto matches = candidatePattern().globalMatch(scope);
#endif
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
            found.push_back({{start + matchStart, length}, u"http://"_s + written});
        }
    }
    return found;
}

} // namespace velmomarkdown::LinkDetector

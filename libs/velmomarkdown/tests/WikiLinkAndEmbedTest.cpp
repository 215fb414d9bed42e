/*
 * Checks that wiki links and image embeds survive the trip between stored text, which carries ids
 * and widths, and the shorter text shown to the user. displayText gives the shown text with a map
 * from each link's displayed range to its id, and storageText needs both, or an attribute lookup,
 * to write the ids back. The scanners behind these calls are compared with slower reference
 * searches on random input. The remaining tests cover parsing and writing embeds, the image cache
 * with a provider that counts its calls, and caret and replacement values. The tests share one
 * UUID and otherwise build their own data.
 */
#include "velmomarkdown/EmbeddedImageCache.h"
#include "velmomarkdown/ImageEmbedReference.h"
#include "velmomarkdown/InlineSelection.h"
#include "velmomarkdown/WikiLinkService.h"

#include "CompiledPattern.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace velmomarkdown;
using namespace velmomarkdown::WikiLinkService;

namespace {

// Upper case matters here: StorageTextAndRequest builds its node from the lower-case spelling and
// expects exactly this one back in both the stored text and the image request.
const QString kUuid = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

// Each row is displayed twice. The run with titles checks what the user sees, and the run without
// them checks the round trip, because a title from the lookup would replace the stored name on the
// way back.
TEST(WikiLinkService, DisplayAndBackTable)
{
    struct Case {
        QString stored;
        QString display;
        int links;
    };
    // The rows also fix the edge cases. An empty id, as in "[[a|]]", is no link and stays as it
    // is, while "[[]]" counts as one. A line break inside the brackets or a missing "]]" leaves
    // the text alone, and everything after the first "|" disappears from view.
    const Case cases[] = {
        {QStringLiteral("See [[Roadmap|p17]] now"), QStringLiteral("See [[Plan]] now"), 1},
        {QStringLiteral("![[photo.png|") + kUuid + QStringLiteral("|320]]"), QStringLiteral("![[photo.png]]"), 1},
        {QStringLiteral("[[a|]]"), QStringLiteral("[[a|]]"), 0},
        {QStringLiteral("[[]]"), QStringLiteral("[[]]"), 1},
        {QStringLiteral("![[n|not-a-uuid|abc]]"), QStringLiteral("![[n]]"), 1},
        {QStringLiteral("[[x|a|b]] and [[y]] [[bad\n]]"), QStringLiteral("[[x]] and [[y]] [[bad\n]]"), 2},
        {QStringLiteral("[[p|q"), QStringLiteral("[[p|q"), 0},
        {QStringLiteral("x![[n]]\r\n[[t|\xD800]]"), QStringLiteral("x![[n]]\r\n[[t]]"), 2},
        {QStringLiteral("[[t|bad-title]]"), QStringLiteral("[[t]]"), 1},
    };
    // Records the ids the lookup is asked for, so that the checks after the loop can tell a bare
    // UUID from a UUID with its width attached.
    QStringList asked;
    const TitleLookup titles = [&asked](const QString& id) -> std::optional<QString> {
        asked << id;
        if (id == u"p17") {
            return QStringLiteral("Plan");
        }
        // A title with a bracket would break the link syntax if it were shown, so this one has to
        // be refused and the stored name "t" kept.
        if (id == u"bad-title") {
            return QStringLiteral("Has ] bracket");
        }
        return std::nullopt;
    };
    for (const Case& c : cases) {
        const Conversion shown = displayText(c.stored, titles);
        EXPECT_EQ(shown.text, c.display) << c.stored.toStdString();
        EXPECT_EQ(shown.links.size(), c.links) << c.stored.toStdString();
        // Back with the map alone restores the stored text exactly.
        const Conversion untitled = displayText(c.stored);
        EXPECT_EQ(storageText(untitled.text, untitled.links).text, c.stored) << c.stored.toStdString();
    }
    EXPECT_TRUE(asked.contains(kUuid)) << "an embed's title is asked for its UUID alone";
    EXPECT_FALSE(asked.contains(QStringLiteral("|320")));

    const Conversion roadmap = displayText(u"See [[Roadmap|p17]] now", titles);
    // The key is the range in the displayed text and storageRange the one in the stored text. Both
    // start at 4, but "[[Plan]]" is 8 units long and "[[Roadmap|p17]]" is 15.
    ASSERT_TRUE(roadmap.links.contains({4, 8}));
    EXPECT_EQ(roadmap.links.value({4, 8}), (LinkMetadata{QStringLiteral("p17"), {4, 15}}));
    // Back from a shown title the link keeps its id and takes the title as its name.
    EXPECT_EQ(storageText(roadmap.text, roadmap.links).text, QStringLiteral("See [[Plan|p17]] now"));
    const Conversion embed = displayText(QStringLiteral("![[photo.png|") + kUuid + QStringLiteral("|320]]"));
    // The map's id keeps the width behind the UUID. Without it the way back to storage would lose
    // the "|320".
    EXPECT_EQ(embed.links.cbegin()->id, kUuid + QStringLiteral("|320"));
}

TEST(WikiLinkService, StorageIdsFromAttributesAndMap)
{
    // After an edit before the link its key moved; the attribute carries the id.
    const Conversion shown = displayText(u"[[Roadmap|p17]] end");
    const QString edited = QStringLiteral("new ") + shown.text;
    // The lookup is asked at the first character of the name, not at the brackets. With "new " in
    // front, "[[" moves from 0 to 4 and the name starts at 6.
    const NodeLinkIdAt attribute = [](int position) -> std::optional<QString> {
        return position == 6 ? std::optional<QString>(QStringLiteral("p17")) : std::nullopt;
    };
    EXPECT_EQ(storageText(edited, shown.links, attribute).text, QStringLiteral("new [[Roadmap|p17]] end"));
    // The map still holds the old range {0, 11} while the link now sits at {4, 11}, so without the
    // attribute no id is found and the link is written bare.
    EXPECT_EQ(storageText(edited, shown.links).text, QStringLiteral("new [[Roadmap]] end"));
    // An id found empty is kept in the map but not written.
    const NodeLinkIdAt empty = [](int) { return std::optional<QString>(QString()); };
    const Conversion back = storageText(u"[[a]]", {}, empty);
    EXPECT_EQ(back.text, QStringLiteral("[[a]]"));
    EXPECT_EQ(back.links.value({0, 5}).id, QString());
    // An empty name never consults the attributes.
    int asked = 0;
    const NodeLinkIdAt counting = [&asked](int) {
        ++asked;
        return std::optional<QString>();
    };
    storageText(u"[[]]", {}, counting);
    EXPECT_EQ(asked, 0);
    // No "[[" at all: unchanged and an empty map, whatever the old map held.
    const Conversion plain = storageText(u"plain", shown.links);
    EXPECT_EQ(plain.text, QStringLiteral("plain"));
    EXPECT_TRUE(plain.links.isEmpty());
}

TEST(WikiLinkService, SpansAndHelpers)
{
    // An embed's span takes in its "!": "![[n]]" starts at 1 and is 6 units long.
    EXPECT_EQ(linkSpans(u"x![[n]]"), (std::vector<LinkSpan>{{1, 6, true}}));
    // A single "]" or a line break ends an attempt without a link, and the scan still finds the
    // later "[[d]]" at 18.
    EXPECT_EQ(linkSpans(u"[[a]] [[b] [[c\n]] [[d]]"), (std::vector<LinkSpan>{{0, 5, false}, {18, 5, false}}));
    EXPECT_TRUE(linkSpans(u"[[]").empty());
    EXPECT_EQ(linkID(QStringLiteral("link"), QStringLiteral("id1")), QStringLiteral("id1"));
    // Only a string counts as an id in the second argument. The number 3 is passed over and the
    // first argument is used instead.
    EXPECT_EQ(linkID(QStringLiteral("link"), QVariant(3)), QStringLiteral("link"));
    EXPECT_EQ(linkID(QVariant(), QVariant()), std::nullopt);
    EXPECT_EQ(displayFragment(u"[[Name|n1]]"), (std::pair<QString, std::optional<QString>>{QStringLiteral("[[Name]]"),
                                                                                          QStringLiteral("n1")}));
    EXPECT_EQ(displayFragment(u"text").second, std::nullopt);
    // The caret lands behind the displayed form, not the stored one: 3 plus the 8 units of
    // "[[Name]]" is 11, where the stored text would have given 14.
    EXPECT_EQ(selectionAfterInsert(3, u"[[Name|n1]]"), (TextRange{11, 0}));
}

/// The display links as found by reading on from every "[[" afresh: what the
/// one-pass scan must give.
std::vector<LinkSpan> spansFromEachOpening(const QString& text)
{
    std::vector<LinkSpan> spans;
    for (qsizetype i = 0; i + 1 < text.size();) {
        if (text[i] != u'[' || text[i + 1] != u'[') {
            ++i;
            continue;
        }
        // The name runs up to the first "]" or line break, so it may itself contain "[". In
        // "[[[a]]" the opening at 0 wins and the name is "[a".
        qsizetype close = i + 2;
        while (close < text.size() && text[close] != u']' && text[close] != u'\n' && text[close] != u'\r')
            ++close;
        // The length test comes first, so neither index is read past the end. After a failure the
        // search moves on by one unit only, since the next "[" may begin a valid opening.
        if (close + 1 >= text.size() || text[close] != u']' || text[close + 1] != u']') {
            ++i;
            continue;
        }
        const bool embed = i > 0 && text[i - 1] == u'!';
        // For an embed the start moves back by one and the length grows by one. In "x![[n]]" the
        // opening is at 2 and the "]]" at 5, which gives start 1 and length 7 - 1 = 6.
        spans.push_back({int(embed ? i - 1 : i), int(close + 2 - (embed ? i - 1 : i)), embed});
        // Continuing behind the "]]" keeps the spans from overlapping.
        i = close + 2;
    }
    return spans;
}

// The conversions scan by hand, in time linear in the text; they must find
// what the stored and display patterns find, link by link.
TEST(WikiLinkService, ScannersAgreeWithThePatterns)
{
    const CompiledPattern stored(kStoragePattern);
    // Both brackets appear twice, so each is drawn with a chance of 2 in 8. That makes openings
    // and closings frequent enough in texts of at most 23 units.
    const QString alphabet = QStringLiteral("[[]]|!a\n");
    // A fixed seed gives the same texts on every run, so a failing text can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 4000; ++round) {
        QString text;
        const int length = int(random() % 24);
        for (int i = 0; i < length; ++i)
            text += alphabet[int(random() % alphabet.size())];
        std::vector<TextRange> expected;
        // Each search resumes at the end of the last match, so the expected ranges come out in
        // text order and do not overlap.
        for (auto m = stored.firstMatch(text); m; m = stored.firstMatch(text, m->range().end()))
            expected.push_back(m->range());
        std::vector<TextRange> found;
        for (const LinkMetadata& link : displayText(text).links)
            found.push_back(link.storageRange);
        // Sorting by location makes the comparison independent of the order in which the map hands
        // out its links.
        std::sort(found.begin(), found.end(),
                  [](const TextRange& a, const TextRange& b) { return a.location < b.location; });
        EXPECT_EQ(found, expected) << text.toStdString();

        EXPECT_EQ(linkSpans(text), spansFromEachOpening(text)) << text.toStdString();
    }
}

TEST(WikiLinkService, BracketFloodsKeepTheirText)
{
    // Thousands of "[" before short links: once a pass over the text each.
    const QString flood = QString(100'000, u'[') + QStringLiteral("](y)").repeated(6'000) + QStringLiteral("[[a|b]]");
    const Conversion shown = displayText(flood);
    EXPECT_EQ(shown.text, QString(100'000, u'[') + QStringLiteral("](y)").repeated(6'000) + QStringLiteral("[[a]]"));
    // The leading brackets open nothing, because the first "]" after them stands alone. Only the
    // link at the very end counts.
    ASSERT_EQ(shown.links.size(), 1);
    EXPECT_EQ(storageText(shown.text, shown.links).text, flood);
    EXPECT_EQ(linkSpans(shown.text).size(), 1u);
}

TEST(ImageEmbedReference, ParseTable)
{
    // When parses is false, the remaining fields are not looked at.
    struct Case {
        QString inner;
        bool parses;
        QString name;
        bool hasNode;
        std::optional<double> width;
    };
    // The first usable width wins: "320|400" gives 320, but "0|400" gives 400 because zero is no
    // width. A number must fill its whole part, so "12.5px" and "1,5" give none, while "1e400"
    // overflows to infinity and is kept. A UUID in braces is not taken as a node, although QUuid
    // itself can read that form.
    const Case cases[] = {
        {QStringLiteral("pic.png |  ") + kUuid + QStringLiteral("  "), true, QStringLiteral("pic.png"), true, {}},
        {QStringLiteral("|pic"), false, {}, false, {}},
        {QStringLiteral("  "), false, {}, false, {}},
        {QStringLiteral("pic||320"), true, QStringLiteral("pic"), false, 320.0},
        {QStringLiteral("pic|320|400"), true, QStringLiteral("pic"), false, 320.0},
        {QStringLiteral("pic|0|400"), true, QStringLiteral("pic"), false, 400.0},
        {QStringLiteral("pic|-5"), true, QStringLiteral("pic"), false, {}},
        {QStringLiteral("pic|nan"), true, QStringLiteral("pic"), false, {}},
        {QStringLiteral("pic|1e400"), true, QStringLiteral("pic"), false, std::numeric_limits<double>::infinity()},
        {QStringLiteral("pic|1,5"), true, QStringLiteral("pic"), false, {}},
        {QStringLiteral("pic|12.5px"), true, QStringLiteral("pic"), false, {}},
        {QStringLiteral("pic|") + kUuid + u'|' + kUuid.toLower() + QStringLiteral("|7.25"), true,
         QStringLiteral("pic"), true, 7.25},
        {QStringLiteral("n|not-a-uuid|abc"), true, QStringLiteral("n"), false, {}},
        {QStringLiteral("n|{") + kUuid + u'}', true, QStringLiteral("n"), false, {}},
    };
    for (const Case& c : cases) {
        const auto reference = ImageEmbedReference::parse(c.inner);
        ASSERT_EQ(reference.has_value(), c.parses) << c.inner.toStdString();
        if (!reference) {
            continue;
        }
        EXPECT_EQ(reference->name, c.name) << c.inner.toStdString();
        EXPECT_EQ(reference->nodeID.has_value(), c.hasNode) << c.inner.toStdString();
        EXPECT_EQ(reference->requestedWidth, c.width) << c.inner.toStdString();
    }
    EXPECT_EQ(ImageEmbedReference::parseToken(u"![[a|3]]")->requestedWidth, 3.0);
    EXPECT_EQ(ImageEmbedReference::parseToken(u"[[a|3]]"), std::nullopt);
    EXPECT_EQ(ImageEmbedReference::parseToken(u"![[]]"), std::nullopt);
}

TEST(ImageEmbedReference, WidthsReadInTheCLocaleWhateverTheProcessLocale)
{
    // The result is copied into a string because a later setlocale call may overwrite the buffer
    // it points to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The French locale is tried only when the German one is not installed. Both write a decimal
    // comma, which is what could upset the parsing.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    EXPECT_EQ(ImageEmbedReference::parse(u"p|1.5")->requestedWidth, 1.5);
    EXPECT_EQ(ImageEmbedReference::parse(u"p|1,5")->requestedWidth, std::nullopt);
    EXPECT_EQ(ImageEmbedReference::parse(u"p|1.5")->storageText(), QStringLiteral("![[p|1.5]]"));
    // The locale belongs to the whole process, so it has to be put back before other tests run.
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (!switched) {
        std::printf("no comma locale installed; checked in the C locale only\n");
    }
}

TEST(ImageEmbedReference, StorageTextAndRequest)
{
    const QUuid node = QUuid::fromString(kUuid.toLower());
    // Widths are written in their shortest form: 9e18 as plain digits, 1e300 with an exponent. A
    // negative width is left out, as if none had been given.
    const std::pair<ImageEmbedReference, QString> cases[] = {
        {{QStringLiteral("p"), node, 320.0}, QStringLiteral("![[p|") + kUuid + QStringLiteral("|320]]")},
        {{QStringLiteral("p"), {}, 0.1}, QStringLiteral("![[p|0.1]]")},
        {{QStringLiteral("p"), {}, 1e300}, QStringLiteral("![[p|1e+300]]")},
        {{QStringLiteral("p"), {}, 9e18}, QStringLiteral("![[p|9000000000000000000]]")},
        {{QStringLiteral("p"), {}, -3.0}, QStringLiteral("![[p]]")},
        {{QStringLiteral("p"), {}, {}}, QStringLiteral("![[p]]")},
    };
    for (const auto& [reference, stored] : cases) {
        EXPECT_EQ(reference.storageText(), stored);
        // An empty optional compares less than any number, so this skips references without a
        // width as well as the negative one, whose width is not written and cannot come back.
        if (reference.requestedWidth > 0.0) {
            EXPECT_EQ(ImageEmbedReference::parseToken(stored), reference) << stored.toStdString();
        }
    }
    const EmbeddedImageRequest request = ImageEmbedReference{QStringLiteral("p"), node, 320.0}.request();
    EXPECT_EQ(request, (EmbeddedImageRequest{QStringLiteral("p"), kUuid, 320.0}));
    // No width and a width of zero are different requests.
    EXPECT_NE((EmbeddedImageRequest{QStringLiteral("p"), {}, {}}), (EmbeddedImageRequest{QStringLiteral("p"), {}, 0.0}));

    // "![[|y]]" has no name and does not parse, so the callback is not called for it and its text
    // stays in place.
    const QString replaced = ImageEmbedReference::replacingEmbeds(
        u"a ![[x|2]] b ![[|y]] c ![[z]]", [](const ImageEmbedReference& r) { return u'<' + r.name + u'>'; });
    EXPECT_EQ(replaced, QStringLiteral("a <x> b ![[|y]] c <z>"));
}

// An image provider that counts its calls.
class CountingImageProvider final : public EmbeddedImageProvider {
public:
    std::optional<QImage> image(const EmbeddedImageRequest& request) const override
    {
        ++calls;
        if (request.name == u"missing") {
            return std::nullopt;
        }
        // The image is as wide as the request asked for, so a test can tell from the width which
        // request produced a cached image.
        return QImage(int(request.requestedWidth.value_or(4)), 2, QImage::Format_ARGB32);
    }
    Fingerprint fingerprint() const override { return generation; }

    // Mutable because image() is const in the interface but still has to count.
    mutable int calls = 0;
    // Raising this number is how a test tells the cache that the provider's images have changed.
    int generation = 1;
};

TEST(EmbeddedImageCache, CachesByNodeOrNameUntilTheFingerprintChanges)
{
    CountingImageProvider provider;
    EmbeddedImageCache cache;
    const ImageEmbedReference narrow{QStringLiteral("pic"), {}, 10.0};
    const ImageEmbedReference wide{QStringLiteral("pic"), {}, 30.0};
    EXPECT_EQ(cache.image(narrow, provider)->width(), 10);
    EXPECT_EQ(cache.image(wide, provider)->width(), 10) << "the width is not part of the key";
    EXPECT_EQ(provider.calls, 1);
    // The same name with a node id has its own cache entry, so the provider is asked a second time
    // and the width is 30.
    const ImageEmbedReference pinned{QStringLiteral("pic"), QUuid::fromString(kUuid), 30.0};
    EXPECT_EQ(cache.image(pinned, provider)->width(), 30);
    EXPECT_EQ(provider.calls, 2);
    cache.image({QStringLiteral("missing"), {}, {}}, provider);
    cache.image({QStringLiteral("missing"), {}, {}}, provider);
    EXPECT_EQ(provider.calls, 4) << "a missing image is asked for again";
    provider.generation = 2;
    // The picture was cached under the old fingerprint, so it must be fetched again, as the fifth
    // call.
    cache.image(narrow, provider);
    EXPECT_EQ(provider.calls, 5);

    const NoOpEmbeddedImageProvider none;
    EmbeddedImageCache empty;
    EXPECT_EQ(empty.image(narrow, none), std::nullopt);
    EXPECT_TRUE(sameFingerprint(none.fingerprint(), none.fingerprint()));
}

TEST(InlineSelection, ValueTypes)
{
    // The link covers 10 to 18. Its caret range runs from 12, behind "[[", to 16, in front of
    // "]]", with both ends included.
    const TextRange link{10, 8};
    EXPECT_FALSE(InlineSelection::caretIsInside(InlineSelectionKind::wikiLink, link, 11));
    EXPECT_TRUE(InlineSelection::caretIsInside(InlineSelectionKind::wikiLink, link, 12));
    EXPECT_TRUE(InlineSelection::caretIsInside(InlineSelectionKind::wikiLink, link, 16));
    EXPECT_FALSE(InlineSelection::caretIsInside(InlineSelectionKind::wikiLink, link, 17));
    // The same position is not inside an embed, whose opening "![[" is one unit longer.
    EXPECT_FALSE(InlineSelection::caretIsInside(InlineSelectionKind::imageEmbed, link, 12));
    EXPECT_EQ(InlineSelection::embedPlaceholder(QStringLiteral("Pic"), QStringLiteral("id7")), QStringLiteral("![[Pic|id7]]"));
    EXPECT_EQ(InlineSelection::embedPlaceholder(QStringLiteral("Pic"), QString()), QStringLiteral("![[Pic]]"));
    InlineReplacementRequest request{QUuid::createUuid(), QStringLiteral("doc"), {link, {}, QStringLiteral("[[a]]")},
                                     QStringLiteral("[[a|n]]"), true};
    EXPECT_EQ(request.undoActionName(), QStringLiteral("Insert Image Embed"));
    // The copy shares the random id, so the later inequality can come only from the changed mode.
    InlineReplacementRequest copy = request;
    copy.isImageEmbedMode = false;
    EXPECT_EQ(copy.undoActionName(), QStringLiteral("Insert Link"));
    EXPECT_NE(copy, request);
}

} // namespace

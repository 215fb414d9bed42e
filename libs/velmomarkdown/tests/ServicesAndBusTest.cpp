/*
 * Checks the services an editor configuration carries and the bus through which commands reach the
 * editor. The default services must answer with nothing, and the fakes take their place to show
 * that calls made through a copied configuration reach the plugged objects. The bus test registers
 * a handler under a set of names, posts to those names and counts what arrives, so it relies on
 * post delivering before it returns.
 */
#include "velmomarkdown/MarkdownEditorConfiguration.h"

#include <gtest/gtest.h>

using namespace velmomarkdown;

namespace {

// Fakes that drive the live call paths the defaults never reach.
class FakeWikiLinkResolver final : public WikiLinkResolver {
public:
    // Knows a single target: "known" resolves to the id "n1", for which title has an answer, and
    // other targets give nullopt.
    std::optional<WikiLinkResolution> resolve(const QString& target, TextRange) const override
    {
        if (target == u"known") {
            return WikiLinkResolution{QStringLiteral("n1"), true};
        }
        return std::nullopt;
    }
    std::optional<QString> title(const QString& id) const override
    {
        return id == u"n1" ? std::optional<QString>(QStringLiteral("Known note")) : std::nullopt;
    }
    Fingerprint fingerprint() const override { return generation; }
    // Public so that a test can change the fingerprint of a resolver that is already plugged in,
    // as if its notes had changed.
    int generation = 1;
};

class FakeLatexRenderer final : public LatexRenderer {
public:
    // Notes the light-mode LaTeX colour before looking at the formula, so even an empty formula,
    // which yields no result, updates lastColor.
    std::optional<LatexRenderResult> render(const QString& latex, double fontSize,
                                            const MarkdownEditorTheme& theme) const override
    {
        lastColor = theme.resolve(theme.latexLightModeText, Appearance::light);
        if (latex.isEmpty()) {
            return std::nullopt;
        }
        // The height repeats the font size, which lets a test see that the size got through:
        // rendering at 12 gives 10 by 12.
        return LatexRenderResult{QImage(10, 5, QImage::Format_ARGB32), QSizeF(10, fontSize), -2};
    }
    // Mutable because render is const in the interface, yet the test needs to read back the colour
    // it was given.
    mutable QColor lastColor;
};

TEST(EditorServices, DefaultsAnswerNothing)
{
    const MarkdownEditorServices& services = MarkdownEditorServices::defaultServices();
    EXPECT_EQ(services.wikiLinks->resolve(QStringLiteral("a"), {0, 1}), std::nullopt);
    EXPECT_EQ(services.wikiLinks->title(QStringLiteral("a")), std::nullopt);
    EXPECT_TRUE(sameFingerprint(services.wikiLinks->fingerprint(), services.wikiLinks->fingerprint()));
    EXPECT_TRUE(sameFingerprint(services.images->fingerprint(), Fingerprint(0)));
    // The number 0 and the text "0" must differ, so that fingerprints of different types don't
    // match by their printed value.
    EXPECT_FALSE(sameFingerprint(Fingerprint(0), Fingerprint(QStringLiteral("0"))));
    EXPECT_EQ(services.images->image({QStringLiteral("p"), {}, {}}), std::nullopt);
    EXPECT_EQ(services.syntaxHighlighter->backgroundColor().alpha(), 0);
    EXPECT_EQ(services.syntaxHighlighter->highlight(QStringLiteral("int x;"), QStringLiteral("c")), std::nullopt);
    EXPECT_EQ(services.syntaxHighlighter->appearanceChangeNotification(), std::nullopt);
    EXPECT_EQ(services.latex->render(QStringLiteral("x^2"), 14, MarkdownEditorTheme::defaultTheme()).has_value(), false);
    EXPECT_EQ(services.bus, MarkdownEditorBus{});
    // Compares the pointers: the default configuration holds the same resolver object as the
    // default services, not one of its own.
    EXPECT_EQ(MarkdownEditorConfiguration::defaultConfiguration().services.wikiLinks, services.wikiLinks);
}

TEST(EditorServices, PluggedServicesTravelWithCopies)
{
    MarkdownEditorConfiguration configuration = MarkdownEditorConfiguration::defaultConfiguration();
    auto resolver = std::make_shared<FakeWikiLinkResolver>();
    auto latex = std::make_shared<FakeLatexRenderer>();
    configuration.services.wikiLinks = resolver;
    configuration.services.latex = latex;
    const MarkdownEditorConfiguration copy = configuration;
    EXPECT_EQ(copy.services.wikiLinks->resolve(QStringLiteral("known"), {0, 5}),
              (WikiLinkResolution{QStringLiteral("n1"), true}));
    EXPECT_EQ(copy.services.wikiLinks->title(QStringLiteral("n1")), QStringLiteral("Known note"));
    const Fingerprint before = copy.services.wikiLinks->fingerprint();
    // Changed after the copy was made. The copy sees it because copying a configuration shares the
    // service objects instead of cloning them.
    resolver->generation = 2;
    EXPECT_FALSE(sameFingerprint(before, copy.services.wikiLinks->fingerprint()));

    // A formula in a quote gets the muted colour in place of both LaTeX colours.
    MarkdownEditorTheme quoted = copy.theme;
    quoted.latexLightModeText = quoted.mutedText;
    quoted.latexDarkModeText = quoted.mutedText;
    const auto result = copy.services.latex->render(QStringLiteral("x"), 12, quoted);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->size, QSizeF(10, 12));
    EXPECT_EQ(latex->lastColor, quoted.resolve(quoted.mutedText, Appearance::light));
    // Plugging a renderer into one configuration must leave the defaults as they were.
    EXPECT_EQ(MarkdownEditorConfiguration::defaultConfiguration().services.latex,
              MarkdownEditorServices::defaultServices().latex);
}

TEST(MarkdownEditorBus, ObserversFollowTheNames)
{
    LocalCommandBus bus;
    // Declared before the observers, as the bus is, so both outlive them; the handler keeps a
    // reference to this list.
    std::vector<std::pair<BusRequest, QVariantMap>> received;
    const auto handler = [&received](BusRequest request, const QVariantMap& info) { received.emplace_back(request, info); };
    {
        BusObservers none(bus);
        none.registerObservers(MarkdownEditorBus{}, handler);
        EXPECT_EQ(none.size(), 0u);
    }
    MarkdownEditorBus names;
    names.applyBoldRequest = QStringLiteral("MeetingNotes.s1.bold");
    names.applyHeadingRequest = QStringLiteral("MeetingNotes.s1.heading");
    names.findQuery = QStringLiteral("MeetingNotes.s1.find");
    names.findResults = QStringLiteral("MeetingNotes.s1.results");
    BusObservers observers(bus);
    observers.registerObservers(names, handler);
    EXPECT_EQ(observers.size(), 3u) << "announcements are never observed";

    // The heading request reaches the handler with its level, while the post under the results
    // name adds nothing, so one entry is expected.
    bus.post(QStringLiteral("MeetingNotes.s1.heading"), {{BusKeys::level, 2}});
    bus.post(QStringLiteral("MeetingNotes.s1.results"), {{BusKeys::count, 0}});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, BusRequest::heading);
    EXPECT_EQ(received[0].second.value(BusKeys::level), 2);

    // A renamed request replaces the old observation.
    names.applyBoldRequest = QStringLiteral("MeetingNotes.s1.bold2");
    // Registering again on the same object must drop the earlier names first. The old bold name
    // then leaves the count at 1 and the new one raises it to 2.
    observers.registerObservers(names, handler);
    bus.post(QStringLiteral("MeetingNotes.s1.bold"), {});
    EXPECT_EQ(received.size(), 1u);
    bus.post(QStringLiteral("MeetingNotes.s1.bold2"), {});
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].first, BusRequest::bold);

    observers.clear();
    bus.post(QStringLiteral("MeetingNotes.s1.bold2"), {});
    EXPECT_EQ(received.size(), 2u);
}

} // namespace

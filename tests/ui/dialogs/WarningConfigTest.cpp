/*
 * Checks the plain data behind a warning card, with no window involved: how a message's estimated
 * line count turns into a card width, how the factory functions assemble texts, roles and icons,
 * and what equality takes in. Width cases measure with the pinned font from the test support, so
 * line counts do not hang on the desktop's font. Factories look up their texts while they build
 * the config, so the translation cases install a translator around that one call and read the
 * finished config afterwards.
 */
#include "ui/dialogs/WarningConfig.h"
#include "DialogTestSupport.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Callers vary the message alone, so a difference in line count or width between two results comes
// from the message.
WarningConfig withMessage(const QString& message)
{
    return WarningConfig::make(QStringLiteral("Title"), message, IconSpec::none(), QStringLiteral("OK"),
                               PrimaryButtonRole::normal, nullptr, ButtonLayout::vertical, ContentAlignment::center);
}

/// A translation that rewords the re-enable sentence, dropping the command.
class RewordingTranslator : public QTranslator {
public:
    // A null string means "no translation here", and Qt then falls back to the source text. Other
    // lookups made while this translator is installed therefore keep their English wording.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // Matches the start of the source, not the whole sentence. The result says "/on" where the
        // real command is "/velmorandine on", so the command cannot be found in it.
        if (QLatin1String(context) == QLatin1String("WarningConfig") &&
            QString::fromUtf8(source).startsWith(QStringLiteral("Velmorandine won't respond")))
            return QStringLiteral("Velmorandine schweigt. Schreibe %1 zum Einschalten.").arg(QStringLiteral("/on"));
        return {};
    }
    // The base class counts as empty until translation data is loaded, and none is loaded here.
    // installTranslator() asks for this.
    bool isEmpty() const override { return false; }
};

} // namespace

TEST(WarningConfig, WidthFollowsTheEstimatedLinesOfThePinnedFont)
{
    const QFont font = test::pinnedFont();
    struct Case {
        QString message;
        int lines;
        qreal width;
    };
    // The step lies between three and four lines: 3 still gives 260, 4 gives 300. An empty message
    // counts as 0 lines, not 1.
    const Case cases[] = {
        {QString(), 0, 260},
        {QStringLiteral("one\ntwo\nthree"), 3, 260},
        {QStringLiteral("one\ntwo\nthree\nfour"), 4, 300},
        {QStringLiteral("one\ntwo\nthree\nfour\nfive"), 5, 300},
    };
    for (const Case& c : cases) {
        const WarningConfig config = withMessage(c.message);
        EXPECT_EQ(config.estimatedLineCount(font), c.lines) << c.message.toStdString();
        EXPECT_EQ(config.effectiveWidth(font), c.width) << c.message.toStdString();
    }
    // A paragraph that wraps at 220 points counts its wrapped lines.
    const WarningConfig wrapped = withMessage(QStringLiteral(
        "This sentence is long enough that it wraps over several lines of the card at two hundred and twenty points "
        "wide, which makes the card take its wider size."));
    // A lower bound, because the exact number of wrapped lines depends on font metrics. Four is
    // the first count that yields 300.
    EXPECT_GE(wrapped.estimatedLineCount(font), 4);
    EXPECT_EQ(wrapped.effectiveWidth(font), 300);
}

TEST(WarningConfig, HeightsRoundToLinesWithHalvesUp)
{
    // The line height that follows is 16: 40 / 16 = 2.5 gives 3, while 39.9 / 16 is just under 2.5
    // and gives 2. Rounding halves to even would also turn 3.5 into 4, so 40 is the input that
    // tells the two rules apart.
    EXPECT_EQ(WarningConfig::lineCountForHeight(40), 3); // 2.5 lines
    EXPECT_EQ(WarningConfig::lineCountForHeight(39.9), 2);
    EXPECT_EQ(WarningConfig::lineCountForHeight(56), 4); // 3.5 lines
    EXPECT_EQ(WarningConfig::lineCountForHeight(0), 0);
}

TEST(WarningConfig, ExplicitWidthAndEmptyPartsWinOverTheMessage)
{
    const QFont font = test::pinnedFont();
    // Six lines would give 300 by themselves, so 400 can only come from the explicit width.
    WarningConfig config = withMessage(QStringLiteral("a\nb\nc\nd\ne\nf"));
    config.width = 400;
    EXPECT_EQ(config.effectiveWidth(font), 400);
    // Present but empty parts are what is measured: nothing, so narrow.
    WarningConfig parts = withMessage(QStringLiteral("a\nb\nc\nd\ne\nf"));
    parts.messageParts = QList<MessagePart>{};
    EXPECT_EQ(parts.estimatedLineCount(font), 0);
    EXPECT_EQ(parts.effectiveWidth(font), 260);
}

TEST(WarningConfig, DisableAgentHighlightsTheCommandOnlyForAgentsThatHaveOne)
{
    // U+00A0 allows no line break. It joins the words of the command and ties the command to the
    // "run" before it, so wrapping cannot split them.
    const QString nbsp(QChar(0x00A0));
    const WarningConfig claude = WarningConfig::disableAgentForSession(QStringLiteral("claude-code"));
    ASSERT_TRUE(claude.messageParts);
    ASSERT_EQ(claude.messageParts->size(), 3);
    EXPECT_EQ(claude.messageParts->at(0).text,
              QStringLiteral("Velmorandine won't respond for the rest of this session.\n\nTo re-enable, run") + nbsp);
    EXPECT_EQ(claude.messageParts->at(1).text, QStringLiteral("/velmorandine") + nbsp + QStringLiteral("on"));
    EXPECT_EQ(claude.messageParts->at(1).style, MessagePart::Style::command);
    EXPECT_EQ(claude.messageParts->at(2).text, QStringLiteral(" in the terminal."));
    // The text lives in the parts alone; the plain message stays empty.
    EXPECT_TRUE(claude.message.isEmpty());
    EXPECT_EQ(claude.primaryButtonRole, PrimaryButtonRole::destructive);
    EXPECT_TRUE(claude.secondaryIsCancel);

    const WarningConfig opencode = WarningConfig::disableAgentForSession(QStringLiteral("opencode"));
    ASSERT_EQ(opencode.messageParts->size(), 3);
    EXPECT_EQ(opencode.messageParts->at(1).text, QStringLiteral("enable") + nbsp + QStringLiteral("velmorandine"));

    // The agent name is matched case-sensitively: "Claude-Code" gets the general sentence, just as
    // an unknown or empty name does.
    for (const char* other : {"codex", "Claude-Code", "CLAUDE-CODE", ""}) {
        const WarningConfig config = WarningConfig::disableAgentForSession(QString::fromLatin1(other));
        ASSERT_EQ(config.messageParts->size(), 1) << other;
        EXPECT_EQ(config.messageParts->at(0).style, MessagePart::Style::normal);
        EXPECT_FALSE(config.messageParts->at(0).text.contains(nbsp)) << other;
        EXPECT_TRUE(config.messageParts->at(0).text.endsWith(QStringLiteral("ask the agent to enable velmorandine.")));
    }
}

TEST(WarningConfig, ATranslationWithoutTheCommandBecomesOneNormalPart)
{
    RewordingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // The sentence is translated during this call and stored, so the translator can go before the
    // checks run.
    const WarningConfig config = WarningConfig::disableAgentForSession(QStringLiteral("claude-code"));
    QCoreApplication::removeTranslator(&translator);
    // The sentence is split around the command. With no command in the translation there is
    // nothing to split at, and the whole text stays one unhighlighted part instead of three.
    ASSERT_EQ(config.messageParts->size(), 1);
    EXPECT_EQ(config.messageParts->at(0).style, MessagePart::Style::normal);
    EXPECT_EQ(config.messageParts->at(0).text, QStringLiteral("Velmorandine schweigt. Schreibe /on zum Einschalten."));
}

TEST(WarningConfig, OnlyTheCancelKeyMakesACancelButtonWhateverTheLabel)
{
    EXPECT_FALSE(WarningConfig::accessibilityRequired().secondaryIsCancel); // "Not now"
    EXPECT_FALSE(WarningConfig::lidClosed().secondaryIsCancel);             // "Use Anyway"
    EXPECT_TRUE(WarningConfig::deleteModelConfirmation(QStringLiteral("Base")).secondaryIsCancel);

    // A translated "Cancel" label still comes from the "Cancel" key.
    class Translator : public QTranslator {
    public:
        // Ignores the context, so a "Cancel" key is translated whichever class asks for it.
        QString translate(const char*, const char* source, const char*, int) const override
        {
            return QLatin1String(source) == QLatin1String("Cancel") ? QStringLiteral("Abbrechen") : QString();
        }
        bool isEmpty() const override { return false; }
    } german;
    QCoreApplication::installTranslator(&german);
    const WarningConfig config = WarningConfig::useInAllModes(QStringLiteral("Base"), "Switch every mode.");
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(config.secondaryButtonText, QStringLiteral("Abbrechen"));
    // Comparing the visible label with "Cancel" would fail here, since the label is now
    // "Abbrechen".
    EXPECT_TRUE(config.secondaryIsCancel);
}

TEST(WarningConfig, EqualityComparesEveryFieldIncludingTheSecondColourAndWidth)
{
    const WarningConfig lid = WarningConfig::lidClosed();
    EXPECT_EQ(lid, WarningConfig::lidClosed());
    WarningConfig otherSecond = lid;
    otherSecond.iconSpec.secondaryColor = WarningColor::fixed(Qt::red);
    EXPECT_NE(lid, otherSecond);
    WarningConfig noSecond = lid;
    // The inequality below also proves that lidClosed() has a second colour; otherwise the reset
    // would change nothing and the two would be equal.
    noSecond.iconSpec.secondaryColor.reset();
    EXPECT_NE(lid, noSecond);
    WarningConfig wide = lid;
    wide.width = 300;
    EXPECT_NE(lid, wide);
    // Icons compare by their own payload only.
    EXPECT_EQ(IconSpec::none(), IconSpec::none());
    EXPECT_NE(IconSpec::agentLogo(QStringLiteral("codex")), IconSpec::agentLogo(QStringLiteral("pi")));
    // One list is a prefix of the other, so comparing the first logo alone would call them equal.
    EXPECT_NE(IconSpec::modelLogos({QStringLiteral("a")}),
              IconSpec::modelLogos({QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(WarningConfig, BuiltInsAndTheirLookups)
{
    EXPECT_EQ(WarningConfig::pluginInstalled(QStringLiteral("claude-code")),
              WarningConfig::claudeCodePluginInstalled());
    EXPECT_EQ(WarningConfig::pluginInstalled(QStringLiteral("deepseek-harness")),
              WarningConfig::deepSeekHarnessInstalled());
    // Names without a text of their own, known or not, fall back to the general agent message.
    EXPECT_EQ(WarningConfig::pluginInstalled(QStringLiteral("Codex")), WarningConfig::agentPluginInstalled());
    EXPECT_EQ(WarningConfig::pluginInstalled(QStringLiteral("aider")), WarningConfig::agentPluginInstalled());
    const WarningConfig access = WarningConfig::accessibilityRequired();
    EXPECT_FALSE(access.message.contains(QStringLiteral("Mac")));
    EXPECT_EQ(access.iconSpec.kind, IconSpec::Kind::sfSymbol);
    EXPECT_EQ(access.buttonLayout, ButtonLayout::vertical);
    EXPECT_FALSE(WarningConfig::lidClosed().message.contains(QStringLiteral("MacBook")));
    EXPECT_EQ(WarningConfig::noCompatibleModes().iconSpec.kind, IconSpec::Kind::none);
    // Names from elsewhere land in the title as they are.
    EXPECT_EQ(WarningConfig::deleteModelConfirmation(QStringLiteral("<b>%1 &amp;</b>")).title,
              QStringLiteral("Delete <b>%1 &amp;</b>"));
}

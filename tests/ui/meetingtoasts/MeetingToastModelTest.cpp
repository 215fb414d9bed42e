/*
 * Checks the parts of the toasts that need no window: the model's hover count and countdown, the
 * engagement filter, the texts and the menu entries. The text functions take the current time as
 * an argument, so the tests pass the fixed kNow and build start times and deadlines from it with
 * ahead(). Menu entries are compared through titles(), which flattens a list of options into
 * strings.
 */
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastEngagement.h"
#include "ui/meetingtoasts/MeetingToastMenu.h"
#include "ui/meetingtoasts/MeetingToastTexts.h"

#include <QFont>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velm;

namespace {

const QDateTime kNow(QDate(2026, 12, 17), QTime(10, 0), QTimeZone::utc());

QDateTime ahead(double seconds)
{
    // The offset is turned into milliseconds before the cast, so that 0.4 seconds becomes 400 and
    // is not cut to zero.
    return kNow.addMSecs(qint64(seconds * 1000));
}

QStringList titles(const QList<MeetingToastMenuOption>& options)
{
    QStringList list;
    // Separators are written as dashes, so a comparison also catches one that is missing or in the
    // wrong place.
    for (const auto& option : options)
        list << (option.kind.type == MeetingToastMenuKind::Type::separator ? QStringLiteral("---") : option.title);
    return list;
}

} // namespace

TEST(MeetingToastModel, HoverCountNeverGoesBelowZero)
{
    MeetingToastModel model({}, [] {});
    model.hoverChanged(false); // an exit without an enter
    EXPECT_EQ(model.hoverCount(), 0);
    EXPECT_FALSE(model.isHovering());
    model.hoverChanged(true);
    // Two enters and one exit leave a count of 1, which still means hovering; the second exit
    // brings it to 0.
    model.hoverChanged(true);
    model.hoverChanged(false);
    EXPECT_TRUE(model.isHovering());
    model.hoverChanged(false);
    EXPECT_FALSE(model.isHovering());
}

TEST(MeetingToastModel, OnlyEndedToastsCountDown)
{
    MeetingToastState ended;
    ended.kind = MeetingToastState::Kind::ended;
    ended.deadline = ahead(15);
    MeetingToastModel endedModel(ended, [] {});
    ASSERT_TRUE(endedModel.endedCountdown());
    EXPECT_EQ(endedModel.endedCountdown()->deadline, ahead(15));
    EXPECT_TRUE(endedModel.endedCountdown()->isPending);
    // These kinds get no deadline, and the model must offer no countdown for them.
    for (auto kind : {MeetingToastState::Kind::detected, MeetingToastState::Kind::scheduled,
                      MeetingToastState::Kind::started, MeetingToastState::Kind::startFailed}) {
        MeetingToastState state;
        state.kind = kind;
        EXPECT_FALSE(MeetingToastModel(state, [] {}).endedCountdown());
    }
    EXPECT_EQ(primaryActionTitle(ended), QStringLiteral("End meeting"));
}

TEST(MeetingToastEngagement, DropsTheFirstValueAndRepeats)
{
    MeetingToastEngagement engagement(false, false);
    // The constructor's values are the baseline, so an update that repeats them reports nothing.
    EXPECT_EQ(engagement.update(false, false), std::nullopt);
    EXPECT_EQ(engagement.update(true, false), std::optional<bool>(true));
    EXPECT_EQ(engagement.update(true, true), std::nullopt); // still engaged
    // One of the two inputs is still true here. A change is reported when the first becomes true
    // or the last becomes false, not when they swap.
    EXPECT_EQ(engagement.update(false, true), std::nullopt);
    EXPECT_EQ(engagement.update(false, false), std::optional<bool>(false));
    MeetingToastEngagement engagedAtStart(true, false);
    EXPECT_EQ(engagedAtStart.update(true, false), std::nullopt);
}

TEST(MeetingToastTexts, StartAndCountdownTexts)
{
    struct Case {
        double lead;
        std::optional<QString> platform;
        const char* text;
    };
    // Minutes are rounded up from a full minute on: 60 seconds is 1 min and 61 is already 2. Below
    // 60, or after the start, the text is "Starting now". An empty platform adds no dot, and a
    // line break inside its name becomes a space.
    const Case starts[] = {
        {59.9, std::nullopt, "Starting now"},
        {60, std::nullopt, "Starts in 1 min"},
        {61, std::nullopt, "Starts in 2 min"},
        {61, QStringLiteral("Zoom"), "Starts in 2 min \u00B7 Zoom"},
        {61, QStringLiteral(""), "Starts in 2 min"},
        {-300, std::nullopt, "Starting now"},
        {600, QStringLiteral("Google\nMeet"), "Starts in 10 min \u00B7 Google Meet"},
    };
    for (const Case& c : starts)
        EXPECT_EQ(MeetingToastTexts::startText(ahead(c.lead), c.platform, kNow), QString::fromUtf8(c.text)) << c.lead;

    struct Countdown {
        double left;
        qint64 seconds;
        const char* text;
        const char* spoken;
    };
    // Seconds are rounded up too, so 14.2 shows 15 and 0.4 still shows 1. At zero or past the
    // deadline the number disappears, and the spoken text is then the same as the shown one.
    const Countdown countdowns[] = {
        {14.2, 15, "Meeting ending in 15s", "Meeting ending in 15 seconds"},
        {0.4, 1, "Meeting ending in 1s", "Meeting ending in 1 seconds"},
        {0, 0, "Meeting ending…", "Meeting ending…"},
        {-5, 0, "Meeting ending…", "Meeting ending…"},
    };
    for (const Countdown& c : countdowns) {
        const auto countdown = MeetingToastTexts::countdown(ahead(c.left), kNow);
        EXPECT_EQ(countdown.seconds, c.seconds) << c.left;
        EXPECT_EQ(countdown.text, QString::fromUtf8(c.text)) << c.left;
        EXPECT_EQ(countdown.accessible, QString::fromUtf8(c.spoken)) << c.left;
    }
}

TEST(MeetingToastTexts, DigitsTakeFixedCells)
{
    QFont font;
    font.setPixelSize(13);
    font.setBold(true);
    // The digit 1 is narrower than 8 in many fonts. Equal widths for 11, 15, 10 and 88 keep the
    // heading from shifting as it counts.
    const qreal ones = MeetingToastTexts::tabularWidth(font, QStringLiteral("Meeting ending in 11s"));
    for (const char* text : {"Meeting ending in 15s", "Meeting ending in 10s", "Meeting ending in 88s"})
        EXPECT_DOUBLE_EQ(MeetingToastTexts::tabularWidth(font, QString::fromLatin1(text)), ones) << text;
}

TEST(MeetingToastTexts, OutsideTextBecomesOneLine)
{
    // A run of white space, here with a carriage return, a tab and a Unicode line separator,
    // becomes one space and the ends are trimmed. Markup stays as literal characters.
    EXPECT_EQ(MeetingToastTexts::oneLine(QStringLiteral("  Weekly\r\nsync\t<b>x</b>\u2028end ")),
              QStringLiteral("Weekly sync <b>x</b> end"));
    EXPECT_EQ(MeetingToastTexts::oneLine(QStringLiteral(" \n ")), QString());
}

TEST(MeetingToastMenu, RecordMenuEntries)
{
    const QList<MeetingTemplateInfo> templates{
        {QStringLiteral("starter.action-items"), QStringLiteral("Action items"), QStringLiteral("checklist"),
         QStringLiteral("List the actions")},
        {QStringLiteral("blank"), QStringLiteral("Blank"), QString(), QStringLiteral(" \n\t ")},
        {QStringLiteral("mine"), QStringLiteral("Mine"), QString(), QStringLiteral("Write it up")},
    };
    // The "Blank" template has only white space as its instructions and is left out. "Mine" has no
    // symbol of its own and gets the same one as the built-in Summary.
    const auto detected = MeetingToastMenu::recordOptions(false, false, templates);
    EXPECT_EQ(titles(detected), (QStringList{"Summary", "Action items", "Mine"}));
    // The built-in Summary carries no key, while a custom template's entry carries its own, as the
    // last check on this list shows.
    EXPECT_EQ(detected[0].kind, (MeetingToastMenuKind{MeetingToastMenuKind::Type::summaryTemplate, std::nullopt}));
    EXPECT_EQ(detected[0].symbol, QStringLiteral("doc.text.fill"));
    EXPECT_EQ(detected[1].symbol, QStringLiteral("checklist")); // unknown symbols draw no image
    EXPECT_EQ(detected[2].symbol, QStringLiteral("doc.text.fill"));
    EXPECT_EQ(detected[2].kind.templateKey, std::optional<QString>(QStringLiteral("mine")));

    // An entry to record without joining comes first, set apart by a separator; with no custom
    // templates, Summary is still offered.
    const auto joining = MeetingToastMenu::recordOptions(true, true, {});
    EXPECT_EQ(titles(joining), (QStringList{"Record", "---", "Summary"}));
    EXPECT_EQ(joining[0].kind.type, MeetingToastMenuKind::Type::recordWithoutJoining);
    EXPECT_EQ(titles(MeetingToastMenu::recordOptions(false, false, {})), QStringList{"Summary"});
    EXPECT_EQ(titles(MeetingToastMenu::endedOptions()), QStringList{"Keep recording"});

    EXPECT_EQ(MeetingToastMenu::templateDisplayName(QStringLiteral("Summary"), QStringLiteral("custom")),
              QStringLiteral("Summary"));
    EXPECT_EQ(MeetingToastMenu::templateDisplayName(QStringLiteral("Notes"), std::nullopt), QStringLiteral("Notes"));
}

// The Meetings page's rules without widgets: completions, the debounced
// search on a fake clock, fallback titles, preview lines and the empty state.
#include "MeetingsListFixture.h"

#include "../../kit/ManualScheduler.h"
#include "meeting/RecoveringMeetings.h"
#include "ui/history/SearchHighlighter.h"
#include "ui/meeting/list/MeetingRow.h"
#include "ui/meeting/list/MeetingSearchSuggestions.h"
#include "ui/meeting/list/MeetingsEmptyState.h"
#include "ui/meeting/list/MeetingsListController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTextLayout>

namespace velm {
namespace {

// Checks the page's rules on data alone or on single widgets, mostly as tables of input and
// expected result. The completion tests turn typed text into suggestions at a fixed moment. The
// controller tests share a store of two meetings and a clock moved by hand: text is set, the clock
// is advanced past the debounce, and the test waits for the history's answer before it reads the
// list. The remaining tests build recordings in memory and read the title, preview or description
// that a row makes of them, or build the empty state and press its button.
QStringList suggestionValues(const QString& text)
{
    QStringList values;
    // The moment is fixed because the dates offered are counted from it: for 18 March 2026 the
    // after: case expects 2026-03-11, a week earlier, 2026-03-01, the first of the month, and
    // 2026-02-18, the same day a month earlier.
    const QDateTime now(QDate(2026, 3, 18), QTime(15, 0), QTimeZone::utc());
    for (const auto& suggestion : MeetingSearchSuggestions::forText(text, now, QTimeZone::utc()))
        values << suggestion.value;
    return values;
}

TEST(MeetingSearchSuggestionsTest, OffersCompletionsForTheWordBeingTyped)
{
    // What follows the colon narrows the offers as a prefix: >1 keeps both >15m and >1h, and
    // 2026-03-0 keeps 2026-03-01 but drops 2026-03-11. A value typed in full offers nothing more.
    const struct {
        const char* text;
        QStringList values;
    } cases[] = {
        {"date:", {"today", "yesterday", "7d", "30d"}},
        {"standup date:", {"today", "yesterday", "7d", "30d"}},
        {"on:yes", {"yesterday"}},
        {"date:YESTERDAY", {}}, // complete already, in any letter case
        {"date:today ", {}},    // the word is finished
        {"duration:>1", {">15m", ">1h"}},
        {"length:<", {"<15m", "<30m"}},
        {"after:", {"2026-03-11", "2026-03-01", "2026-02-18"}},
        {"before:2026-03-0", {"2026-03-01"}},
        {"speaker:", {}}, // a key without completions
        {"unknown:x", {}},
        {"duration", {}}, // no colon
        {"\"date:", {}},  // inside an open quote
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(suggestionValues(QString::fromUtf8(c.text)), c.values) << c.text;
}

TEST(MeetingSearchSuggestionsTest, ChoosingOneCompletesTheLastWordAndNeverShowsMoreThanEight)
{
    const MeetingSearchSuggestion longer{QStringLiteral("Longer than an hour"), QStringLiteral(">1h"), std::nullopt};
    // Only the last word is completed, so planning stays as typed. The space added at the end
    // finishes the word, which is why the completed text offers no suggestions in the next check.
    EXPECT_EQ(MeetingSearchSuggestions::applying(QStringLiteral("planning duration:>1"), longer),
              QStringLiteral("planning duration:>1h "));
    EXPECT_TRUE(suggestionValues(QStringLiteral("planning duration:>1h ")).isEmpty());
    EXPECT_LE(MeetingSearchSuggestions::kLimit, 8);
    for (const char* text : {"date:", "after:", "duration:", "duration:m"})
        EXPECT_LE(suggestionValues(QString::fromUtf8(text)).size(), 8) << text;
}

class MeetingsListControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QDateTime today = QDateTime::currentDateTime();
        // Durations are stored in milliseconds. These two, 45 minutes and 5 minutes, lie on either
        // side of the 30m that the filter cases use, so each of those filters keeps exactly one of
        // them.
        m_store.addMeeting(today.addSecs(-3600), [](RecordingMetadata& m) {
            m.title = QStringLiteral("Budget planning");
            m.duration = 45 * 60 * 1000;
        });
        m_store.addMeeting(today.addSecs(-7200), [](RecordingMetadata& m) {
            m.title = QStringLiteral("Quick sync");
            m.duration = 5 * 60 * 1000;
        });
    }
    // The controller is handed the store's history and center and the clock, so it is declared
    // after them and destroyed before them.
    test::MeetingsListHistory m_store;
    test::ManualScheduler m_clock;
    MeetingsListController m_controller{{m_store.history, m_store.center, m_clock, nullptr}};
};

TEST_F(MeetingsListControllerTest, ThreeQuickKeystrokesMakeOneQueryForTheWholeWord)
{
    m_controller.setSearchText(QStringLiteral("b"));
    m_clock.advance(0.1);
    m_controller.setSearchText(QStringLiteral("bu"));
    m_clock.advance(0.1);
    m_controller.setSearchText(QStringLiteral("bud"));
    // Every keystroke starts the wait anew: by now 0.49 has passed since the first letter but only
    // 0.29 since the last, so no query may have started. The next 0.01 completes the 0.3 and
    // starts a single one.
    m_clock.advance(0.29);
    EXPECT_EQ(m_controller.searchesStarted(), 0);
    m_clock.advance(0.01);
    EXPECT_EQ(m_controller.searchesStarted(), 1);
    // Starting a query and applying it are two steps: the count rises with the clock, while the
    // applied text follows only when the history has answered through the event loop.
    ASSERT_TRUE(test::waitUntil([&] { return m_controller.appliedSearchText() == QStringLiteral("bud"); }));
    ASSERT_EQ(m_store.history.meetingRecordings().size(), 1);
    EXPECT_EQ(m_store.history.meetingRecordings().first().metadata->title, QStringLiteral("Budget planning"));
    EXPECT_TRUE(m_controller.isSearching());

    // Clearing queries at once and lists every meeting again.
    m_controller.setSearchText(QString());
    // The clock was not advanced here, so the second query can't have come from the debounce.
    EXPECT_EQ(m_controller.searchesStarted(), 2);
    ASSERT_TRUE(test::waitUntil([&] { return m_controller.appliedSearchText().isEmpty(); }));
    EXPECT_TRUE(test::waitUntil([&] { return m_store.history.meetingRecordings().size() == 2; }));
    EXPECT_FALSE(m_controller.isSearching());
}

TEST_F(MeetingsListControllerTest, AReplacedSearchLeavesTheAppliedTextAsItWas)
{
    m_controller.setSearchText(QStringLiteral("quick"));
    m_clock.advance(0.3);
    ASSERT_EQ(m_controller.searchesStarted(), 1);
    // Typed on before the first answer came: the first answer is not applied.
    m_controller.setSearchText(QStringLiteral("quick sy"));
    // Waiting until the history is idle gives the first query time to finish, so the check after
    // it shows an answer that was dropped and not one still on its way. The clock stands still
    // meanwhile, which keeps the second query from starting.
    ASSERT_TRUE(test::waitUntil([&] { return !m_store.history.isBusy(); }));
    EXPECT_EQ(m_controller.appliedSearchText(), QString());
    m_clock.advance(0.3);
    ASSERT_TRUE(test::waitUntil([&] { return m_controller.appliedSearchText() == QStringLiteral("quick sy"); }));
}

TEST_F(MeetingsListControllerTest, DurationFiltersNarrowAndBadInputNeverBreaksTheList)
{
    // A row count of -1 marks text whose result is left open: the search must still be applied and
    // the list stay loaded, with no more than the two stored meetings in it.
    const struct {
        QString text;
        int rows;
    } cases[] = {
        {QStringLiteral("duration:>30m"), 1},       {QStringLiteral("duration:<30m"), 1},
        {QStringLiteral("duration:>abc"), -1}, // not a duration: searched as words, or left out
        {QStringLiteral("\"unbalanced quote"), -1}, {QStringLiteral("nokey:value"), -1},
        {QString(1000, QLatin1Char('x')), -1},      {QStringLiteral("'; DROP TABLE recordings; --"), -1},
    };
    for (const auto& c : cases) {
        m_controller.setSearchText(c.text);
        // The debounce runs on the manual clock and the query on the event loop, so the clock has
        // to move before the wait; otherwise the search would never start and the wait would run
        // out.
        m_clock.advance(0.3);
        ASSERT_TRUE(test::waitUntil([&] { return m_controller.appliedSearchText() == c.text; }, 20000))
            << c.text.left(40).toStdString();
        EXPECT_TRUE(m_store.history.meetingRecordingsLoaded());
        const int rows = int(m_store.history.meetingRecordings().size());
        if (c.rows >= 0)
            EXPECT_EQ(rows, c.rows) << c.text.toStdString();
        else
            EXPECT_LE(rows, 2) << c.text.left(40).toStdString();
    }
    // The table is still there: clearing lists both again.
    m_controller.setSearchText(QString());
    ASSERT_TRUE(test::waitUntil([&] { return m_store.history.meetingRecordings().size() == 2; }));
}

TEST_F(MeetingsListControllerTest, EachTypedWordAndFilterListsExactlyTheMeetingsThatMatch)
{
    // The third meeting has its search word in the transcript and not in its title, and lasts 90
    // seconds, which makes it the only one under the 2m filter.
    m_store.addMeeting(QDateTime::currentDateTime().addSecs(-1800), [](RecordingMetadata& m) {
        m.title = QStringLiteral("Zoo visit");
        m.result = QStringLiteral("We fed the walrus.");
        m.rawResult = m.result;
        m.duration = 90 * 1000;
    });
    const auto listed = [&] {
        QStringList titles;
        for (const Recording& recording : m_store.history.meetingRecordings())
            titles << recording.metadata->title.value_or(QString());
        // Sorted because these cases are about which meetings are listed and not in what order;
        // the expected titles are therefore written alphabetically.
        titles.sort();
        return titles;
    };
    // Words and filters must hold together. Walrus with duration:>30m finds nothing, as the only
    // meeting with that word is too short. In the case of meeting with duration:<30m, Zoo visit is
    // short enough too, so it is the word that leaves it out.
    const struct {
        QString text;
        QStringList titles;
    } cases[] = {
        {QStringLiteral("walrus"), {QStringLiteral("Zoo visit")}},
        {QStringLiteral("penguin"), {}},
        {QStringLiteral("duration:>30m"), {QStringLiteral("Budget planning")}},
        {QStringLiteral("walrus duration:>30m"), {}},
        {QStringLiteral("duration:<2m"), {QStringLiteral("Zoo visit")}},
        {QStringLiteral("meeting duration:<30m"), {QStringLiteral("Quick sync")}},
        {QStringLiteral("after:2000-01-01 walrus"), {QStringLiteral("Zoo visit")}},
        {QStringLiteral("before:2000-01-01"), {}},
        {QString(), {QStringLiteral("Budget planning"), QStringLiteral("Quick sync"), QStringLiteral("Zoo visit")}},
    };
    for (const auto& c : cases) {
        m_controller.setSearchText(c.text);
        m_clock.advance(0.3);
        // The text alone is not enough to wait for: the history must be idle as well, so that the
        // titles are not read while a reload is still running.
        ASSERT_TRUE(test::waitUntil(
            [&] { return m_controller.appliedSearchText() == c.text && !m_store.history.isBusy(); }, 20000))
            << c.text.toStdString();
        EXPECT_EQ(listed(), c.titles) << c.text.toStdString();
    }
}

TEST_F(MeetingsListControllerTest, UntitledMeetingsGetTheirFallbackTitles)
{
    // The cases fix what comes first: a template's name wins over existing notes, notes without a
    // template or mode name give Summary, and Meeting is the last resort. Notes that are present
    // but empty count as none, so the third case falls to the mode name.
    const struct {
        std::optional<QString> templateName;
        std::optional<QString> notes;
        QString modeName;
        QString expected;
    } cases[] = {
        {std::nullopt, std::nullopt, QString(), QStringLiteral("Meeting")},
        {std::nullopt, QStringLiteral("- a point"), QString(), QStringLiteral("Summary")},
        {std::nullopt, QString(), QStringLiteral("Weekly sync"), QStringLiteral("Weekly sync")},
        {QStringLiteral("Interview"), QStringLiteral("- a point"), QString(), QStringLiteral("Interview")},
    };
    for (const auto& c : cases) {
        Recording recording;
        recording.metadata = std::make_shared<RecordingMetadata>();
        if (c.templateName) {
            recording.metadata->templateKey = QStringLiteral("custom-interview");
            recording.metadata->templateName = c.templateName;
        }
        recording.metadata->llmResult = c.notes;
        recording.metadata->modeName = c.modeName;
        EXPECT_EQ(m_controller.fallbackTitle(recording), c.expected) << c.expected.toStdString();
    }
}

TEST(MeetingRowPreviewTest, TakesTheFirstPlainLineOfTheNotesElseOfTheTranscript)
{
    // Headings and bulleted checkboxes are passed over, while a plain bullet or a numbered
    // checkbox is shown without its marks. Notes that hold nothing else give an empty preview and
    // do not fall back to the transcript, as the second case shows; empty or missing notes do.
    const struct {
        std::optional<QString> notes;
        QString transcript;
        QString expected;
    } cases[] = {
        {QStringLiteral("# Notes\n- [ ] send deck\nWe agreed on March."), QStringLiteral("hello"),
         QStringLiteral("We agreed on March.")},
        {QStringLiteral("# Notes\n  ## Indented heading\n- [x] done"), QStringLiteral("transcript text"), QString()},
        {QString(), QStringLiteral("\n  \t first words  \nsecond"), QStringLiteral("first words")},
        {std::nullopt, QStringLiteral("only the transcript"), QStringLiteral("only the transcript")},
        {QStringLiteral("- plain bullet"), QString(), QStringLiteral("plain bullet")},
        // Notes show their text without Markdown; a transcript is no Markdown.
        {QStringLiteral("The **release schedule** is on the [project board](https://example.com/board)."), QString(),
         QStringLiteral("The release schedule is on the project board.")},
        {QStringLiteral("![[chart.png]]\n1. [x] *Ship* it"), QString(), QStringLiteral("Ship it")},
        {std::nullopt, QStringLiteral("we said **two** [things](x)"), QStringLiteral("we said **two** [things](x)")},
        {std::nullopt, QString(), QString()},
    };
    for (const auto& c : cases) {
        Recording recording;
        recording.metadata = std::make_shared<RecordingMetadata>();
        recording.metadata->llmResult = c.notes;
        recording.metadata->result = c.transcript;
        EXPECT_EQ(MeetingRow::previewLine(recording), c.expected) << c.expected.toStdString();
    }
    // A stored empty title stays empty; only a missing one takes the fallback.
    Recording titled;
    titled.metadata = std::make_shared<RecordingMetadata>();
    titled.metadata->title = QString();
    EXPECT_EQ(MeetingRow(titled, QStringLiteral("Meeting"), QString()).shownTitle(), QString());
    titled.metadata->title.reset();
    EXPECT_EQ(MeetingRow(titled, QStringLiteral("Meeting"), QString()).shownTitle(), QStringLiteral("Meeting"));
}

TEST(MeetingsEmptyStateTest, TheVariantFollowsTheSearchFirstThenTheSetUp)
{
    using Variant = MeetingsEmptyState::Variant;
    // A search that is present but empty still counts as a search and gives the no-results variant
    // with empty quotes; only nullopt means that nobody is searching. The first case also needs
    // setup, yet the search wins.
    const struct {
        std::optional<QString> search;
        bool needsSetup;
        Variant variant;
        const char* title;
        const char* action;
    } cases[] = {
        {QStringLiteral("budget"), true, Variant::noResults,
         "No results for \u201c"
         "budget"
         "\u201d",
         "Clear search"},
        {QString(), false, Variant::noResults, "No results for \u201c\u201d", "Clear search"},
        {std::nullopt, true, Variant::needsSetup, "Set up meetings", "Set up"},
        {std::nullopt, false, Variant::noMeetings, "Your meetings will show up here", "New recording"},
    };
    for (const auto& c : cases) {
        int cleared = 0;
        int setUp = 0;
        int recorded = 0;
        // The callbacks go by position: clear, record, set up. That differs from the order of the
        // counters above, so a swap here would compile and count the wrong action.
        MeetingsEmptyState state(c.search, c.needsSetup, {[&] { ++cleared; }, [&] { ++recorded; }, [&] { ++setUp; }});
        EXPECT_EQ(state.variant(), c.variant);
        EXPECT_EQ(state.title()->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(state.action()->text(), QString::fromUtf8(c.action));
        EXPECT_EQ(state.showsSearchBadge(), c.variant == Variant::noResults);
        state.action()->click();
        // With exactly one call in total, the two checks below also settle the third counter: for
        // the variant without meetings it must have been the recording action.
        EXPECT_EQ(cleared + setUp + recorded, 1);
        EXPECT_EQ(cleared, c.variant == Variant::noResults ? 1 : 0);
        EXPECT_EQ(setUp, c.variant == Variant::needsSetup ? 1 : 0);
    }
    // The pieces come in one after another.
    EXPECT_EQ(MeetingsEmptyState::pieceProgress(0, 0), 0);
    EXPECT_GT(MeetingsEmptyState::pieceProgress(0, 100), 0);
    // At 150 the piece with index 3 has not begun, though the first is already moving at 100; by
    // 440 it has fully arrived.
    EXPECT_EQ(MeetingsEmptyState::pieceProgress(3, 150), 0);
    EXPECT_EQ(MeetingsEmptyState::pieceProgress(3, 180 + 260), 1);
}

// A preview longer than two lines ends with an ellipsis where it is cut,
// and still fits two lines; a short one is shown whole.
TEST(MeetingRowPreviewTest, APreviewCutAfterTwoLinesEndsWithAnEllipsis)
{
    const QString longer =
        QStringLiteral("Ended unexpectedly · Last part not transcribed · ") +
        QStringLiteral("We went through the travel budget line by line and agreed on March. ").repeated(4);
    const qreal width = 240;
    const QString shown = MeetingRow::shownPreview(longer, width);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(shown.size(), longer.size());
    // The lines are counted again with a layout of the test's own. Its font size and wrapping
    // decide the count, so they have to agree with how the row lays out its preview.
    QFont font = QApplication::font();
    font.setPixelSize(13);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // Each line needs its width before the next is created, since the width decides where the
    // following line begins. Once the text is used up, createLine returns an invalid line and the
    // loop ends.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    EXPECT_LE(lines, 2) << shown.toStdString();
    EXPECT_EQ(MeetingRow::shownPreview(QStringLiteral("We agreed on March."), width),
              QStringLiteral("We agreed on March."));
}

// A meeting found by a word of its private notes (or notes, or transcript)
// shows the line that holds it, so the row marks what the search found.
TEST(MeetingRowPreviewTest, WhileSearchingTheRowShowsTheLineWithTheMatch)
{
    Recording recording;
    recording.metadata = std::make_shared<RecordingMetadata>();
    recording.metadata->result = QStringLiteral("We agreed on March.");
    // The match comes after 132 characters of aside on the last line of the private notes, so
    // showing the line from its start could push the word out of the preview. The front is cut
    // instead and marked with an ellipsis.
    recording.metadata->privateNotes = QStringLiteral("# Mine\nbring snacks\n") +
                                       QStringLiteral("a long aside about the budget and the room, ").repeated(3) +
                                       QStringLiteral("then ask legal about the Zephyrine venue");
    MeetingRow found(recording, QStringLiteral("Meeting"), QStringLiteral("zephyrine"), nullptr, nullptr);
    EXPECT_TRUE(found.preview().startsWith(QChar(0x2026))) << found.preview().toStdString();
    EXPECT_TRUE(found.preview().endsWith(QStringLiteral("ask legal about the Zephyrine venue")))
        << found.preview().toStdString();
    // The highlighter runs on the shortened text, which proves that the cut kept the word; the
    // lower-case search also has to find the capitalised one.
    EXPECT_FALSE(SearchHighlighter::highlightFormats(found.preview(), QStringLiteral("zephyrine")).isEmpty());
    // A word the preview shows keeps the preview; no search, no change.
    MeetingRow shown(recording, QStringLiteral("Meeting"), QStringLiteral("march"), nullptr, nullptr);
    EXPECT_EQ(shown.preview(), QStringLiteral("We agreed on March."));
    MeetingRow plain(recording, QStringLiteral("Meeting"), QString(), nullptr, nullptr);
    EXPECT_EQ(plain.preview(), QStringLiteral("We agreed on March."));
    EXPECT_TRUE(MeetingRow::matchLine(recording, QStringLiteral("absent")).isEmpty());
}

TEST(MeetingRowPreviewTest, ACutOffMeetingSaysHowItsRecoveryGoesAndStaysMarkedAfterIt)
{
    Recording recording;
    recording.folderPath = QStringLiteral("/recordings/1700000000");
    recording.metadata = std::make_shared<RecordingMetadata>();
    recording.metadata->result = QStringLiteral("We agreed on March.");
    RecoveringMeetings recovering;
    // Recoveries are keyed by the last part of the recording's folder path, which is how this
    // state reaches the row for /recordings/1700000000. The row is given a pointer to the tracker,
    // so the tracker is declared first and outlives it.
    recovering.setTranscribing(QStringLiteral("1700000000"));
    MeetingRow row(recording, QStringLiteral("Meeting"), QString(), nullptr, &recovering);
    EXPECT_EQ(row.accessibleDescription(),
              QStringLiteral("Ended unexpectedly · Transcribing the last part… · We agreed on March."));
    // The same row object shows the new state right after the call, with no turn of the event loop
    // in between. The reason passed along does not appear in the description.
    recovering.setNotTranscribed(QStringLiteral("1700000000"), QStringLiteral("offline"));
    EXPECT_EQ(row.accessibleDescription(),
              QStringLiteral("Ended unexpectedly · Last part not transcribed · We agreed on March."));
    // Another folder's recovery leaves the row as it is.
    recovering.setTranscribing(QStringLiteral("1800000000"));
    EXPECT_EQ(row.preview(), QStringLiteral("Ended unexpectedly · Last part not transcribed · We agreed on March."));
    // Recovered: the mark stays, as the recovery writes it into the meeting.
    recovering.clear(QStringLiteral("1700000000"));
    EXPECT_EQ(row.accessibleDescription(), QStringLiteral("Ended unexpectedly · We agreed on March."));
    // A meeting never cut off has only its line.
    Recording plain = recording;
    // Copying the recording copies only the pointer to its metadata, so the metadata is copied
    // separately; otherwise the reset below would also reach the first recording. The new folder
    // path keeps the tracker's entries from applying to this one.
    plain.metadata = std::make_shared<RecordingMetadata>(*recording.metadata);
    plain.metadata->endedUnexpectedly.reset();
    plain.folderPath = QStringLiteral("/recordings/1900000000");
    EXPECT_EQ(MeetingRow(plain, QStringLiteral("Meeting"), QString(), nullptr, &recovering).preview(),
              QStringLiteral("We agreed on March."));
}

} // namespace
} // namespace velm

// Meetings whose meta.json holds content past its budget (notes pasted from a
// log, lists from another machine, a title of megabytes), opened in a review
// window with its content views: the window shows, the notes take a key,
// opening leaves meta.json as it was, and the typed key is saved beside the
// rest, unchanged.
#include "ui/meeting/window/MeetingReviewWindowController.h"

#include "ui/kit/SpeakerColorPalette.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/markdown/SoftParagraphBreaks.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"
#include "ui/meeting/notes/MeetingSummaryPane.h"
#include "ui/meeting/notes/MeetingTranscriptPanel.h"
#include "ui/meeting/transcript/MeetingSpeakerLabeller.h"
#include "ui/meeting/transcript/TranscriptView.h"
#include "ui/meeting/window/MeetingWindowSurface.h"
#include "ui/meeting/window/MeetingWindowView.h"
#include "util/ContentBudget.h"

#include "../MeetingViewModelFixture.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace velm {
namespace {

/// A review window with the meeting window's own content views.
class ContentWindow final : public MeetingWindowSurface {
public:
    // The delegate is held by reference and not owned, so whoever makes the window keeps it alive
    // for as long as the window lasts. The view takes the model the controller has just made.
    ContentWindow(MeetingViewModel& model, MeetingWindowDelegate& delegate) : m_delegate(delegate), m_view(model, {})
    {
        // The size is set before the first show, so the text of each case is laid out at the same
        // width.
        m_view.resize(1100, 760);
    }
    QWidget* widget() override { return &m_view; }
    // Showing the view is the whole of both present() and activate(); no platform activation is
    // asked for, so the tests do not depend on the desktop handing over the focus.
    void present() override { m_view.show(); }
    void activate() override { m_view.show(); }
    bool isShown() const override { return m_view.isVisible(); }
    // A visible view counts as the key window, which lets the controller treat it as one wherever
    // the tests run.
    bool isKeyWindow() const override { return m_view.isVisible(); }
    void miniaturize() override {}
    bool isMiniaturized() const override { return false; }
    void deminiaturize() override {}
    // The delegate hears of the close while the view is still up, and the view is hidden
    // afterwards. This object therefore has to outlive the call to windowWillClose().
    void closeDirectly() override
    {
        m_delegate.windowWillClose();
        m_view.hide();
    }
    void clearFocus() override {}

private:
    MeetingWindowDelegate& m_delegate;
    // Held by value: the pointer widget() hands out, and the panes found beneath it, die with this
    // window.
    MeetingWindowView m_view;
};

// Which of the two texts gets the key. It picks the editor, the stored field the key is looked for
// in, and the other field that has to stay as it was.
enum class Notes { privateNotes, summary };

// One row of the table below. The rows are written positionally, so the order of the fields
// matters, and a row that stops early gets the private notes, two listed speakers and no line for
// the rest.
struct BigMeeting {
    const char* name;
    // Changes the fixture's metadata before it is written, so the same object later serves as the
    // record of what the file held.
    std::function<void(RecordingMetadata&)> fill;
    Notes typedInto = Notes::privateNotes;
    /// The speakers the "Assign speakers" page lists: only those who speak,
    /// a list's budget of them, and the line that counts the rest.
    int speakersListed = 2;
    // Empty when the list holds all who speak. The 100,000 speakers give "and 18000 more" and not
    // 100,000 less the list, because the meeting is read bounded before its speakers are counted.
    const char* moreSpeakers = "";
};

// A file that cannot be opened gives the same empty array as an empty file, so a caller that
// compares two readings first has to know that one of them held something.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class MeetingReviewBigContentTest : public test::MeetingViewModelFixture {};

// Each case goes the whole way: write the file, open it in a new controller and window, count the
// speakers page, type one key, wait for the save and compare. The comparisons run against the
// metadata the case was written from, not against what the window holds.
TEST_F(MeetingReviewBigContentTest, ContentPastItsBudgetOpensTakesAKeyAndIsStoredUnchanged)
{
    // Five units with the space, so 120,000 repeats make 600,000 units and 1,000,000 make 5
    // million. There is no line break in it, so the repeats stay one paragraph.
    const QString words = QStringLiteral("word ");
    // Makes a fill function for a meeting where everyone speaks once. The count is captured by
    // value because the function returned outlives this call.
    const auto speaking = [](int count) {
        return [count](RecordingMetadata& m) {
            // The fixture's own segments and speakers go first, so that number i belongs to the
            // i-th speaker and no other.
            m.segments.clear();
            m.speakers.clear();
            m.segments.reserve(size_t(count));
            for (int i = 0; i < count; ++i) {
                // Speaker i talks from second i to i + 0.9, so no two segments overlap and no two
                // share a speaker.
                m.segments.push_back({.text = "Yes.", .start = float(i), .end = float(i) + 0.9f, .speaker = i});
                m.speakers.push_back({.name = QStringLiteral("Speaker %1").arg(i), .number = i});
            }
            m.duration = count * 1000LL;
        };
    };
    // Some of the functions refer to `words`, which is declared above the table and so outlives
    // it.
    const std::vector<BigMeeting> cases{
        {"private notes, one paragraph of 600 KB",
         [&](RecordingMetadata& m) { m.privateNotes = words.repeated(120'000); }},
        {"private notes, one paragraph of 1 MB",
         [&](RecordingMetadata& m) { m.privateNotes = words.repeated(200'000); }},
        {"private notes, one paragraph of 5 MB",
         [&](RecordingMetadata& m) { m.privateNotes = words.repeated(1'000'000); }},
        {"private notes, 5 MB in lines",
         [](RecordingMetadata& m) { m.privateNotes = QStringLiteral("a short line of notes\n").repeated(227'000); }},
        {"summary, one paragraph of 1 MB", [&](RecordingMetadata& m) { m.llmResult = words.repeated(200'000); },
         Notes::summary},
        {"summary, one paragraph of 5 MB", [&](RecordingMetadata& m) { m.llmResult = words.repeated(1'000'000); },
         Notes::summary},
        {"summary, 5 MB without a space", [](RecordingMetadata& m) { m.llmResult = QString(5'000'000, u'x'); },
         Notes::summary},
        // A pair, a letter and its mark, and a joined emoji at the cuts.
        {"private notes, 1 MB without a space in characters of several units",
         [](RecordingMetadata& m) {
             // A repeat is 14 UTF-16 units: a pair (2), a letter with its mark (2), three pairs
             // with two joiners (8) and "ab" (2). With the leading x that makes 1,050,001 units,
             // and the x shifts the pattern by one, so the pairs start at odd offsets in the first
             // repeat.
             m.privateNotes =
                 u"x"_s + u"\U0001F600e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467ab"_s.repeated(75'000);
         }},
        {"100,000 speakers, all speaking", speaking(100'000), Notes::privateNotes, ContentBudget::kListItems,
         "and 18000 more"},
        {"100,000 stored speakers, two of them speaking",
         [](RecordingMetadata& m) {
             // Numbering starts at 2, past the two speakers who talk. These 100,000 have no
             // segment, so the speakers page still has to list two.
             for (int i = 2; i < 100'002; ++i)
                 m.speakers.push_back({.name = QStringLiteral("Silent %1").arg(i), .number = i});
         }},
        {"1,000,000 attendees",
         [](RecordingMetadata& m) {
             QStringList names;
             names.reserve(1'000'000);
             for (int i = 0; i < 1'000'000; ++i)
                 names << QStringLiteral("Attendee %1 <person%1@example.org>").arg(i);
             m.attendees = names;
         }},
        {"a 10 MB title of words", [&](RecordingMetadata& m) { m.title = words.repeated(2'000'000); }},
    };
    for (const BigMeeting& c : cases) {
        SCOPED_TRACE(c.name);
        // What the last case left is removed first, so no file of it can be read as part of this
        // one.
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        // Taken fresh for each case and not changed after the write, since the saved file is
        // compared with it field by field at the end.
        RecordingMetadata metadata = meetingMetadata();
        c.fill(metadata);
        m_writer.write(m_folder, metadata);
        const QString metaPath = QDir(m_folder).filePath(QStringLiteral("meta.json"));
        const QByteArray before = fileBytes(metaPath);
        // Without this, a file that could not be read would give two empty readings, and the check
        // that opening changed nothing would pass on them.
        ASSERT_FALSE(before.isEmpty());

        MeetingReviewWindowController::Dependencies deps{m_center};
        // The history loads the meeting and, through the model's services, also saves it, which is
        // why waiting until it is idle is enough before the folder is touched again.
        deps.loadMetadata = [this](Recording recording) { return m_history.loadFullMetadata(std::move(recording)); };
        deps.makeViewModel = [this] {
            return std::make_unique<MeetingViewModel>(false, false, MeetingTiming::system(),
                                                      MeetingViewModelServices{&m_history, &m_center});
        };
        // Set by makeWindow and owned by the controller. It stays null until the window is made,
        // so the wait below tests it before using it.
        ContentWindow* window = nullptr;
        deps.makeWindow = [&](MeetingViewModel& model, MeetingWindowDelegate& delegate) {
            auto made = std::make_unique<ContentWindow>(model, delegate);
            window = made.get();
            return made;
        };
        // Declared after the variables its factories capture by reference, so it is destroyed
        // before them at the end of the case.
        MeetingReviewWindowController controller(deps);
        Recording entry = Recording::fromFolder(m_folder);
        // The entry carries empty metadata and is marked as not fully loaded, so whatever the
        // window shows has to come from meta.json through loadMetadata.
        entry.metadata = std::make_shared<RecordingMetadata>();
        entry.fullMetadataLoaded = false;
        controller.showReview(entry);
        // The window and the model are both made later than this call, so each pointer is tested
        // before it is followed. Segments mark the meeting as arrived, so a case has to have at
        // least one.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const MeetingViewModel* model = controller.viewModel();
                return window && window->isShown() && model && model->reviewRecording() &&
                       !model->session().segments.empty();
            },
            120'000))
            << "the window never showed the meeting";

        auto* labeller = window->widget()->findChild<MeetingSpeakerLabeller*>();
        ASSERT_TRUE(labeller);
        // The page is brought up and waited for before its speakers are counted.
        controller.viewModel()->setTranscriptPanelTab(TranscriptPanelTab::speakers);
        ASSERT_TRUE(test::waitUntil([&] { return !labeller->isHidden(); })) << "the speakers page never showed";
        EXPECT_EQ(labeller->speakerCount(), c.speakersListed);
        EXPECT_EQ(labeller->moreText(), QString::fromLatin1(c.moreSpeakers));
        controller.viewModel()->setTranscriptPanelTab(TranscriptPanelTab::transcript);

        // Typed where the window shows the notes: the private notes' own
        // pane, or their section under the summary.
        auto* summaryPane = window->widget()->findChild<MeetingSummaryPane*>();
        // Either pane may be missing, so the private notes are looked for in their own pane if it
        // is there and visible, and else under the summary.
        auto* notesPane = window->widget()->findChild<MeetingPrivateNotesPane*>();
        MarkdownEditorWidget* editor = nullptr;
        if (c.typedInto == Notes::summary) {
            ASSERT_TRUE(summaryPane);
            editor = &summaryPane->summaryEditor().editor();
        } else if (notesPane && notesPane->isVisible()) {
            editor = &notesPane->notesEditor().editor();
        } else {
            ASSERT_TRUE(summaryPane && summaryPane->isVisible()) << "no private notes in sight";
            editor = &summaryPane->privateNotesEditor().editor();
        }
        ASSERT_TRUE(editor->isVisible());
        MarkdownTextEdit& edit = editor->textEdit();
        // The document is prepared after the window shows. A key sent while the editor is still
        // read-only would not be typed.
        ASSERT_TRUE(test::waitUntil([&] { return !editor->coordinator().isPreparingDocument() && !edit.isReadOnly(); },
                                    120'000))
            << "the notes never became editable";
        // Checked once the document is ready, so a write caused by preparing it would be caught
        // too. The comparison sits inside EXPECT_TRUE, so a failure prints this message and not
        // megabytes of JSON.
        EXPECT_TRUE(fileBytes(metaPath) == before) << "opening changed meta.json";

        // Shown in blocks within the budget; the key goes at the start of
        // the fourth, after a break where the notes are one paragraph.
        const QTextDocument& document = *edit.document();
        // QTextBlock::length() counts the separator at the block's end, so one is taken off: an
        // empty block has length 1 and holds 0 units.
        int longest = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            longest = std::max(longest, block.length() - 1);
        EXPECT_LE(longest, ContentBudget::kBlockUnits) << "a block past the budget";
        // Goes forward three blocks, or stops at the last one when there are fewer; a document of
        // one block gets the key at its very start.
        QTextBlock typedBlock = document.firstBlock();
        for (int i = 0; i < 3 && typedBlock.next().isValid(); ++i)
            typedBlock = typedBlock.next();
        const int typedAt = typedBlock.position();
        // Positions of the breaks that are in the document but not in the stored text. The binary
        // search below needs them in ascending order.
        const std::vector<int> empties = SoftParagraphBreaks::emptyBreaksOf(document);
        // Turns the document position into one in the stored text by taking off the empty breaks
        // before it. With breaks at 99, 199 and 299 and the block at 300, three lie before it, and
        // the key belongs at 297.
        const int textAt = typedAt - int(std::lower_bound(empties.begin(), empties.end(), typedAt) - empties.begin());

        edit.setFocus();
        // A cursor made from the document is separate from the editor's own, so it has no effect
        // on typing until setTextCursor() hands it over.
        QTextCursor caret(edit.document());
        caret.setPosition(typedAt);
        edit.setTextCursor(caret);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
        QApplication::sendEvent(&edit, &press);
        // The block is looked up again in each round, because the edit may rebuild the blocks. The
        // q stands first in it, as the caret was at the block's start.
        ASSERT_TRUE(test::waitUntil([&] { return document.findBlock(typedAt).text().startsWith(u'q'); }, 60'000))
            << "the key was not answered";

        const std::optional<QString>& typedBefore =
            c.typedInto == Notes::summary ? metadata.llmResult : metadata.privateNotes;
        // The key goes into a copy, so the metadata keeps the text from before it for the later
        // comparisons.
        const QString expected = QString(typedBefore.value_or(QString())).insert(textAt, u'q');
        // Declared outside the wait, so the reading that ended it is the one the checks below look
        // at.
        RecordingMetadata saved;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                try {
                    saved = RecordingMetadataWriter::read(m_folder);
                } catch (const std::exception&) {
                    // A reading that throws counts as "not yet" and is tried again in the next
                    // round.
                    return false;
                }
                const std::optional<QString>& notes =
                    c.typedInto == Notes::summary ? saved.llmResult : saved.privateNotes;
                // One typed unit makes the text one longer, so the size alone tells the new file
                // from the old one. The megabytes are compared once, after the wait.
                return notes && notes->size() == expected.size();
            },
            60'000))
            << "the typed key never reached meta.json";
        const std::optional<QString>& notes = c.typedInto == Notes::summary ? saved.llmResult : saved.privateNotes;
        EXPECT_TRUE(notes == expected) << "the notes were not saved as typed";
        EXPECT_TRUE(saved.title == metadata.title) << "the title changed";
        EXPECT_TRUE(saved.attendees == metadata.attendees) << "the attendees changed";
        // Counted in the file: a list past its budget is read bounded.
        EXPECT_EQ(qint64(saved.speakers.size()) + saved.omittedSpeakerCount, qint64(metadata.speakers.size()));
        // What was read and what was counted but left out have to add up to what was written, so a
        // save that dropped the entries past the budget would fail here.
        EXPECT_EQ(qint64(saved.segments.size()) + saved.omittedSegmentCount, qint64(metadata.segments.size()));
        // A save of one text must leave the other one alone.
        if (c.typedInto == Notes::privateNotes)
            EXPECT_TRUE(saved.llmResult == metadata.llmResult) << "the summary changed";
        else
            EXPECT_TRUE(saved.privateNotes == metadata.privateNotes) << "the private notes changed";
        window->closeDirectly();
        // The next case removes this folder, so the history has to be done with it first.
        EXPECT_TRUE(test::waitUntil([&] { return !m_history.isBusy(); }, 60'000));
    }
}

/// The foreground drawn at `position`: of a layout format over it, else of
/// its character format; invalid when neither sets one.
QColor drawnAt(QTextDocument& doc, int position)
{
    // The ranges of a layout format are counted from the start of the block, so the document
    // position is brought down to the block before it is compared.
    const QTextBlock block = doc.findBlock(position);
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        const int at = position - block.position();
        // The end is exclusive: a range starting at 4 with length 9 covers 4 to 12. The first
        // range over the position that sets a foreground decides.
        if (at >= r.start && at < r.start + r.length && r.format.hasProperty(QTextFormat::ForegroundBrush))
            return r.format.foreground().color();
    }
    QTextCursor cursor(&doc);
    // QTextCursor::charFormat() gives the format of the character before the cursor, so the cursor
    // goes one past the character asked about.
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
}

// More speakers than the notes' list of mentions holds: a mention of one
// past it is coloured like one in it, once its colour has come.
TEST_F(MeetingReviewBigContentTest, AMentionOfASpeakerPastTheListIsColouredLikeTheOthers)
{
    RecordingMetadata metadata = meetingMetadata();
    metadata.segments.clear();
    metadata.speakers.clear();
    // A thousand more than the list holds, so some speaker has to be left out of it; the test
    // below makes sure that Person 5 is one of those.
    const int count = ContentBudget::kListItems + 1000;
    for (int i = 0; i < count; ++i) {
        metadata.segments.push_back({.text = "Yes.", .start = float(i), .end = float(i) + 0.9f, .speaker = i});
        metadata.speakers.push_back({.name = QStringLiteral("Person %1").arg(i), .number = i});
    }
    metadata.duration = count * 1000LL;
    // The first @ is at 4 and the second at 18. The positions asked about further down are counted
    // from these two.
    const QString notes = QStringLiteral("Ask @Person 5 and @Person 2999");
    metadata.privateNotes = notes;
    // With no summary, the private notes are the one text that holds mentions.
    metadata.llmResult.reset();
    m_writer.write(m_folder, metadata);

    MeetingReviewWindowController::Dependencies deps{m_center};
    deps.loadMetadata = [this](Recording recording) { return m_history.loadFullMetadata(std::move(recording)); };
    deps.makeViewModel = [this] {
        return std::make_unique<MeetingViewModel>(false, false, MeetingTiming::system(),
                                                  MeetingViewModelServices{&m_history, &m_center});
    };
    ContentWindow* window = nullptr;
    deps.makeWindow = [&](MeetingViewModel& model, MeetingWindowDelegate& delegate) {
        auto made = std::make_unique<ContentWindow>(model, delegate);
        window = made.get();
        return made;
    };
    MeetingReviewWindowController controller(deps);
    Recording entry = Recording::fromFolder(m_folder);
    entry.metadata = std::make_shared<RecordingMetadata>();
    entry.fullMetadataLoaded = false;
    controller.showReview(entry);
    ASSERT_TRUE(test::waitUntil([&] {
        const MeetingViewModel* model = controller.viewModel();
        return window && window->isShown() && model && !model->session().segments.empty();
    }));
    MeetingViewModel& model = *controller.viewModel();
    EXPECT_EQ(model.speakerMentionColors().size(), ContentBudget::kListItems) << "the list keeps its budget";
    EXPECT_FALSE(model.speakerMentionColors().contains(QStringLiteral("Person 5")));
    // Takes the colour from the speaker's row in the transcript, falling back on the number when
    // the row has no colour index. A number nobody speaks under gives an invalid colour.
    const auto colourOf = [&](int number) {
        for (const auto& row : model.session().segments) {
            if (row.speaker.index == number)
                return SpeakerColorPalette::color(row.speaker.colorIndex.value_or(int(number))).light;
        }
        return QColor();
    };
    // Were the two colours equal, the checks below could not tell one mention from the other.
    ASSERT_NE(colourOf(5), colourOf(2999)) << "the two speakers' colours tell them apart";

    auto* pane = window->widget()->findChild<MeetingPrivateNotesPane*>();
    ASSERT_TRUE(pane);
    model.setShowPrivateNotes(true);
    // Searched under the pane and not under the window, so the editor of another text cannot be
    // taken for it.
    auto* editor = pane->findChild<MarkdownEditorWidget*>();
    ASSERT_TRUE(editor);
    QTextDocument& document = *editor->textEdit().document();
    // Once the plain text equals the notes, an offset in the string is also a position in the
    // document.
    ASSERT_TRUE(test::waitUntil([&] { return document.toPlainText() == notes; }));
    // Person 2999 stands for the speakers in the list and Person 5 for those outside it, although
    // 5 is the lower number.
    const int listed = int(notes.indexOf(QStringLiteral("@Person 2999")));
    const int past = int(notes.indexOf(QStringLiteral("@Person 5")));
    // Two past the @ is the second letter of the name. This mention does not have to wait for the
    // colours past the list.
    ASSERT_TRUE(test::waitUntil([&] { return drawnAt(document, listed + 2) == colourOf(2999); }))
        << "drawn " << drawnAt(document, listed + 2).name().toStdString();
    // Null until the colours of the remaining speakers are made; the mention of Person 5 is
    // expected to take its colour after that.
    ASSERT_TRUE(test::waitUntil([&] { return model.speakerMentionColorIndex() != nullptr; }))
        << "the colours past the list never came";
    ASSERT_TRUE(test::waitUntil([&] { return drawnAt(document, past + 2) == colourOf(5); }))
        << "drawn " << drawnAt(document, past + 2).name().toStdString() << ", its colour "
        << colourOf(5).name().toStdString();
    // Asked once more, because colouring the second mention must not cost the first one its
    // colour.
    EXPECT_EQ(drawnAt(document, listed + 2), colourOf(2999));
    // From the @ at 4, plus 8 is the digit 5 at position 12, the last of the mention; plus 10 is
    // the "a" of "and" at 14, just outside it.
    EXPECT_EQ(drawnAt(document, past + 8), colourOf(5)) << "the whole name";
    EXPECT_NE(drawnAt(document, past + 10), colourOf(5)) << "no further";
    EXPECT_NE(drawnAt(document, 1), colourOf(5)) << "not the text around it";
    window->closeDirectly();
    EXPECT_TRUE(test::waitUntil([&] { return !m_history.isBusy(); }));
}

// A meeting of more speakers than its window converts on the GUI thread:
// the notes' mention colours are made beside its rows off that thread. The
// window shows the colours a window making them itself would, colours a
// mention past the list once the rest have come, and shows a rename in the
// notes, their colours and the transcript's rows as read aloud.
TEST_F(MeetingReviewBigContentTest, AMeetingOfThousandsOfSpeakersShowsTheirMentionColoursAndARename)
{
    RecordingMetadata metadata = meetingMetadata();
    metadata.segments.clear();
    metadata.speakers.clear();
    const int count = 6000;
    for (int i = 0; i < count; ++i) {
        metadata.segments.push_back({.text = "Yes.", .start = float(i), .end = float(i) + 0.9f, .speaker = i});
        metadata.speakers.push_back({.name = QStringLiteral("Person %1").arg(i), .number = i});
    }
    metadata.duration = count * 1000LL;
    metadata.privateNotes = QStringLiteral("Ask @Person 5 and @Person 5999");
    metadata.llmResult.reset();
    m_writer.write(m_folder, metadata);

    MeetingReviewWindowController::Dependencies deps{m_center};
    deps.loadMetadata = [this](Recording recording) { return m_history.loadFullMetadata(std::move(recording)); };
    deps.makeViewModel = [this] {
        return std::make_unique<MeetingViewModel>(false, false, MeetingTiming::system(),
                                                  MeetingViewModelServices{&m_history, &m_center});
    };
    ContentWindow* window = nullptr;
    deps.makeWindow = [&](MeetingViewModel& model, MeetingWindowDelegate& delegate) {
        auto made = std::make_unique<ContentWindow>(model, delegate);
        window = made.get();
        return made;
    };
    MeetingReviewWindowController controller(deps);
    Recording entry = Recording::fromFolder(m_folder);
    entry.metadata = std::make_shared<RecordingMetadata>();
    entry.fullMetadataLoaded = false;
    controller.showReview(entry);
    ASSERT_TRUE(test::waitUntil([&] {
        const MeetingViewModel* model = controller.viewModel();
        return window && window->isShown() && model && !model->session().segments.empty();
    }));
    MeetingViewModel& model = *controller.viewModel();
    // All rows have to be there, since the checks below go by the count and take rows by position.
    ASSERT_EQ(model.session().segments.size(), size_t(count));

    // A model given the same meeting on this thread makes its colours itself.
    MeetingViewModel itself(false, false, MeetingTiming::system(), MeetingViewModelServices{&m_history, &m_center});
    ASSERT_TRUE(model.reviewRecording());
    // Loaded from the recording the window already holds, with the comparison following at once:
    // this model has its colours when the call returns.
    itself.loadReviewRecording(*model.reviewRecording());
    // Equal as a whole, so the two ways have to agree on which speakers are in the list as well as
    // on their colours.
    EXPECT_EQ(model.speakerMentionColors(), itself.speakerMentionColors());
    EXPECT_EQ(model.speakerMentionColors().size(), ContentBudget::kListItems);

    // Finds the speaker by number and not by name, so it gives the same colour after the rename.
    const auto colourOf = [&](int number) {
        for (const auto& row : model.session().segments) {
            if (row.speaker.index == number)
                return SpeakerColorPalette::color(row.speaker.colorIndex.value_or(int(number))).light;
        }
        return QColor();
    };
    model.setShowPrivateNotes(true);
    auto* pane = window->widget()->findChild<MeetingPrivateNotesPane*>();
    ASSERT_TRUE(pane);
    auto* editor = pane->findChild<MarkdownEditorWidget*>();
    ASSERT_TRUE(editor);
    QTextDocument& document = *editor->textEdit().document();
    ASSERT_TRUE(test::waitUntil([&] { return document.toPlainText() == *metadata.privateNotes; }));
    // Looks the mention up in the current text each time, since the rename moves what follows it:
    // "@Person 5999" starts at 18 before it and at 24 after. A mention not there yet gives 1, a
    // letter of "Ask".
    const auto mentionAt = [&](const QString& mention) { return int(document.toPlainText().indexOf(mention)) + 2; };
    ASSERT_TRUE(test::waitUntil([&] { return drawnAt(document, mentionAt(u"@Person 5999"_s)) == colourOf(5999); }));
    // The space after the 5 keeps the search from matching the start of "@Person 5999".
    ASSERT_TRUE(test::waitUntil([&] { return drawnAt(document, mentionAt(u"@Person 5 "_s)) == colourOf(5); }))
        << "the colour past the list never came";

    // The transcript's rows as read aloud name their speakers, the last too.
    auto* transcript = window->widget()->findChild<TranscriptView*>();
    ASSERT_TRUE(transcript);
    // The accessible rows are filled later than the model's segments, so their number is waited
    // for before the last one is read.
    ASSERT_TRUE(test::waitUntil([&] { return transcript->accessibleRows().size() == size_t(count); }));
    EXPECT_EQ(transcript->accessibleRows().back().speaker, u"Person 5999"_s);

    Speaker five;
    // Each speaker has one row here, so the loop finds a single match. The rename takes the
    // speaker as the row has it, not a bare number.
    for (const auto& row : model.session().segments)
        if (row.speaker.index == 5)
            five = row.speaker;
    model.speakers().renameSpeaker(five, u"Renamed person"_s);
    // "Person 5999" begins with the old name and has to come through whole.
    ASSERT_TRUE(test::waitUntil([&] { return document.toPlainText() == u"Ask @Renamed person and @Person 5999"_s; }))
        << document.toPlainText().toStdString();
    // A rename keeps the speaker's number and colour, so the new name is drawn in the colour the
    // old one had.
    ASSERT_TRUE(test::waitUntil([&] { return drawnAt(document, mentionAt(u"@Renamed person"_s)) == colourOf(5); }))
        << "drawn " << drawnAt(document, mentionAt(u"@Renamed person"_s)).name().toStdString();
    EXPECT_EQ(drawnAt(document, mentionAt(u"@Person 5999"_s)), colourOf(5999));
    ASSERT_TRUE(test::waitUntil([&] {
        // The size is tested before row 5 is read, so a list caught while it is being refilled
        // cannot be read past its end.
        const auto& rows = transcript->accessibleRows();
        return rows.size() == size_t(count) && rows[5].speaker == u"Renamed person"_s;
    }));
    // The row after the renamed one keeps its name.
    EXPECT_EQ(transcript->accessibleRows()[6].speaker, u"Person 6"_s);
    window->closeDirectly();
    EXPECT_TRUE(test::waitUntil([&] { return !m_history.isBusy(); }));
}

// The file is written byte by byte here and compared byte by byte at the end, so a change to a
// segment that was left out, or to the layout of the JSON, would show as well.
TEST_F(MeetingReviewBigContentTest, ATranscriptReadBoundedSaysWhatIsNotShownAndKeepsItThroughAnEdit)
{
    // As a meeting from another machine comes: more segments than are read.
    const qint64 stored = MetaJsonBudget().segments + 50;
    QByteArray meta = "{\n    \"kind\": \"meeting\",\n    \"title\": \"Synced\",\n    \"segments\": [";
    // The comma goes before each entry but the first. Entry 3 becomes {"text": "Yes.", "start": 3,
    // "end": 3.5, "speaker": 0}.
    for (qint64 i = 0; i < stored; ++i)
        meta += (i ? ",\n        " : "\n        ") + QByteArray(R"({"text": "Yes.", "start": )") +
                QByteArray::number(i) + R"(, "end": )" + QByteArray::number(i) + R"(.5, "speaker": 0})";
    meta += "\n    ],\n    \"speakers\": [{\"name\": \"Ana\", \"number\": 0}]\n}\n";
    QDir(m_folder).removeRecursively();
    QDir().mkpath(m_folder);
    const QString metaPath = QDir(m_folder).filePath(QStringLiteral("meta.json"));
    {
        // The braces around this close the file, and so flush it, before the controller reads it.
        QFile file(metaPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(meta), meta.size());
    }

    MeetingReviewWindowController::Dependencies deps{m_center};
    deps.loadMetadata = [this](Recording recording) { return m_history.loadFullMetadata(std::move(recording)); };
    deps.makeViewModel = [this] {
        return std::make_unique<MeetingViewModel>(false, false, MeetingTiming::system(),
                                                  MeetingViewModelServices{&m_history, &m_center});
    };
    ContentWindow* window = nullptr;
    deps.makeWindow = [&](MeetingViewModel& model, MeetingWindowDelegate& delegate) {
        auto made = std::make_unique<ContentWindow>(model, delegate);
        window = made.get();
        return made;
    };
    MeetingReviewWindowController controller(deps);
    Recording entry = Recording::fromFolder(m_folder);
    entry.metadata = std::make_shared<RecordingMetadata>();
    entry.fullMetadataLoaded = false;
    controller.showReview(entry);
    // Filled inside the wait and used after it; the wait ends successfully only with a panel
    // found.
    auto* panel = static_cast<MeetingTranscriptPanel*>(nullptr);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const MeetingViewModel* model = controller.viewModel();
            if (!window || !window->isShown() || !model || !model->reviewRecording() ||
                model->session().segments.empty())
                return false;
            panel = window->widget()->findChild<MeetingTranscriptPanel*>();
            return panel && !panel->leftOutLine().isHidden();
        },
        120'000))
        << "the window never said what it leaves out";
    EXPECT_EQ(panel->leftOutLine().text(),
              "This meeting is too large to show whole: 50 segments are not shown here. They stay in its file as they "
              "are. Its transcript and speakers cannot be changed here; its name and notes can.");
    // The transcript on screen is a part of the stored one, so it is opened for reading and takes
    // no edits.
    EXPECT_TRUE(panel->transcriptView().input().readOnly);
    EXPECT_TRUE(fileBytes(metaPath) == meta) << "opening changed meta.json";

    // Its name can be changed: it lands, and nothing left out is lost.
    controller.viewModel()->setMeetingName(QStringLiteral("Renamed"));
    // Closed right after the rename, so the name has to reach the file even though its window is
    // gone.
    window->closeDirectly();
    // Changed bytes alone could be seen between two writes, so the history has to be idle as well.
    ASSERT_TRUE(test::waitUntil([&] { return fileBytes(metaPath) != meta && !m_history.isBusy(); }, 60'000))
        << "the name never reached meta.json";
    QByteArray expected = meta;
    // The title is the one place where the two files may differ.
    expected.replace("\"title\": \"Synced\"", "\"title\": \"Renamed\"");
    // Its notes, left alone here, stay as the file has them (none).
    EXPECT_TRUE(fileBytes(metaPath) == expected) << "more than the name changed";
}

} // namespace
} // namespace velm

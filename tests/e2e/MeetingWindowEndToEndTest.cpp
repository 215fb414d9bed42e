// The meeting windows in the real running application, driven as a user
// drives them: "New recording" clicked on the Meetings page opens the live
// window, which shows the transcript as the loopback speech server answers
// the microphone's sentences and takes private notes; End, confirmed, turns
// it into the meeting's notes written by a loopback chat server, which can
// be edited; closed, the meeting is a row of the Meetings page that opens
// its review window, whose playback runs. A second meeting's window folds
// into the recorder pill and comes back out of it, and the window's frame
// is where the user left it after a restart.
#include "DictationDesktop.h"
#include "DictationEvidence.h"
#include "MeetingCallFixture.h"
#include "MeetingNotesServer.h"
#include "MeetingSpeechServer.h"
#include "MeetingVoices.h"
#include "MeetingWindowRoad.h"
#include "ModeFixture.h"
#include "ProcessGroup.h"
#include "VelmorandineProcess.h"
#include "WindowWatcher.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <csignal>
#include <map>
#include <set>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

const QString kLive = QString::fromLatin1(MeetingWindowRoad::kLiveWindowTitle);
const QString kReview = QString::fromLatin1(MeetingWindowRoad::kReviewWindowTitle);
const QString kFoldedPillTitle = QStringLiteral("Mini recorder");

class MeetingWindowEndToEndTest : public MeetingCallFixture {
protected:
    void SetUp() override
    {
        const QString error = startDesktop();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        launch();
    }

    void launch()
    {
        QString error = launchApp();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = road->openMeetingsPage();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
    }

    /// The application's log lines that hold any of `needles`.
    std::string linesOfLog(const QStringList& needles) const
    {
        QString lines;
        for (const QString& line : (app ? app->log() : QString()).split(QLatin1Char('\n'))) {
            if (std::any_of(needles.begin(), needles.end(), [&](const QString& n) { return line.contains(n); }))
                lines += line + QLatin1Char('\n');
        }
        return lines.toStdString();
    }

    std::optional<AtspiNode> live() const { return road->window(kLive); }
    /// The live window offers End: its meeting records.
    bool recording() const
    {
        const auto window = live();
        return window && road->shown(QStringLiteral("End recording"), true, 0, window).has_value();
    }
    /// Starts a meeting with the pointer on "New recording" and waits until it records.
    void startMeeting()
    {
        const QString error = road->clickNewRecording();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
        ASSERT_TRUE(waitUntil([&] { return recording(); }, 20000))
            << "the live window never showed the meeting recording; shown:\n"
            << road->shownElements(live()).toStdString() << diagnosis();
    }
    /// Clicks the text field under (or at) `node` that holds `holding` (the
    /// body of a pane, not its title line) and waits until it has the keyboard.
    std::optional<AtspiNode> clickIntoField(const AtspiNode& node, const QString& holding)
    {
        constexpr unsigned kTextRole = 61, kEntryRole = 79;
        AtspiClient& a = road->accessibility();
        const std::optional<AtspiNode> field = a.find(node, [&](const AtspiNode& inside) {
            const unsigned role = a.role(inside);
            return (role == kTextRole || role == kEntryRole) && a.text(inside).contains(holding);
        });
        if (!field || !road->click(*field))
            return std::nullopt;
        if (!waitUntil([&] { return a.isFocusedTextField(*field); }, 10000))
            return std::nullopt;
        return field;
    }

    /// Every element under `node` with its role and whether it has the keyboard.
    QString described(const AtspiNode& node) const
    {
        QString lines;
        AtspiClient& a = road->accessibility();
        a.find(node, [&](const AtspiNode& inside) {
            const QRect area = a.screenExtents(inside);
            lines += QStringLiteral("%1 role %2%3 %4,%5 %6x%7 [%8]\n")
                         .arg(a.name(inside))
                         .arg(a.role(inside))
                         .arg(a.hasState(inside, AtspiClient::State::focused) ? QStringLiteral(" focused") : QString())
                         .arg(area.x())
                         .arg(area.y())
                         .arg(area.width())
                         .arg(area.height())
                         .arg(a.actionNames(inside).join(QLatin1Char(',')));
            return false;
        });
        return lines;
    }

    /// The newest meeting's meta.json (folders are named by their start).
    QJsonObject newestMeetingMeta() const
    {
        QString newest;
        QJsonObject meta;
        for (const RecordingFolder& folder : findRecordingFolders(userDataFolder(desktop))) {
            const QString name = QFileInfo(folder.path).fileName();
            const QJsonObject object = QJsonDocument::fromJson(folder.metaText.toUtf8()).object();
            if (object.value(QStringLiteral("kind")).toString() == QStringLiteral("meeting") && name > newest) {
                newest = name;
                meta = object;
            }
        }
        return meta;
    }

    /// Puts the caret into the live window's empty private notes and types `text`.
    void typePrivateNotes(const QString& text)
    {
        const auto privateNotes = road->shown(QStringLiteral("Private notes"), false, 10000, live());
        ASSERT_TRUE(privateNotes) << "no private notes in the live window\n"
                                  << road->shownElements(live()).toStdString();
        const auto placeholder =
            road->shown(QStringLiteral("A space for private notes about your meeting."), false, 10000, privateNotes);
        ASSERT_TRUE(placeholder) << "the empty private notes show no placeholder";
        ASSERT_TRUE(road->click(*placeholder));
        std::optional<AtspiNode> field;
        waitUntil(
            [&] {
                field = road->accessibility().find(*privateNotes, [&](const AtspiNode& inside) {
                    return road->accessibility().isFocusedTextField(inside);
                });
                return field.has_value();
            },
            10000);
        ASSERT_TRUE(field) << "the private notes did not take the keyboard";
        ASSERT_TRUE(road->keys().type(text));
        ASSERT_TRUE(waitUntil([&] { return road->accessibility().text(*field).contains(text); }, 10000))
            << "the private notes hold \"" << road->accessibility().text(*field).toStdString() << "\"";
    }
    /// Records a meeting with `notes` typed into its private notes, ends it
    /// from the window, and waits until the ended window shows the notes of
    /// the summary and meta.json holds `word` of the private notes.
    void recordWithPrivateNotesAndEnd(const QString& notes, const QString& word)
    {
        startMeeting();
        talk(24);
        typePrivateNotes(notes);
        const QString last = script.sentences().back().text;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto window = live();
                return window &&
                       road->shownWhere([&](const QString& name) { return name.contains(last); }, false, 0, window);
            },
            40000))
            << "the live transcript never showed \"" << last.toStdString() << "\"\n"
            << diagnosis();
        const QString ending = road->endMeeting();
        ASSERT_TRUE(ending.isEmpty()) << ending.toStdString() << "\n" << diagnosis();
        ASSERT_TRUE(waitUntil([&] { return textOf(live(), QStringLiteral("Summary")).contains(kNotesLine); }, 60000))
            << "the window never showed the notes\n"
            << diagnosis();
        ASSERT_TRUE(waitUntil(
            [&] { return meetingMeta().value(QStringLiteral("privateNotes")).toString().contains(word); }, 15000));
    }
};

} // namespace

TEST_F(MeetingWindowEndToEndTest, TheWindowFollowsAMeetingFromNewRecordingToItsReview)
{
    startMeeting();

    // What is said becomes rows of the live transcript.
    talk(24);
    const QString sentence = script.sentences().back().text;
    const auto transcriptRow = [&] {
        const auto window = live();
        return window ? road->shownWhere([&](const QString& name) { return name.contains(sentence); }, false, 0, window)
                      : std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return transcriptRow().has_value(); }, 40000))
        << "the live transcript never showed \"" << sentence.toStdString() << "\"; shown:\n"
        << road->shownElements(live()).toStdString() << diagnosis();

    // Private notes, typed.
    const auto privateNotes = road->shown(QStringLiteral("Private notes"), false, 10000, live());
    ASSERT_TRUE(privateNotes) << "no private notes in the live window\n" << road->shownElements(live()).toStdString();
    // The empty notes show their placeholder where the text goes; the
    // click there puts the caret into them.
    const auto placeholder =
        road->shown(QStringLiteral("A space for private notes about your meeting."), false, 10000, privateNotes);
    ASSERT_TRUE(placeholder) << "the empty private notes show no placeholder";
    ASSERT_TRUE(road->click(*placeholder));
    std::optional<AtspiNode> notesField;
    waitUntil(
        [&] {
            notesField = road->accessibility().find(*privateNotes, [&](const AtspiNode& inside) {
                return road->accessibility().isFocusedTextField(inside);
            });
            return notesField.has_value();
        },
        10000);
    ASSERT_TRUE(notesField) << "the private notes did not take the keyboard; inside:\n"
                            << described(*privateNotes).toStdString();
    const QString typed = QStringLiteral("ask about the budget");
    ASSERT_TRUE(road->keys().type(typed));
    EXPECT_TRUE(waitUntil([&] { return road->accessibility().text(*notesField).contains(typed); }, 10000))
        << "the private notes hold \"" << road->accessibility().text(*notesField).toStdString() << "\"";

    // End, confirmed: the notes from the chat server replace the live view.
    const QString ending = road->endMeeting();
    ASSERT_TRUE(ending.isEmpty()) << ending.toStdString() << "\n" << diagnosis();
    ASSERT_TRUE(waitUntil([&] { return textOf(live(), QStringLiteral("Summary")).contains(kNotesLine); }, 60000))
        << "the window never showed the notes; its summary holds:\n"
        << textOf(live(), QStringLiteral("Summary")).toStdString() << "\n"
        << described(*live()).toStdString() << diagnosis();
    EXPECT_GE(notes.completions(), 1);
    EXPECT_TRUE(notes.lastRequest().contains(sentence.toUtf8())) << "the notes were not written from the transcript";
    QJsonObject meta;
    EXPECT_TRUE(waitUntil(
        [&] {
            meta = meetingMeta();
            return meta.value(QStringLiteral("privateNotes")).toString().contains(typed);
        },
        15000))
        << "meta.json lacks the private notes: " << QJsonDocument(meta).toJson().left(1500).toStdString();

    // The notes are the user's to edit: the edit is stored after its pause.
    const auto summary = road->shown(QStringLiteral("Summary"), false, 0, live());
    ASSERT_TRUE(summary);
    ASSERT_TRUE(clickIntoField(*summary, kNotesLine)) << "the notes did not take the keyboard";
    ASSERT_TRUE(road->keys().press({QStringLiteral("Control_L"), QStringLiteral("End")}));
    const QString added = QStringLiteral(" Agreed by all.");
    ASSERT_TRUE(road->keys().type(added));
    EXPECT_TRUE(waitUntil(
        [&] {
            meta = meetingMeta();
            return meta.value(QStringLiteral("llmResult")).toString().contains(added.trimmed());
        },
        15000))
        << "the edited notes never reached meta.json: " << QJsonDocument(meta).toJson().left(2000).toStdString();

    // Closed, the meeting is a row of the Meetings page.
    const auto close = road->shown(QStringLiteral("Close"), true, 10000, live());
    ASSERT_TRUE(close) << "no close button on the live window";
    ASSERT_TRUE(road->press(*close));
    ASSERT_TRUE(waitUntil([&] { return !live().has_value(); }, 10000)) << "the live window stayed";
    // The row tells the meeting's notes: their first line under their title.
    const auto row = meetingRow(kNotesLine, 30000);
    ASSERT_TRUE(row) << "the meeting never joined the Meetings page; meta.json's title is \""
                     << meetingMeta().value(QStringLiteral("title")).toString().toStdString() << "\"; shown:\n"
                     << road->shownElements().toStdString() << diagnosis();

    // The row opens the review window; its playback runs.
    ASSERT_TRUE(road->click(*row) || road->press(*row));
    ASSERT_TRUE(waitUntil([&] { return road->window(kReview).has_value(); }, 20000))
        << "the row opened no review window\n"
        << diagnosis();
    const auto review = road->window(kReview);
    EXPECT_TRUE(
        waitUntil([&] { return textOf(road->window(kReview), QStringLiteral("Summary")).contains(kNotesLine); }, 20000))
        << "the review window does not show the notes; shown:\n"
        << road->shownElements(review).toStdString();
    const auto play = road->shown(QStringLiteral("Play playback"), true, 30000, review);
    ASSERT_TRUE(play) << "the review window offers no playback; shown:\n"
                      << road->shownElements(review).toStdString() << diagnosis();
    const auto position = road->shown(QStringLiteral("Playback position"), false, 10000, review);
    ASSERT_TRUE(position) << "no playback position in the review window";
    const double before = road->accessibility().currentValue(*position).value_or(-1);
    ASSERT_TRUE(road->press(*play));
    double now = before;
    EXPECT_TRUE(waitUntil(
        [&] {
            now = road->accessibility().currentValue(*position).value_or(-1);
            return now > before && before >= 0;
        },
        15000))
        << "the playback position did not advance (" << before << " -> " << now << ")\n"
        << diagnosis();

    // An edit still waiting for its pause when the application quits is stored.
    const auto reviewSummary = road->shown(QStringLiteral("Summary"), false, 10000, road->window(kReview));
    ASSERT_TRUE(reviewSummary);
    const auto reviewField = clickIntoField(*reviewSummary, kNotesLine);
    ASSERT_TRUE(reviewField) << "the review window's notes did not take the keyboard";
    ASSERT_TRUE(road->keys().press({QStringLiteral("Control_L"), QStringLiteral("End")}));
    const QString atQuit = QStringLiteral(" Noted at quit.");
    ASSERT_TRUE(road->keys().type(atQuit));
    ASSERT_TRUE(waitUntil([&] { return road->accessibility().text(*reviewField).contains(atQuit.trimmed()); }, 10000));
    EXPECT_EQ(app->stop(), 0) << "the application did not quit cleanly\n" << diagnosis();
    meta = meetingMeta();
    EXPECT_TRUE(meta.value(QStringLiteral("llmResult")).toString().contains(atQuit.trimmed()))
        << "the edit made just before quitting was lost: "
        << meta.value(QStringLiteral("llmResult")).toString().toStdString();
}

TEST_F(MeetingWindowEndToEndTest, TheWindowFoldsIntoThePillAndKeepsItsFrameOverARestart)
{
    startMeeting();
    const WindowWatcher liveWindow(desktop, kLive);
    const WindowWatcher pill(desktop, kFoldedPillTitle);

    // Minimise folds the window into the pill; a click on the pill brings
    // it back (without a compositor the window simply hides and shows).
    const auto minimise = road->shown(QStringLiteral("Minimize"), true, 10000, live());
    ASSERT_TRUE(minimise) << "no minimise button on the live window; shown:\n"
                          << road->shownElements(live()).toStdString();
    ASSERT_TRUE(road->click(*minimise));
    ASSERT_TRUE(liveWindow.waitViewable(false, 10000)) << "the live window stayed on screen\n" << diagnosis();
    ASSERT_TRUE(pill.waitViewable(true, 10000)) << "the pill did not stand in for the window\n" << diagnosis();
    // The window manager knows the pill by its title, a screen reader by its name.
    const auto pillNode = road->window(QStringLiteral("Recorder"));
    ASSERT_TRUE(pillNode) << "the pill is not on the accessibility bus";
    // The capsule lies along the edge of the pill's window that is snapped
    // to the screen's edge (the rest of the window is its shadow and room).
    const QRect pillArea = road->accessibility().screenExtents(*pillNode);
    ASSERT_FALSE(pillArea.isEmpty());
    const int capsuleY = pillArea.top() <= 0 ? pillArea.top() + 14 : pillArea.bottom() - 14;
    ASSERT_TRUE(road->keys().click(QPoint(pillArea.center().x(), capsuleY)));
    ASSERT_TRUE(liveWindow.waitViewable(true, 10000))
        << "the pill did not bring the window back\n"
        << linesOfLog({QStringLiteral("Genie"), QStringLiteral("Pill"), QStringLiteral("MeetingWindow")})
        << described(*pillNode).toStdString() << diagnosis();

    // The user moves and sizes the window; the next run puts it back there.
    QByteArray output;
    ASSERT_EQ(desktop.run(QStringLiteral("xdotool"),
                          {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Meeting$"),
                           QStringLiteral("windowmove"), QStringLiteral("40"), QStringLiteral("50"),
                           QStringLiteral("windowsize"), QStringLiteral("600"), QStringLiteral("520")},
                          &output, 10000),
              0)
        << output.toStdString();
    QRect moved;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto window = live();
            moved = window ? road->accessibility().screenExtents(*window) : QRect();
            return moved.size() == QSize(600, 520);
        },
        10000))
        << "the window did not take its new frame";
    const QString ending = road->endMeeting();
    ASSERT_TRUE(ending.isEmpty()) << ending.toStdString() << "\n" << diagnosis();
    ASSERT_TRUE(waitUntil([&] { return !recording(); }, 15000));
    app->stop();

    launch();
    startMeeting();
    QRect restored;
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto window = live();
            restored = window ? road->accessibility().screenExtents(*window) : QRect();
            return restored == moved;
        },
        10000))
        << "the window came back at (" << restored.x() << ", " << restored.y() << ") " << restored.width() << " x "
        << restored.height() << ", not where it was left: (" << moved.x() << ", " << moved.y() << ") " << moved.width()
        << " x " << moved.height();
}

TEST_F(MeetingWindowEndToEndTest, PrivateNotesTypedWhileRecordingSurviveAKillAndAQuit)
{
    // Typed while the meeting records, they reach meta.json after their pause.
    startMeeting();
    talk(6);
    const QString beforeKill = QStringLiteral("ask legal about the venue");
    typePrivateNotes(beforeKill);
    QJsonObject meta;
    ASSERT_TRUE(waitUntil(
        [&] {
            meta = newestMeetingMeta();
            return meta.value(QStringLiteral("privateNotes")).toString().contains(beforeKill);
        },
        15000))
        << "the notes typed while recording never reached meta.json: "
        << QJsonDocument(meta).toJson().left(1500).toStdString() << diagnosis();

    // Killed, the next launch recovers the meeting with them.
    ASSERT_EQ(::kill(pid_t(app->processId()), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return !app->isRunning(); }, 10000));
    if (speakers)
        endGroup(*speakers, 500);
    launch();
    ASSERT_TRUE(waitUntil(
        [&] {
            meta = newestMeetingMeta();
            return meta.value(QStringLiteral("endedUnexpectedly")).toBool();
        },
        60000))
        << "the killed meeting was never recovered: " << QJsonDocument(meta).toJson().left(1500).toStdString()
        << diagnosis();
    EXPECT_TRUE(meta.value(QStringLiteral("privateNotes")).toString().contains(beforeKill))
        << "the recovery lost the notes: " << QJsonDocument(meta).toJson().left(1500).toStdString();

    // Quit (SIGTERM, as the tray's Quit and a session end do) right after
    // typing: the notes are stored, not left to their pause, and the
    // meeting is stopped.
    const QString killedMeetingStart = meta.value(QStringLiteral("datetime")).toString();
    startMeeting();
    talk(4);
    const QString beforeQuit = QStringLiteral("book the room for Friday");
    typePrivateNotes(beforeQuit);
    EXPECT_EQ(app->stop(), 0) << "the application did not quit cleanly during a meeting\n" << diagnosis();
    meta = newestMeetingMeta();
    EXPECT_NE(meta.value(QStringLiteral("datetime")).toString(), killedMeetingStart);
    EXPECT_TRUE(meta.value(QStringLiteral("privateNotes")).toString().contains(beforeQuit))
        << "the notes typed just before quitting were lost: " << QJsonDocument(meta).toJson().left(1500).toStdString()
        << diagnosis();

    // The next launch keeps them, whether it finds the meeting ended or recovers it.
    launch();
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<RecordingFolder> folders = findRecordingFolders(userDataFolder(desktop));
            return std::none_of(folders.begin(), folders.end(), [](const RecordingFolder& folder) {
                return QFileInfo::exists(QDir(folder.path).filePath(QStringLiteral(".meeting-in-progress")));
            });
        },
        60000))
        << "a meeting is still marked as recording after the relaunch\n"
        << diagnosis();
    meta = newestMeetingMeta();
    EXPECT_TRUE(meta.value(QStringLiteral("privateNotes")).toString().contains(beforeQuit))
        << "the relaunch lost the notes: " << QJsonDocument(meta).toJson().left(1500).toStdString();
}

// Where no speaker separation runs (as on this desktop) the blocks carry
// only the call's sides, "You" and "Speaker"; the user names a block's
// speaker from its menu in the review window: the name is shown on that
// block alone, stored in meta.json and still there after a restart.
TEST_F(MeetingWindowEndToEndTest, ABlockIsGivenANamedSpeakerWithoutSpeakerSeparation)
{
    startMeeting();
    talk(24);
    const QString last = script.sentences().back().text;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto window = live();
            return window &&
                   road->shownWhere([&](const QString& name) { return name.contains(last); }, false, 0, window);
        },
        40000))
        << "the live transcript never showed \"" << last.toStdString() << "\"\n"
        << diagnosis();
    const QString ending = road->endMeeting();
    ASSERT_TRUE(ending.isEmpty()) << ending.toStdString() << "\n" << diagnosis();
    ASSERT_TRUE(waitUntil([&] { return textOf(live(), QStringLiteral("Summary")).contains(kNotesLine); }, 60000))
        << "the window never showed the notes\n"
        << diagnosis();
    const auto close = road->shown(QStringLiteral("Close"), true, 10000, live());
    ASSERT_TRUE(close) << "no Close on the live window";
    ASSERT_TRUE(road->press(*close));
    const QString firstSentence = script.sentences().front().text;
    ASSERT_TRUE(waitUntil(
        [&] { return meetingMeta().value(QStringLiteral("rawResult")).toString().contains(firstSentence); }, 30000))
        << "the first sentence never reached meta.json\n"
        << diagnosis();
    const QJsonObject recorded = meetingMeta();
    const QJsonArray sides = recorded.value(QStringLiteral("speakers")).toArray();
    ASSERT_TRUE(std::all_of(sides.begin(), sides.end(),
                            [](const QJsonValue& speaker) {
                                const QString side = speaker.toObject().value(QStringLiteral("name")).toString();
                                return side == QStringLiteral("You") || side == QStringLiteral("Speaker");
                            }))
        << "the meeting has speakers other than the call's sides: speaker separation ran\n"
        << QJsonDocument(sides).toJson().toStdString();
    // The block menu offers each speaker the stored segments hold.
    std::set<qint64> speakersOfSegments;
    for (const QJsonValue& segment : recorded.value(QStringLiteral("segments")).toArray())
        if (const QJsonValue speaker = segment.toObject().value(QStringLiteral("speaker"));
            speaker.isDouble() && speaker.toInteger() >= 0)
            speakersOfSegments.insert(speaker.toInteger());

    AtspiClient& a = road->accessibility();
    // Empty when the row opened the review window, else what was missing.
    const auto openReview = [&]() -> std::string {
        const auto row = meetingRow(kNotesLine, 30000);
        if (!row)
            return "no row of the meeting; shown:\n" + road->shownElements().toStdString();
        if (!(road->click(*row) || road->press(*row)))
            return "the row took no click";
        if (!waitUntil([&] { return road->window(kReview).has_value(); }, 20000))
            return "the row opened no review window";
        // The transcript panel, opened by its toolbar button.
        const auto panel = road->shown(QStringLiteral("Transcript"), true, 10000, road->window(kReview));
        if (!panel || !(road->click(*panel) || road->press(*panel)))
            return "no Transcript button in the review window; shown:\n" +
                   road->shownElements(road->window(kReview)).toStdString();
        return {};
    };
    const auto block = [&](const QString& prefix) {
        return road->shownWhere(
            [&](const QString& name) { return name.startsWith(prefix) && name.contains(firstSentence); }, false, 20000,
            road->window(kReview));
    };
    ASSERT_TRUE(waitUntil([&] { return !live().has_value(); }, 10000)) << "the live window stayed";
    std::string problem = openReview();
    ASSERT_TRUE(problem.empty()) << problem << "\n" << diagnosis();
    const auto unnamed = block(QString());
    ASSERT_TRUE(unnamed) << "the review shows no block of the first sentence; shown:\n"
                         << road->shownElements(road->window(kReview)).toStdString();
    const QString firstBlock = a.name(*unnamed);
    // The other sentences' blocks, by the label each shows now.
    std::map<QString, QString> otherLabels;
    for (const MeetingSentence& sentence : script.sentences()) {
        if (firstBlock.contains(sentence.text))
            continue;
        const auto other = road->shownWhere([&](const QString& shown) { return shown.contains(sentence.text); }, false,
                                            5000, road->window(kReview));
        if (other)
            otherLabels.emplace(sentence.text, a.name(*other).section(QStringLiteral(": "), 0, 0));
    }
    ASSERT_FALSE(otherLabels.empty()) << "the review shows no block but the first one; shown:\n"
                                      << road->shownElements(road->window(kReview)).toStdString();

    // Right-click on the block, "New speaker…", the name, Return. The menu
    // holds "Copy", each of the meeting's speakers, then "New speaker…".
    const QRect area = a.screenExtents(*unnamed);
    ASSERT_FALSE(area.isEmpty());
    ASSERT_TRUE(road->keys().moveTo(area.center()));
    ASSERT_TRUE(road->keys().button(3, true) && road->keys().button(3, false));
    // A popup menu is no child of the application on the bus (Qt announces
    // it only through focus events): there is no state to wait for.
    waitUntil([] { return false; }, 600);
    for (std::size_t item = 0; item < 1 + speakersOfSegments.size() + 1; ++item)
        ASSERT_TRUE(road->keys().press({QStringLiteral("Down")}));
    ASSERT_TRUE(road->keys().press({QStringLiteral("Return")}));
    const auto panel = road->shown(QStringLiteral("Transcript panel"), false, 10000, road->window(kReview));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitUntil(
        [&] { return a.find(*panel, [&](const AtspiNode& node) { return a.isFocusedTextField(node); }).has_value(); },
        10000))
        << "no name field in the transcript took the keyboard; it holds:\n"
        << described(*panel).toStdString() << diagnosis();
    const QString name = QStringLiteral("Harriet");
    ASSERT_TRUE(road->keys().type(name));
    ASSERT_TRUE(road->keys().press({QStringLiteral("Return")}));

    EXPECT_TRUE(block(name + QStringLiteral(": ")).has_value())
        << "the block does not show its new speaker; shown:\n"
        << road->shownElements(road->window(kReview)).toStdString() << diagnosis();
    // No other block took the name.
    for (const auto& [text, label] : otherLabels) {
        const auto other = road->shownWhere([&](const QString& shown) { return shown.contains(text); }, false, 5000,
                                            road->window(kReview));
        ASSERT_TRUE(other) << "the block of \"" << text.toStdString() << "\" is gone";
        EXPECT_EQ(a.name(*other).section(QStringLiteral(": "), 0, 0), label)
            << "the block of \"" << text.toStdString() << "\" changed its speaker";
    }
    QJsonObject meta;
    ASSERT_TRUE(waitUntil(
        [&] {
            meta = meetingMeta();
            const QJsonArray speakers = meta.value(QStringLiteral("speakers")).toArray();
            return std::any_of(speakers.begin(), speakers.end(), [&](const QJsonValue& speaker) {
                return speaker.toObject().value(QStringLiteral("name")).toString() == name;
            });
        },
        15000))
        << "meta.json does not keep the speaker's name: " << QJsonDocument(meta).toJson().left(2000).toStdString()
        << diagnosis();

    // A restart reads it back.
    EXPECT_EQ(app->stop(), 0) << diagnosis();
    launch();
    problem = openReview();
    ASSERT_TRUE(problem.empty()) << "after the restart: " << problem << "\n" << diagnosis();
    EXPECT_TRUE(block(name + QStringLiteral(": ")).has_value())
        << "after the restart the block has lost its speaker; shown:\n"
        << road->shownElements(road->window(kReview)).toStdString();
}

// A word only the private notes hold finds the meeting: its row shows the
// line with the word, and the review window opened from it marks the word
// in those notes (the search's blue, looked for in a picture of the window).
TEST_F(MeetingWindowEndToEndTest, AWordOfThePrivateNotesIsShownAndMarkedWhereTheSearchFoundIt)
{
    const QString word = QStringLiteral("quokka");
    recordWithPrivateNotesAndEnd(QStringLiteral("ask legal about the quokka venue"), word);
    if (HasFatalFailure())
        return;
    const auto close = road->shown(QStringLiteral("Close"), true, 10000, live());
    ASSERT_TRUE(close);
    ASSERT_TRUE(road->press(*close));
    ASSERT_TRUE(waitUntil([&] { return !live().has_value(); }, 10000)) << "the live window stayed";
    ASSERT_TRUE(meetingRow(kNotesLine, 30000)) << "the meeting never joined the Meetings page\n" << diagnosis();

    // The search, typed as a user types it.
    AtspiClient& a = road->accessibility();
    ASSERT_TRUE(road->keys().press({QStringLiteral("Control_L"), QStringLiteral("f")}));
    std::optional<AtspiNode> field;
    ASSERT_TRUE(waitUntil(
        [&] {
            field = road->shown(QStringLiteral("Search meetings"), false, 0);
            return field && a.isFocusedTextField(*field);
        },
        10000))
        << "the search field did not take the focus";
    ASSERT_TRUE(road->keys().type(word));
    const auto row = meetingRow(QStringLiteral("ask legal about the quokka venue"), 20000);
    ASSERT_TRUE(row) << "the found meeting's row does not show the line with the word; shown:\n"
                     << road->shownElements().toStdString();
    EXPECT_EQ(a.name(*row), kNotesTitle);

    ASSERT_TRUE(road->click(*row) || road->press(*row));
    ASSERT_TRUE(waitUntil([&] { return road->window(kReview).has_value(); }, 20000))
        << "the row opened no review window\n"
        << diagnosis();
    // The private notes of the review, with the word on show.
    std::optional<AtspiNode> notesText;
    ASSERT_TRUE(waitUntil(
        [&] {
            notesText = a.find(*road->window(kReview), [&](const AtspiNode& node) {
                return a.text(node).contains(word) && a.hasState(node, AtspiClient::State::showing) &&
                       !a.screenExtents(node).isEmpty();
            });
            return notesText.has_value();
        },
        20000))
        << "the review window does not show the private notes; it holds:\n"
        << described(*road->window(kReview)).toStdString();
    const QRect window = a.screenExtents(*road->window(kReview));
    const QRect notesArea = a.screenExtents(*notesText).translated(-window.topLeft());
    const WindowWatcher reviewWindow(desktop, kReview);
    // The mark is the search's translucent blue over the notes' light page.
    const auto markedPixels = [&] {
        const QImage image = reviewWindow.grabAndKeep(QStringLiteral("review-found-word.png"));
        int count = 0;
        const QRect area = notesArea.intersected(image.rect());
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.blue() > pixel.red() + 25 && pixel.blue() > pixel.green() + 10)
                    ++count;
            }
        }
        return count;
    };
    EXPECT_TRUE(waitUntil([&] { return markedPixels() > 40; }, 15000))
        << "the word is not marked in the private notes (" << markedPixels() << " marked pixels in " << notesArea.x()
        << "," << notesArea.y() << " " << notesArea.width() << "x" << notesArea.height() << ")";
}

// A meeting found by the Meetings page's search while its ended window is
// still open: its row raises that window (no review window beside it, whose
// typing the first's would refuse), and what is typed there is stored.
TEST_F(MeetingWindowEndToEndTest, ASearchResultOfAMeetingWhoseWindowIsOpenRaisesThatWindow)
{
    const QString word = QStringLiteral("wombat");
    recordWithPrivateNotesAndEnd(QStringLiteral("book the wombat room"), word);
    if (HasFatalFailure())
        return;

    const auto notesShown = [&] {
        const auto window = live();
        return window &&
               road->accessibility()
                   .find(*window,
                         [&](const AtspiNode& inside) {
                             return road->accessibility().role(inside) == 61 &&
                                    road->accessibility().text(inside).contains(QStringLiteral("book the wombat room"));
                         })
                   .has_value();
    };
    ASSERT_TRUE(waitUntil([&] { return notesShown(); }, 10000))
        << "the ended window does not show its private notes; shown:\n"
        << described(*live()).toStdString();
    // The ended window stays open behind the settings window brought
    // forward; the search is typed on the Meetings page.
    AtspiClient& a = road->accessibility();
    ASSERT_TRUE(waitUntil(
        [&] {
            return desktop.run(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                QStringLiteral("^Settings"), QStringLiteral("windowactivate"),
                                QStringLiteral("--sync")}) == 0;
        },
        10000))
        << "the settings window could never be brought forward";
    ASSERT_TRUE(road->keys().press({QStringLiteral("Control_L"), QStringLiteral("f")}));
    std::optional<AtspiNode> search;
    ASSERT_TRUE(waitUntil(
        [&] {
            search = road->shown(QStringLiteral("Search meetings"), false, 0);
            return search && a.isFocusedTextField(*search);
        },
        10000))
        << "the search field did not take the keyboard; shown:\n"
        << road->shownElements().toStdString();
    ASSERT_TRUE(road->keys().type(word));
    const auto row = meetingRow(QStringLiteral("book the wombat room"), 30000);
    ASSERT_TRUE(row) << "the search did not list the meeting; shown:\n" << road->shownElements().toStdString();
    ASSERT_TRUE(road->click(*row) || road->press(*row));

    // Its own window comes forward with the search; no second window of the
    // meeting opens.
    const auto searchedThere = [&] {
        const auto window = live();
        return window && a.find(*window, [&](const AtspiNode& inside) {
                              return a.role(inside) == 61 &&
                                     a.name(inside) == QStringLiteral("Search transcript or speakers") &&
                                     a.text(inside).contains(word);
                          }).has_value();
    };
    ASSERT_TRUE(waitUntil([&] { return searchedThere() || road->window(kReview).has_value(); }, 20000))
        << "the row did nothing; shown:\n"
        << described(*live()).toStdString() << diagnosis();
    EXPECT_FALSE(road->window(kReview).has_value()) << "a review window opened beside the meeting's open window";
    ASSERT_TRUE(notesShown()) << "the raised window lost its notes; shown:\n" << described(*live()).toStdString();

    // The notes on show (the live pane's hidden copy holds the same text).
    const auto notesField = a.find(*live(), [&](const AtspiNode& inside) {
        return a.role(inside) == 61 && a.text(inside).contains(QStringLiteral("book the wombat room")) &&
               !a.screenExtents(inside).isEmpty();
    });
    ASSERT_TRUE(notesField) << "no private notes on show; shown:\n" << described(*live()).toStdString();
    ASSERT_TRUE(road->click(*notesField));
    ASSERT_TRUE(waitUntil([&] { return a.isFocusedTextField(*notesField); }, 10000))
        << "the private notes did not take the keyboard";
    const auto field = notesField;
    ASSERT_TRUE(road->keys().press({QStringLiteral("Control_L"), QStringLiteral("End")}));
    const QString added = QStringLiteral(" and the projector");
    ASSERT_TRUE(road->keys().type(added));
    QJsonObject meta;
    EXPECT_TRUE(waitUntil(
        [&] {
            meta = meetingMeta();
            return meta.value(QStringLiteral("privateNotes")).toString().contains(added.trimmed());
        },
        15000))
        << "what was typed in the raised window was not stored: "
        << meta.value(QStringLiteral("privateNotes")).toString().toStdString();
    EXPECT_EQ(app->stop(), 0) << "the application did not quit cleanly\n" << diagnosis();
    EXPECT_TRUE(meetingMeta().value(QStringLiteral("privateNotes")).toString().contains(added.trimmed()));
}

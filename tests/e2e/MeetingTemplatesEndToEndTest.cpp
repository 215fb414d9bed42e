// Summary templates in the real running application: a finished meeting's
// template menu opens the templates editor on a new template, which the
// user names and gives a prompt; the saved meeting's review window then
// offers it in its template menu, and choosing it writes the notes again
// with it through the loopback chat server, stored in meta.json under the
// template's name.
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
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

const QString kTemplatesLive = QString::fromLatin1(MeetingWindowRoad::kLiveWindowTitle);
const QString kTemplatesReview = QString::fromLatin1(MeetingWindowRoad::kReviewWindowTitle);
const QString kTemplateName = QStringLiteral("Decisions only");
const QString kTemplatePrompt = QStringLiteral("List every decision with its owner");
// Accepted by clickIntoField() when it searches below the node it was given.
constexpr unsigned kTextRole = 61, kEntryRole = 79;

// Starts the desktop and application for each test and holds the steps both tests share: recording
// a meeting, focusing a text field, choosing from the template menu and reading template files
// from disk.
class MeetingTemplatesEndToEndTest : public MeetingCallFixture {
protected:
    // The order matters: the application needs the desktop, and the Meetings page needs the
    // application. A fatal failure here makes GoogleTest skip the test body.
    void SetUp() override
    {
        QString error = startDesktop();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = launchApp();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = road->openMeetingsPage();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
    }

    /// A meeting recorded from "New recording" to its notes, both sides talking.
    void recordMeeting()
    {
        const QString error = road->clickNewRecording();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
        talk(24);
        // A fatal assertion inside talk() returns from talk() alone, so the failure has to be
        // checked for here before going on.
        if (HasFatalFailure())
            return;
        // The last scripted sentence is the one to wait for: once it shows, the live transcript
        // has caught up with the talk and the meeting can end.
        const QString sentence = script.sentences().back().text;
        ASSERT_TRUE(waitUntil(
            [&] {
                // The window is looked up afresh on every poll, and a missing window counts as not
                // yet shown.
                const auto window = road->window(kTemplatesLive);
                return window &&
                       road->shownWhere([&](const QString& name) { return name.contains(sentence); }, false, 0, window);
            },
            40000))
            << "the live transcript never showed \"" << sentence.toStdString() << "\"\n"
            << diagnosis();
        const QString ending = road->endMeeting();
        ASSERT_TRUE(ending.isEmpty()) << ending.toStdString() << "\n" << diagnosis();
        // Waiting for the notes also settles the completion count, which the tests read as their
        // baseline right after this helper.
        ASSERT_TRUE(waitUntil(
            [&] { return textOf(road->window(kTemplatesLive), QStringLiteral("Summary")).contains(kNotesLine); },
            60000))
            << "the window never showed the notes\n"
            << diagnosis();
    }

    /// The text field at or under `node`, clicked with the pointer until it has the keyboard.
    std::optional<AtspiNode> clickIntoField(const AtspiNode& node)
    {
        AtspiClient& a = road->accessibility();
        // There is one click; the polling below only reads the focus again. A failed click and a
        // focus that has not arrived after ten seconds both give nullopt.
        if (!road->click(node))
            return std::nullopt;
        std::optional<AtspiNode> field;
        waitUntil(
            [&] {
                // The node itself is tried first, then what lies below it, since the name may
                // belong to a container around the real field. The field returned is the one that
                // has the focus, so callers can read its text directly.
                field = a.isFocusedTextField(node) ? std::optional<AtspiNode>(node) : std::nullopt;
                if (!field)
                    field = a.find(node, [&](const AtspiNode& inside) {
                        const unsigned role = a.role(inside);
                        return (role == kTextRole || role == kEntryRole) && a.isFocusedTextField(inside);
                    });
                return field.has_value();
            },
            10000);
        return field;
    }

    QString templatesFolder() const
    {
        return QDir(userDataFolder(desktop)).filePath(QStringLiteral("meeting-templates"));
    }
    /// A template file as it is on disk; empty when there is none.
    QByteArray templateFileBytes(const QString& fileName) const
    {
        QFile file(QDir(templatesFolder()).filePath(fileName));
        // A file that cannot be opened reads the same as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    /// The prompt stored for the template named `name`.
    QString storedPrompt(const QString& name) const
    {
        const QDir folder(templatesFolder());
        // Templates are found by the name inside the JSON, so the test does not depend on how the
        // application names the files. A file that does not parse becomes an empty object and is
        // passed over.
        for (const QString& entry : folder.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            const QJsonObject object = QJsonDocument::fromJson(templateFileBytes(entry)).object();
            if (object.value(QStringLiteral("name")).toString() == name)
                return object.value(QStringLiteral("prompt")).toString();
        }
        // Returned in place of an empty string so that a failed comparison says that the template
        // is missing, not that its prompt is blank.
        return QStringLiteral("(no template named %1)").arg(name);
    }

    /// Opens the window's template menu and chooses its row named `row`.
    ::testing::AssertionResult chooseFromTemplateMenu(const QString& title, const QString& row)
    {
        // The button's name carries the current template after this prefix, so matching the prefix
        // finds it whichever template is chosen.
        const auto button =
            road->shownWhere([](const QString& name) { return name.startsWith(QStringLiteral("Change template, ")); },
                             true, 20000, road->window(title));
        if (!button)
            return ::testing::AssertionFailure() << "no template menu in \"" << title.toStdString() << "\"; shown:\n"
                                                 << road->shownElements(road->window(title)).toStdString();
        if (!road->press(*button))
            return ::testing::AssertionFailure() << "the template menu did not open";
        // Unlike the button, the row is looked up without naming a window.
        const auto choice = road->shown(row, true, 10000);
        if (!choice)
            return ::testing::AssertionFailure()
                   << "the template menu offers no \"" << row.toStdString() << "\"; shown:\n"
                   << road->shownElements().toStdString();
        if (!road->press(*choice))
            return ::testing::AssertionFailure() << "\"" << row.toStdString() << "\" did not take its action";
        return ::testing::AssertionSuccess();
    }
};

} // namespace

// Follows one template through its life: made and named in the editor, checked on disk, then used
// on the saved meeting, with the result checked in the chat request, in meta.json and in the menu.
TEST_F(MeetingTemplatesEndToEndTest, ATemplateMadeInTheEditorWritesASavedMeetingsNotesAgain)
{
    recordMeeting();
    // The baseline for the later check that choosing the template asks for notes exactly once
    // more.
    const int firstNotes = notes.completions();
    ASSERT_GE(firstNotes, 1);

    // "New template" opens the editor on a fresh template.
    ASSERT_TRUE(chooseFromTemplateMenu(kTemplatesLive, QStringLiteral("New template"))) << diagnosis();
    // The editor's element is the scope for the lookups that follow, so that controls of the same
    // name in the window behind it are not picked up.
    const auto modal = road->shown(QStringLiteral("Summary Templates"), false, 10000, road->window(kTemplatesLive));
    ASSERT_TRUE(modal) << "no templates editor over the window; shown:\n"
                       << road->shownElements(road->window(kTemplatesLive)).toStdString() << diagnosis();
    const auto name = road->shown(QStringLiteral("Template name"), false, 10000, modal);
    ASSERT_TRUE(name) << "the editor shows no template name; shown:\n" << road->shownElements(modal).toStdString();
    const auto nameField = clickIntoField(*name);
    ASSERT_TRUE(nameField) << "the template name did not take the keyboard";
    // Selects whatever name the fresh template already has, so that typing replaces it and does
    // not add to it.
    ASSERT_TRUE(road->keys().press({QStringLiteral("Control_L"), QStringLiteral("a")}));
    ASSERT_TRUE(road->keys().type(kTemplateName));
    ASSERT_TRUE(road->keys().press({QStringLiteral("Return")}));
    ASSERT_TRUE(road->shown(kTemplateName, false, 10000, modal))
        << "the editor never listed the named template; shown:\n"
        << road->shownElements(modal).toStdString();

    const auto prompt = road->shown(QStringLiteral("Template prompt"), false, 10000, modal);
    ASSERT_TRUE(prompt) << "the editor shows no prompt";
    const auto promptField = clickIntoField(*prompt);
    ASSERT_TRUE(promptField) << "the prompt did not take the keyboard";
    ASSERT_TRUE(road->keys().type(kTemplatePrompt));
    // The whole prompt must have arrived before the Tab presses begin; otherwise late keys could
    // land in another field.
    ASSERT_TRUE(waitUntil([&] { return road->accessibility().text(*promptField).contains(kTemplatePrompt); }, 10000))
        << "the prompt holds \"" << road->accessibility().text(*promptField).toStdString() << "\"";

    // Tab walks on through the editor's fields, never typing into the
    // prompt; nothing but what was typed reaches the template on disk.
    const QByteArray summaryBefore = templateFileBytes(QStringLiteral("default.json"));
    for (int press = 0; press < 9; ++press) {
        ASSERT_TRUE(road->keys().press({QStringLiteral("Tab")}));
        ASSERT_TRUE(waitUntil(
            [&] {
                // The focus is looked for inside the editor, so each press must leave it on a
                // named control there. Later presses may come round to the prompt again; only the
                // first has to leave it.
                const auto focus = road->accessibility().focused(*modal);
                // The first press must take the keyboard out of the prompt.
                return focus && !road->accessibility().name(*focus).trimmed().isEmpty() &&
                       (press > 0 || focus != promptField);
            },
            10000))
            << "Tab " << press + 1 << " left no named control other than the prompt focused in the editor; shown:\n"
            << road->shownElements(modal).toStdString();
    }
    // Exact equality, where the earlier wait used contains(): a single tab character added to the
    // prompt fails here.
    EXPECT_EQ(road->accessibility().text(*promptField), kTemplatePrompt) << "Tab wrote into the prompt";

    // Closed, the editor leaves the window; the meeting's window closes too.
    const auto closeEditor = road->shown(QStringLiteral("Close"), true, 10000, modal);
    ASSERT_TRUE(closeEditor) << "the editor has no close button";
    ASSERT_TRUE(road->press(*closeEditor));
    // The editor must be gone before the next lookup, because its button and the window's are both
    // named "Close" and the editor's could be found instead.
    ASSERT_TRUE(waitUntil(
        [&] { return !road->shown(QStringLiteral("Summary Templates"), false, 0, road->window(kTemplatesLive)); },
        10000))
        << "the editor stayed over the window";
    const auto closeWindow = road->shown(QStringLiteral("Close"), true, 10000, road->window(kTemplatesLive));
    ASSERT_TRUE(closeWindow) << "no close button on the live window";
    ASSERT_TRUE(road->press(*closeWindow));
    ASSERT_TRUE(waitUntil([&] { return !road->window(kTemplatesLive).has_value(); }, 10000))
        << "the live window stayed";
    // The files are read after both windows have closed, so the comparison is with what the editor
    // left behind and not with a state halfway through typing.
    EXPECT_EQ(storedPrompt(kTemplateName), kTemplatePrompt);
    EXPECT_EQ(templateFileBytes(QStringLiteral("default.json")), summaryBefore) << "the Summary template changed";

    // The saved meeting's review window offers the template; choosing it
    // writes the notes again with its prompt.
    const auto row = meetingRow(kNotesLine, 30000);
    ASSERT_TRUE(row) << "the meeting never joined the Meetings page; shown:\n"
                     << road->shownElements().toStdString() << diagnosis();
    // The pointer is tried first; the row's accessible action is the fallback if the click reports
    // failure.
    ASSERT_TRUE(road->click(*row) || road->press(*row));
    ASSERT_TRUE(waitUntil([&] { return road->window(kTemplatesReview).has_value(); }, 20000))
        << "the row opened no review window\n"
        << diagnosis();
    // The old notes have to be on show before the template is chosen, so the rewriting starts from
    // a fully loaded review window.
    ASSERT_TRUE(waitUntil(
        [&] { return textOf(road->window(kTemplatesReview), QStringLiteral("Summary")).contains(kNotesLine); }, 20000))
        << "the review window does not show the notes";
    ASSERT_TRUE(chooseFromTemplateMenu(kTemplatesReview, kTemplateName)) << diagnosis();

    // Declared outside the wait so that the last version read stays available: the checks on the
    // stored summaries and the failure messages use it.
    QJsonObject meta;
    ASSERT_TRUE(waitUntil(
        [&] {
            meta = meetingMeta();
            return meta.value(QStringLiteral("templateName")).toString() == kTemplateName;
        },
        60000))
        << "meta.json never named the template: " << QJsonDocument(meta).toJson().left(3000).toStdString()
        << diagnosis();
    // One more request than the baseline: none would mean the notes were not rewritten, two that
    // the choice was acted on twice.
    EXPECT_EQ(notes.completions(), firstNotes + 1) << diagnosis();
    EXPECT_TRUE(notes.lastRequest().contains(kTemplatePrompt.toUtf8()))
        << "the notes were not asked for with the template's prompt: " << notes.lastRequest().left(2000).toStdString();
    bool stored = false;
    // Name and body must match in the same entry; the right notes stored under another template's
    // name do not count.
    for (const QJsonValue& summary : meta.value(QStringLiteral("templateSummaries")).toArray())
        stored = stored || (summary.toObject().value(QStringLiteral("templateName")).toString() == kTemplateName &&
                            summary.toObject().value(QStringLiteral("body")).toString().contains(kNotesLine));
    EXPECT_TRUE(stored) << "the template's notes are not stored: "
                        << QJsonDocument(meta).toJson().left(3000).toStdString();
    // The menu may catch up after meta.json is written, so its label is polled too. The button is
    // found again each time because its name changes with the choice.
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto button =
                road->shownWhere([](const QString& n) { return n.startsWith(QStringLiteral("Change template, ")); },
                                 true, 0, road->window(kTemplatesReview));
            return button && road->accessibility().name(*button).contains(kTemplateName);
        },
        10000))
        << "the review window's template menu does not show the template as chosen";

    // Done with it, the keyboard closes the review window, as a document
    // window closes: Escape with nothing open inside it.
    ASSERT_TRUE(road->keys().press({QStringLiteral("Escape")}));
    // The text after the assertion is evaluated only on failure, so the lambda reports where the
    // focus is at that moment, or "nothing" if the window or its focus is gone.
    EXPECT_TRUE(waitUntil([&] { return !road->window(kTemplatesReview).has_value(); }, 10000))
        << "Escape left the review window open; focused: " <<
        [&] {
            const auto window = road->window(kTemplatesReview);
            const auto focus = window ? road->accessibility().focused(*window) : std::nullopt;
            return focus ? road->accessibility().name(*focus).toStdString() : std::string("nothing");
        }()
        << "\n"
        << diagnosis();
}

// Notes typed, then a template chosen from the window's menu: its notes are
// written and shown, and the keyboard stays in the notes, not on the
// window's close button.
TEST_F(MeetingTemplatesEndToEndTest, ATemplateChosenLeavesTheKeyboardInTheNotes)
{
    recordMeeting();
    // A fatal assertion in recordMeeting() ends that helper but not this test, so the test has to
    // stop itself.
    if (HasFatalFailure())
        return;
    const int firstNotes = notes.completions();
    const auto window = road->window(kTemplatesLive);
    ASSERT_TRUE(window) << diagnosis();
    const auto summary = road->shown(QStringLiteral("Summary"), false, 10000, window);
    ASSERT_TRUE(summary) << road->shownElements(window).toStdString() << diagnosis();
    const auto field = clickIntoField(*summary);
    ASSERT_TRUE(field) << "the notes never took the keyboard\n" << diagnosis();
    // Remembered before the template is chosen. The final check compares names and not nodes, so
    // it still holds if the window rebuilds its notes field.
    const QString fieldName = road->accessibility().name(*field);
    const QString typed = QStringLiteral("Ask Dana about the budget");
    ASSERT_TRUE(road->keys().type(typed));
    // The typed words must be in the field before the menu opens, so that the template is chosen
    // over notes the user has edited.
    ASSERT_TRUE(waitUntil([&] { return road->accessibility().text(*field).contains(typed); }, 10000)) << diagnosis();
    AtspiClient& a = road->accessibility();
    // Serves the failure message at the end, naming whatever holds the keyboard.
    const auto focusedName = [&] {
        const auto shown = road->window(kTemplatesLive);
        const auto focus = shown ? a.focused(*shown) : std::nullopt;
        return focus ? a.name(*focus) : QStringLiteral("(nothing)");
    };
    ASSERT_TRUE(chooseFromTemplateMenu(kTemplatesLive, QStringLiteral("Action items"))) << diagnosis();
    // Once meta.json names the template the rewriting has been stored, which makes the completion
    // count below meaningful.
    ASSERT_TRUE(waitUntil(
        [&] {
            return meetingMeta().value(QStringLiteral("templateName")).toString() == QStringLiteral("Action items");
        },
        60000))
        << diagnosis();
    EXPECT_EQ(notes.completions(), firstNotes + 1);
    EXPECT_TRUE(waitUntil(
        [&] { return textOf(road->window(kTemplatesLive), QStringLiteral("Summary")).contains(kNotesLine); }, 10000))
        << "the template's notes do not show";
    // Three things must hold together: something is focused, it is a text field, and it has the
    // name noted earlier. The window's close button fails the second, another text field of a
    // different name the third.
    const auto focused = [&] {
        const auto shown = road->window(kTemplatesLive);
        const auto focus = shown ? a.focused(*shown) : std::nullopt;
        return focus && a.isFocusedTextField(*focus) && a.name(*focus) == fieldName;
    };
    // Polled, because the focus may move for a moment while the menu closes and the new notes are
    // put in.
    EXPECT_TRUE(waitUntil(focused, 10000)) << "the keyboard is on \"" << focusedName().toStdString() << "\", not in \""
                                           << fieldName.toStdString() << "\"" << diagnosis();
}

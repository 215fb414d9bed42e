// Requests and windows around a dictation into the terminal, with the real
// programs: the settings window the user asked for by a second start, a
// request answered by a click, then a request held back while the user
// dictates. Every request shown in the run is checked as the user reads it.
#include "ChatSurfaceEndToEnd.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

template <typename Base> class AfterDictation : public Base {
protected:
    /// The id of the first viewable window titled `name`, else of any.
    QString windowId(const QString& name, bool viewableOnly = true) const
    {
        QStringList arguments{QStringLiteral("search")};
        if (viewableOnly)
            arguments << QStringLiteral("--onlyvisible");
        arguments << QStringLiteral("--name") << QLatin1Char('^') + name + QLatin1Char('$');
        QByteArray output;
        if (this->run.desktop.run(QStringLiteral("xdotool"), arguments, &output) != 0)
            return {};
        return QString::fromLatin1(output.split('\n').value(0).trimmed());
    }

    ::testing::AssertionResult minimise(const QString& name)
    {
        const QString id = windowId(name);
        if (id.isEmpty() ||
            this->run.desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), id}) != 0)
            return ::testing::AssertionFailure() << "\"" << name.toStdString() << "\" could not be minimised";
        if (!WindowWatcher(this->run.desktop, name).waitViewable(false, 10000))
            return ::testing::AssertionFailure() << "\"" << name.toStdString() << "\" stayed on screen";
        return ::testing::AssertionSuccess();
    }

    /// Starts a dictation into the text field (the terminal), with the keys.
    ::testing::AssertionResult startDictation()
    {
        if (!this->run.field->focus() || !this->run.field->clear())
            return ::testing::AssertionFailure() << "the text field could not take the focus";
        if (!this->run.keys->press(DictationRun::kToggleKeys) || !this->run.waitForCapture(true))
            return ::testing::AssertionFailure() << "the shortcut did not start a recording\n"
                                                 << this->run.diagnosis();
        return ::testing::AssertionSuccess();
    }

    /// Speaks, ends the dictation and waits for its text in the field.
    ::testing::AssertionResult finishDictation()
    {
        if (!this->run.speak() || !this->run.keys->press(DictationRun::kToggleKeys))
            return ::testing::AssertionFailure() << "the sentence or the keys could not be sent";
        if (!this->run.field->waitForText(QString::fromLatin1(DictationRun::kSentence), 30000))
            return ::testing::AssertionFailure() << "the field got \"" << this->run.field->text().toStdString()
                                                 << "\"\n"
                                                 << this->run.diagnosis();
        return ::testing::AssertionSuccess();
    }

    /// A request for `command` shows whole above the recording window and
    /// is allowed by a click on Yes.
    void showsWholeAndIsAllowed(QProcess& hook, const QString& command, const QString& picture)
    {
        SCOPED_TRACE(picture.toStdString());
        ASSERT_TRUE(this->surfaceShown());
        ASSERT_TRUE(this->requestIsReadable(QStringLiteral("Bash command"), command, picture));
        ASSERT_TRUE(this->replyField()) << "no reply field beside the request";
        ASSERT_TRUE(this->clickOption(QStringLiteral("Yes")));
        EXPECT_TRUE(this->answered(hook, kAllow)) << this->run.diagnosis();
        ASSERT_TRUE(WindowWatcher(this->run.desktop, QStringLiteral("Agent")).waitViewable(false, 10000))
            << "the chat surface stayed after the answer";
    }

    std::unique_ptr<QProcess> request(const QString& session, const QString& command)
    {
        return this->startHookWith(
            QStringLiteral("claude"),
            QStringLiteral(R"({"session_id":"%1","cwd":"/srv/projects/demo","permission_mode":"default",)"
                           R"("hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"%2"}})")
                .arg(session, command)
                .toUtf8());
    }

    /// The steps that once left the panel broken: Settings by a second
    /// start, typed into; a request allowed by a click; Settings
    /// minimised; a request arriving while the user dictates into the
    /// terminal; then one more request.
    void theDeferredRequestAndTheNextShowWhole()
    {
        ASSERT_EQ(this->run.app->startSecondInstance(), 0) << this->run.diagnosis();
        ASSERT_TRUE(WindowWatcher(this->run.desktop, QStringLiteral("Settings")).waitViewable(true, 20000))
            << "the second start showed no settings\n"
            << this->run.diagnosis();
        // The Vocabulary page: its add field.
        const auto vocabulary = this->option(QStringLiteral("Vocabulary"));
        ASSERT_TRUE(vocabulary) << "no Vocabulary entry in the settings window";
        ASSERT_TRUE(this->accessibility->doAction(*vocabulary, QStringLiteral("Press")));
        std::optional<AtspiNode> field;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto root = this->accessibility->application(this->run.app->processId());
                field = root ? this->accessibility->find(*root,
                                                         [&](const AtspiNode& node) {
                                                             return this->accessibility->interfaces(node).contains(
                                                                        QStringLiteral("org.a11y.atspi.EditableText")) &&
                                                                    this->accessibility->hasState(
                                                                        node, AtspiClient::State::showing);
                                                         })
                             : std::nullopt;
                return field && !this->accessibility->screenExtents(*field).isEmpty();
            },
            20000))
            << "no text field in the settings window";
        ASSERT_TRUE(this->run.keys->click(this->accessibility->screenExtents(*field).center()));
        ASSERT_TRUE(waitUntil([&] { return this->accessibility->hasState(*field, AtspiClient::State::focused); },
                              10000));
        ASSERT_TRUE(this->run.keys->type(QStringLiteral("abc")));

        const QString command = QStringLiteral("rm -rf build");
        auto first = request(QStringLiteral("c0ffee-21"), command);
        ASSERT_TRUE(first);
        showsWholeAndIsAllowed(*first, command, QStringLiteral("chat-surface-first.png"));
        ASSERT_TRUE(minimise(QStringLiteral("Settings")));

        ASSERT_TRUE(startDictation());
        auto deferred = request(QStringLiteral("c0ffee-22"), command);
        ASSERT_TRUE(deferred);
        ASSERT_TRUE(waitUntil([&] { return this->run.app->lineArrival(QStringLiteral("c0ffee-22"), 0).has_value(); },
                              20000))
            << "the request never reached the application\n"
            << this->run.diagnosis();
        ASSERT_TRUE(finishDictation());
        showsWholeAndIsAllowed(*deferred, command, QStringLiteral("chat-surface-deferred.png"));

        auto next = request(QStringLiteral("c0ffee-23"), QStringLiteral("make check"));
        ASSERT_TRUE(next);
        showsWholeAndIsAllowed(*next, QStringLiteral("make check"), QStringLiteral("chat-surface-next.png"));
    }
};

using ChatSurfaceAfterDictationEndToEnd = AfterDictation<ChatSurfaceEndToEnd>;
using ChatSurfaceAfterDictationInMiniEndToEnd = AfterDictation<ChatSurfaceWithMiniWindowEndToEnd>;

TEST_F(ChatSurfaceAfterDictationEndToEnd, ARequestHeldBackByADictationAndTheNextShowWhole)
{
    theDeferredRequestAndTheNextShowWhole();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

TEST_F(ChatSurfaceAfterDictationInMiniEndToEnd, ARequestHeldBackByADictationAndTheNextShowWhole)
{
    theDeferredRequestAndTheNextShowWhole();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// A second start right after a dictation shows the minimised settings: the
// dictation's text stays whole in the field, and the settings take the
// keyboard once it is in.
TEST_F(ChatSurfaceAfterDictationEndToEnd, ASecondStartRightAfterADictationShowsTheSettings)
{
    ASSERT_EQ(run.app->startSecondInstance(), 0) << run.diagnosis();
    ASSERT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Settings")).waitViewable(true, 20000))
        << "the second start showed no settings\n"
        << run.diagnosis();
    ASSERT_TRUE(minimise(QStringLiteral("Settings")));
    ASSERT_TRUE(startDictation());
    ASSERT_TRUE(finishDictation());
    ASSERT_EQ(run.app->startSecondInstance(), 0) << run.diagnosis();
    EXPECT_TRUE(WindowWatcher(run.desktop, QStringLiteral("Settings")).waitViewable(true, 10000))
        << "the settings stayed minimised\n"
        << run.diagnosis();
    EXPECT_TRUE(waitUntil([&] { return focusedWindowName().startsWith(QStringLiteral("Settings")); }, 20000))
        << "the keyboard stayed with \"" << focusedWindowName().toStdString() << "\"";
    EXPECT_EQ(run.field->text(), QString::fromLatin1(DictationRun::kSentence));
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

} // namespace

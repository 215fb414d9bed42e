/*
 * Checks what the chat window tells assistive technology when the agent asks for something. A fake
 * source holds the state and the view follows it; a recorder counts the alerts and any other
 * announcement events. Each new request must give exactly one alert, and redrawing the same
 * request must give none.
 */
#include "FakeChatSurfaceSource.h"
#include "FakeHtmlView.h"
#include "support/AnnouncementRecorder.h"
#include "ui/agent/ChatSurfaceWindowView.h"
#include "ui/kit/ManualScheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace velm {

TEST(ChatSurfaceAnnouncementsTest, EachArrivingRequestIsToldOnceWithTheAgentAndWhatItAsks)
{
    test::FakeChatSurfaceSource source;
    source.summary = QStringLiteral("Working on it");
    test::ManualScheduler scheduler;
    ChatSurfaceWindowView view(source, scheduler,
                               [](const HtmlViewOptions&, QWidget* parent) { return new test::FakeHtmlView(parent); });
    view.setAnimated(false);
    view.resize(560, 680);
    view.show();
    QCoreApplication::processEvents();
    // Created after the window is shown and its first events have run, so the counts begin with
    // the requests.
    test::AnnouncementRecorder recorder;

    PermissionData request;
    request.permissionId = QStringLiteral("p1");
    request.toolName = QStringLiteral("Bash");
    request.details = QStringLiteral("ls");
    source.state.permission = request;
    // Changing the state by hand tells the view nothing; announce() makes it look again.
    source.announce();
    ASSERT_EQ(recorder.alerts.size(), 1);
    EXPECT_TRUE(recorder.alerts[0].contains(QStringLiteral("Claude Code"))) << recorder.alerts[0].toStdString();
    EXPECT_TRUE(recorder.alerts[0].contains(QStringLiteral("Bash command"))) << recorder.alerts[0].toStdString();

    // The same request re-read (the user picks an option, the text fades)
    // is not told again.
    source.setSelectedOptions({QStringLiteral("Yes")});
    source.setTextOpacity(0.5);
    source.setTextOpacity(1);
    EXPECT_EQ(recorder.alerts.size(), 1);

    ElicitationData questions;
    ElicitationQuestion question;
    question.question = QStringLiteral("Which database?");
    questions.questions = {question};
    source.state.permission.reset();
    source.state.elicitation = questions;
    source.announce();
    ASSERT_EQ(recorder.alerts.size(), 2);
    EXPECT_TRUE(recorder.alerts[1].contains(QStringLiteral("Which database?"))) << recorder.alerts[1].toStdString();

    // Answered: nothing waits, nothing is told; a later request is told anew.
    source.state.elicitation.reset();
    source.announce();
    // The same request with the same id "p1" is told a second time, since nothing was waiting in
    // between.
    source.state.permission = request;
    source.announce();
    EXPECT_EQ(recorder.alerts.size(), 3);
    EXPECT_EQ(recorder.otherEvents, 0);
}

} // namespace velm

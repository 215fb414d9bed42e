// Hand-run timing of the chat surface: from a request's payload landing in
// the agent inbox to the surface's first frame on screen, with the message
// view kept, against a budget of 250 ms; the first showing, which makes the
// view, is reported apart; and the memory the kept view holds (the figures
// keep the names they had when the message was a web view). Then
// the GUI thread's longest stall while hostile messages stream into the
// bubble (rich text, and the plain text stand-in), against 100 ms.
// xvfb-run -a build/tests/ui/agent/velm_chat_surface_bench [requests]
#include "agent/AgentSessionManager.h"
#include "agent/AgentTestSupport.h"
#include "ui/agent/ChatSurfacePanel.h"
#include "ui/agent/ChatSurfaceSource.h"
#include "ui/agent/ChatSurfaceWindowView.h"
#include "ui/agent/FakeChatSurfaceSource.h"
#include "ui/kit/ManualScheduler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../../../support/BenchFigure.h"
#include "../../../support/ProcessMemory.h"
#include "../../../support/GuiThreadWatchdog.h"

using namespace velm;

namespace {

/// The surface's source over the real manager, as the application's is.
class ManagerSource final : public ChatSurfaceSource {
public:
    // Relays the manager's signal straight into `changed`, so whoever listens to this source
    // re-reads the getters, which fetch live values from the manager. Only a reference is kept, so
    // the manager must outlive this object.
    explicit ManagerSource(AgentSessionManager& manager) : m_manager(manager)
    {
        connect(&manager, &AgentSessionManager::stateChanged, this, &ChatSurfaceSource::changed);
    }
    // There is no separate waiting flag: a reply counts as awaited exactly while the manager has a
    // displayed session id.
    bool isAwaitingReply() const override { return !m_manager.displayedSessionId().isEmpty(); }
    QString agentName() const override { return m_manager.agentName(); }
    QString agentProject() const override { return m_manager.agentProject(); }
    QString agentBranch() const override { return m_manager.agentBranch(); }
    QString agentTitle() const override { return m_manager.agentTitle(); }
    QString summaryText() const override { return m_manager.summaryText(); }
    const AgentPromptState& prompt() const override { return m_manager.prompt(); }
    bool bypassMode() const override { return m_manager.bypassMode(); }
    int activeSessionCount() const override { return int(m_manager.activeSessionIds().size()); }
    std::optional<AgentLayoutHint> layoutHint() const override { return m_manager.layoutHint(); }
    void setLayoutHint(const std::optional<AgentLayoutHint>& hint) override { m_manager.setLayoutHint(hint); }
    // Opacity is fixed at 1 and the two setters below drop their values, so nothing the surface
    // writes there comes back to it through the source.
    double textOpacity() const override { return 1; }
    void setTextOpacity(double) override {}
    void setContentWidth(double) override {}
    void setPendingMessage(const QString& text) override { m_manager.setPendingMessage(text); }
    void setSelectedOptions(const QSet<QString>& options) override { m_manager.setSelectedOptions(options); }
    void setElicitationAnswers(int index, const QSet<QString>& answers) override
    {
        m_manager.setElicitationAnswers(index, answers);
    }
    void setElicitationQuestionIndex(int index) override { m_manager.setElicitationQuestionIndex(index); }
    void setOptionFocusIndex(int index) override { m_manager.setOptionFocusIndex(index); }
    // Sending, cancelling and disabling from the surface do nothing here. The benchmark answers
    // each request on the manager itself, in the loop in `main`.
    void postSendMessage() override {}
    void postCancelSend() override {}
    void revokeBypassMode() override {}
    void disableCurrentSession() override {}
    void askToDisableForSession(const QString&, QWidget*, std::function<void()>) override {}

private:
    AgentSessionManager& m_manager;
};

/// Notes the first paint of the panel's content after each showing.
class FirstFrame : public QObject {
public:
    // Stays null until `main` points it at the request timer; paints seen before that are not
    // recorded.
    QElapsedTimer* clock = nullptr;
    // -1 means no paint since the last reset. `main` sets it back before each request, which arms
    // the filter again.
    qint64 paintedNs = -1;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Later paints of the same showing fail the `paintedNs < 0` test, so the first frame's
        // time is kept.
        if (event->type() == QEvent::Paint && paintedNs < 0 && clock)
            paintedNs = clock->nsecsElapsed();
        // Returning false lets the paint event go on to the view; true would swallow it and the
        // view would not draw.
        return false;
    }
};

// Builds one permission request. The inner request is itself compact JSON, stored as a string in
// `message`. Index 3 gives request `bench-3`, session `s-3` and a response file ending in
// `bench-3-response.txt`, so no two requests of a run share an id or a session.
QByteArray payload(int index, const test::AgentSandbox& sandbox)
{
    const QString id = QStringLiteral("bench-%1").arg(index);
    QJsonObject request{{"toolName", "Bash"},
                        {"summary", "Run command?"},
                        {"details", QStringLiteral("npm test -- --shard=%1/20").arg(index)}};
    QJsonObject object{{"kind", "update"},
                       {"agent", "claude-code"},
                       {"requestId", id},
                       {"sessionId", QStringLiteral("s-%1").arg(index)},
                       {"status", "permission"},
                       {"project", "demo"},
                       {"branch", "main"},
                       {"message", QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact))},
                       {"responseFile", sandbox.exchange() + "/" + id + "-response.txt"}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it returns the
// upper of the two middle values: for four values index 2, the third smallest. An empty list gives
// 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

/// The longest the GUI thread stalls while `message` streams into a bubble
/// in five growing steps.
double worstStreamingStall(const QString& message, bool plain)
{
    test::FakeChatSurfaceSource source;
    test::ManualScheduler scheduler;
    source.summary = QStringLiteral("first");
    auto view = plain ? std::make_unique<ChatSurfaceWindowView>(
                            source, scheduler, [](const HtmlViewOptions&, QWidget*) { return nullptr; })
                      : std::make_unique<ChatSurfaceWindowView>(source, scheduler);
    view->setAnimated(false);
    view->resize(560, 680);
    view->show();
    // The first showing is handled before the watchdog exists, so the cost of making and showing
    // the window does not count as a stall.
    QCoreApplication::processEvents();
    test::GuiThreadWatchdog watchdog;
    for (int step = 1; step <= 5; ++step) {
        // Each step is a longer prefix of the same message, cut without regard to its markup. For
        // 1,050,000 characters the steps are 210,000, 420,000 and so on, and the fifth is the
        // whole text.
        source.summary = message.left(message.size() * step / 5);
        source.announce();
        QCoreApplication::processEvents();
    }
    // Events run for another 300 ms while the watchdog is still alive, so work that the last step
    // put off is measured too.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(watchdog.worstStall().count());
}

void benchmarkHostileMessages()
{
    QString table;
    // Row 1 holds the dashes that Markdown needs under a header row to read the lines as a table.
    // That leaves one header and 20 body rows of 10,000 cells each.
    for (int row = 0; row < 22; ++row) {
        QStringList cells;
        for (int column = 0; column < 10'000; ++column)
            cells << (row == 1 ? QStringLiteral("-") : QStringLiteral("c%1").arg(column % 100));
        table += QStringLiteral("|") + cells.join(u'|') + QStringLiteral("|\n");
    }
    // 15 characters repeated 70,000 times make 1,050,000 characters without a line break.
    const QString words = QStringLiteral("streamed words ").repeated(70'000);
    // All the markers stand on one line, so the closing words sit 20,000 quote levels deep.
    const QString quotes = QStringLiteral("> ").repeated(20'000) + QStringLiteral("deep words");
    QString tall;
    for (int row = 0; row < 400; ++row)
        tall += QStringLiteral("|") + QStringList(64, row == 1 ? QStringLiteral("-") : QStringLiteral("x")).join(u'|') +
                QStringLiteral("|\n");
    // `message` is a reference, so the strings above must live as long as this array.
    const struct {
        const char* name;
        const QString& message;
    } cases[] = {{"10000-column-table", table}, {"1mb-words", words}, {"20000-nested-quotes", quotes},
                   {"64-column-400-row-table", tall}};
    for (const auto& c : cases) {
        // Each message runs once as rich and once as plain text, each time in a newly made view,
        // so no run inherits layout from another.
        for (const bool plain : {false, true}) {
            const double stall = worstStreamingStall(c.message, plain);
            const QString name = QStringLiteral("agent-message-%1-%2-worst-gui-stall")
                                     .arg(QLatin1String(c.name), plain ? QStringLiteral("plain") : QStringLiteral("rich"));
            std::printf("%s streamed into the bubble (%s): longest GUI stall %.0f ms (budget 100 ms)\n", c.name,
                        plain ? "plain text" : "rich text", stall);
            velm::bench::benchAtMost(name.toUtf8().constData(), stall, "ms", 100);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // At least two requests run, because the first is reported apart and the `max_element` calls
    // below need one warm entry to dereference. An argument that is not a number reads as 0 and
    // becomes 2.
    const int requests = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;

    // Sandbox and clock are declared before the manager that is built on them, so they are
    // destroyed after it.
    test::AgentSandbox sandbox;
    test::FakeReplyClock clock;
    AgentSessionManager manager(sandbox.dependencies(clock));
    manager.start();
    ManagerSource source(manager);

    QWidget recording(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    recording.setGeometry(200, 800, 429, 120);
    recording.show();
    ChatSurfacePanel panel(source, DelayScheduler::qtTimers(), nullptr);
    FirstFrame frame;
    panel.view().installEventFilter(&frame);

    QElapsedTimer timer;
    frame.clock = &timer;
    std::vector<double> warm, visible;
    double firstShow = 0, firstVisible = 0;
    velm::bench::ProcessMemory beforeView, withView;
    for (int i = 0; i < requests; ++i) {
        // The controller's part: attach and show once the request is displayed.
        QMetaObject::Connection shown = QObject::connect(&manager, &AgentSessionManager::stateChanged, &panel, [&] {
            // `stateChanged` can arrive more than once per request. The panel is shown on the
            // first one with a displayed session, and later ones find it visible and return.
            if (manager.displayedSessionId().isEmpty() || panel.isVisible())
                return;
            // The fade is reset before the panel shows, since the wait loop below reads an opacity
            // above 0 as the sign that the fade has begun.
            panel.resetFadeIn();
            panel.attach(recording);
            panel.show();
        });
        if (i == 0)
            beforeView = velm::bench::processMemory();
        // The old paint time is cleared before the timer starts and the payload lands; otherwise
        // the wait loop could take the previous request's frame for this one.
        frame.paintedNs = -1;
        timer.start();
        sandbox.dropPayload(QStringLiteral("bench-%1.json").arg(i), payload(i, sandbox));
        QElapsedTimer limit;
        limit.start();
        // Waits for both the first paint and the start of the fade. The 30 s limit keeps a request
        // that does not show from hanging the run.
        while ((frame.paintedNs < 0 || panel.windowOpacity() <= 0) && limit.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double painted = frame.paintedNs / 1e6;
        // Read after the loop, so it covers whichever of the two conditions came last, while
        // `painted` was stamped inside the paint event itself.
        const double faded = timer.nsecsElapsed() / 1e6;
        // Each pass makes its own connection. Without this they would pile up, and the state
        // changes caused by the reply below could show the panel again.
        QObject::disconnect(shown);
        if (i == 0) {
            firstShow = painted;
            firstVisible = faded;
            withView = velm::bench::processMemory();
        } else {
            warm.push_back(painted);
            visible.push_back(faded);
        }
        // Answered: the request leaves and the panel hides, as after a reply.
        manager.setPendingMessage(QStringLiteral("1"));
        manager.sendPendingMessage();
        // The panel must be hidden before the next pass, because the handler above returns early
        // while it is visible.
        panel.detach(true);
        QCoreApplication::processEvents();
    }
    std::printf("first showing (makes the message view): first frame %.1f ms, faded in at %.1f ms\n", firstShow,
                firstVisible);
    velm::bench::benchFigure("first-showing-first-frame", firstShow, "ms");
    std::printf("kept message view, %zu requests: first frame median %.1f ms, worst %.1f ms (budget 250 ms)\n",
                warm.size(), median(warm), *std::max_element(warm.begin(), warm.end()));
    velm::bench::benchAtMost("warm-html-view-first-frame-median", median(warm), "ms", 250);
    std::printf("kept message view: visible (fade begun) median %.1f ms, worst %.1f ms\n", median(visible),
                *std::max_element(visible.begin(), visible.end()));
    // The difference between the readings before and after the first showing, so it also includes
    // whatever else that showing allocated.
    std::printf("memory the kept message view holds: %s (no helper processes)\n",
                velm::bench::describeMemory(withView.over(beforeView)).c_str());
    velm::bench::benchMemory("warm-html-view", withView.over(beforeView));
    benchmarkHostileMessages();
    return 0;
}

// An agent's request shown by the real application: from the hook program
// given its request to the application showing it, for a request with no
// dictation before it and for the one that follows a reply the user
// dictated (the agent's next step right after the answer). The median of
// a few rounds each. Run by hand or through scripts/bench:
//   build/tests/e2e/velm_agent_reply_bench [rounds]
#include "DictationRun.h"
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include "../../support/BenchFigure.h"
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace velm::test;

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class Hooks {
public:
    explicit Hooks(DictationRun& run) : m_run(run)
    {
        QFile file(QStringLiteral(VELM_E2E_BRONTEL_FIXTURES "/grok/pre-tool-use.json"));
        if (file.open(QIODevice::ReadOnly))
            m_request = file.readAll();
    }

    /// Starts a hook with the request; the milliseconds until the
    /// application shows it, or none.
    std::optional<double> ask()
    {
        auto hook = std::make_unique<QProcess>();
        hook->setProcessEnvironment(m_run.desktop.environment());
        hook->setWorkingDirectory(m_run.desktop.home());
        hook->start(QStringLiteral(VELM_E2E_BRONTEL), {QStringLiteral("grok")});
        if (m_request.isEmpty() || !hook->waitForStarted())
            return std::nullopt;
        const qint64 askedNs = monotonicNs();
        hook->write(m_request);
        hook->closeWriteChannel();
        m_hooks.push_back(std::move(hook));
        // The permission's text is read as the request is put on screen.
        std::optional<qint64> shownNs;
        if (!waitUntil(
                [&] {
                    shownNs = m_run.app->lineArrival(QStringLiteral("Permission: Raw message"), askedNs);
                    return shownNs.has_value();
                },
                20000))
            return std::nullopt;
        return double(*shownNs - askedNs) / 1e6;
    }

    /// The agent is done with its requests: each hook ends, and the
    /// application lets them go.
    bool endAll()
    {
        const qint64 sinceNs = monotonicNs();
        const int count = int(m_hooks.size());
        for (const auto& hook : m_hooks) {
            hook->kill();
            hook->waitForFinished();
        }
        m_hooks.clear();
        return waitUntil(
            [&] { return m_run.app->lineCount(QStringLiteral("exited, dismissing session"), sinceNs) >= count; },
            10000);
    }

private:
    DictationRun& m_run;
    QByteArray m_request;
    std::vector<std::unique_ptr<QProcess>> m_hooks;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    DictationRun run;
    const QString error = run.start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    Hooks hooks(run);
    std::vector<double> plain;
    std::vector<double> afterReply;
    for (int round = 0; round < rounds; ++round) {
        // Past the moment a finished dictation holds requests back for.
        spinFor(2500);
        const std::optional<double> first = hooks.ask();
        const qint64 dictatedNs = monotonicNs();
        const bool dictated =
            first && run.keys->press(DictationRun::kToggleKeys) && run.waitForCapture(true) && run.speak() &&
            run.keys->press(DictationRun::kToggleKeys) &&
            waitUntil(
                [&] {
                    return run.app->lineArrival(QStringLiteral("Agent reply draft filled from dictation"), dictatedNs)
                        .has_value();
                },
                30000);
        // The reply went out and the agent's hook ended; its next request comes at once.
        const std::optional<double> next = dictated && hooks.endAll() ? hooks.ask() : std::nullopt;
        if (!first || !next || !hooks.endAll()) {
            std::fprintf(stderr, "round %d failed\n%s\n", round, run.diagnosis().c_str());
            return 1;
        }
        std::printf("round %d: a request shown in %.1f ms, the one after a dictated reply in %.1f ms\n", round, *first,
                    *next);
        plain.push_back(*first);
        afterReply.push_back(*next);
    }
    velm::bench::benchAtMost("agent-request-shown", median(plain), "ms", 100);
    velm::bench::benchAtMost("agent-request-after-dictated-reply-shown", median(afterReply), "ms", 100);
    return run.app->stop() == 0 ? 0 : 1;
}

#include "app/UsageStatisticsWiring.h"

#include "database/RecordingStatistics.h"
#include "platform/linux/AtspiFocusedElementReader.h"
#include "ui/stats/FocusedDocumentFinder.h"
#include "ui/stats/SocialPostSharer.h"
#include "ui/stats/StatsShareOverlay.h"
#include "ui/stats/TypingSpeedTestOverlay.h"
#include "ui/stats/WeeklyStatsModel.h"
#include "ui/stats/WeeklyStatsView.h"

#include <QPointer>

namespace velm {

namespace {

/// The statistics' clock: the system's, or the moment (ISO 8601, local time)
/// that VELMORANDINE_STATISTICS_NOW names, which the end-to-end tests set so
/// that the week they fill is the week counted, whenever they run.
std::function<QDateTime()> statisticsClock()
{
    const QDateTime pinned =
        QDateTime::fromString(qEnvironmentVariable("VELMORANDINE_STATISTICS_NOW"), Qt::ISODate);
    if (pinned.isValid())
        return [pinned] { return pinned; };
    return [] { return QDateTime::currentDateTime(); };
}

/// The recording database's two statistics reads (blocking; run off the main thread).
class DatabaseStatsQueries final : public StatsQueries {
public:
    explicit DatabaseStatsQueries(DatabaseManager& database) : m_statistics(database) {}
    RecordingStats weeklyStats(const QDateTime& from, const QDateTime& to, double typingWordsPerMinute) override
    {
        return m_statistics.weeklyStats(from, to, typingWordsPerMinute);
    }
    RecordingStats allTimeStats(double typingWordsPerMinute) override
    {
        return m_statistics.allTimeStats(typingWordsPerMinute);
    }

private:
    RecordingStatistics m_statistics;
};

/// Where no accessibility reader exists: nothing is ever on screen.
class NoDocuments final : public BrowserDocumentFinder {
public:
    void findDocuments(QObject*, std::function<void(QVector<BrowserDocument>)> done) override { done({}); }
};

/// The composer checks always name the process they read, so the worker's
/// reader never asks which application is in front.
class UnaskedFrontmost final : public FrontmostApplicationSource {
public:
    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    void setChangeHandler(std::function<void()>) override {}
};

/// An accessibility reader of its own for the finder's worker thread.
class WorkerFocusedElementReader final : public FocusedElementReader {
public:
    std::shared_ptr<AccessibleElement> focusedAXElement(std::optional<qint32> processIdentifier) override
    {
        return m_reader.focusedAXElement(processIdentifier);
    }

private:
    UnaskedFrontmost m_frontmost;
    AtspiFocusedElementReader m_reader{m_frontmost};
};

} // namespace

UsageStatisticsWiring::UsageStatisticsWiring(Dependencies dependencies)
    : m_deps(std::move(dependencies)), m_queries(std::make_unique<DatabaseStatsQueries>(m_deps.database)),
      m_image(m_deps.pasteboard), m_keys(m_deps.sendPaste)
{
    if (m_deps.frontmost)
        m_finder = std::make_unique<FocusedDocumentFinder>(
            *m_deps.frontmost, [] { return std::make_unique<WorkerFocusedElementReader>(); });
    else
        m_finder = std::make_unique<NoDocuments>();
    m_sharer = std::make_unique<SocialPostSharer>(
        SocialPostSharer::Dependencies{*m_finder, m_image, m_keys, m_timer, m_opener, {}});
}

UsageStatisticsWiring::~UsageStatisticsWiring() = default;

std::function<QWidget*(QWidget* parent)> UsageStatisticsWiring::panelFactory()
{
    return [this](QWidget* parent) -> QWidget* {
        auto* model = new WeeklyStatsModel(
            {*m_queries, m_deps.defaults, m_deps.bus, m_shareState, m_typingTestState, statisticsClock()});
        auto* view = new WeeklyStatsView(*model, parent);
        model->setParent(view);
        return view;
    };
}

WindowViewFactory UsageStatisticsWiring::withOverlays(WindowViewFactory settingsFactory)
{
    return
        [this, settingsFactory = std::move(settingsFactory)](QWidget* window, std::function<void()> close) -> QWidget* {
            QWidget* root = settingsFactory(window, std::move(close));
            if (root && !root->property("velmStatisticsOverlays").toBool()) {
                root->setProperty("velmStatisticsOverlays", true);
                StatsShareSheet::Actions actions;
                actions.share = [sharer = m_sharer.get()](const QByteArray& png, bool isAllTime) {
                    sharer->share(png, isAllTime);
                };
                new StatsShareOverlay(m_shareState, root, actions);
                new TypingSpeedTestOverlay(m_typingTestState, m_deps.defaults, root);
            }
            return root;
        };
}

} // namespace velm

#pragma once

#include "history/Recording.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/list/MeetingsListPorts.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace velm {

class HistoryManager;
class MeetingTemplateManager;
class NotificationCenter;

/// The Meetings page's behaviour without its widgets: the debounced search
/// (300 ms of quiet, an empty text at once) and the text of the results
/// shown, the first page when the page shows and after a deletion, the next
/// page once the last loaded row shows, the fallback titles and the empty
/// state's choice. Main thread only.
class MeetingsListController : public QObject {
    Q_OBJECT
public:
    static constexpr double kSearchDelay = 0.3;

    enum class EmptyVariant { noResults, needsSetup, noMeetings };

    struct Dependencies {
        HistoryManager& history;
        NotificationCenter& bus;
        DelayScheduler& delays;
        /// Template names for fallback titles; none: stored names only.
        const MeetingTemplateManager* templates = nullptr;
    };

    explicit MeetingsListController(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingsListController() override;

    HistoryManager& history() const { return m_deps.history; }

    const QString& searchText() const { return m_searchText; }
    /// Every change cancels the pending search and starts the wait again.
    void setSearchText(const QString& text);
    /// The search text of the results loaded last.
    const QString& appliedSearchText() const { return m_appliedSearchText; }
    /// The applied text holds more than spaces and tabs.
    bool isSearching() const;
    /// The free words of the search text, for highlighting.
    QString highlightText() const;

    /// The first page for the current search text (the page came on screen).
    void reload();
    /// The first page again with the filters in force and the current text
    /// (after a deletion, or once a meeting being processed is saved).
    void reloadKeepingFilters();
    /// The next page when `recording` is the last one loaded.
    void loadMoreIfLast(const QUuid& recordingID);

    QString fallbackTitle(const Recording& recording) const;
    static EmptyVariant emptyVariant(bool searching, bool needsSetup);

    /// Searches started (the history asked), for tests and benchmarks.
    int searchesStarted() const { return m_searchesStarted; }

signals:
    void searchTextChanged(const QString& text);
    void appliedSearchTextChanged(const QString& text);

private:
    void runSearch(const QString& text, quint64 generation);

    Dependencies m_deps;
    QString m_searchText;
    QString m_appliedSearchText;
    quint64 m_searchGeneration = 0;
    std::shared_ptr<DelayScheduler::Handle> m_pendingSearch;
    int m_searchesStarted = 0;
    QObject m_observerContext;
};

} // namespace velm

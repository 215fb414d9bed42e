/*
 * Turns typed search text, page showings, deletions and the last row coming into view into filter
 * and paging requests on the history manager. Each text change raises a generation number that is
 * checked both when the delayed search starts and when its answer arrives, so only the newest
 * search moves the applied text. The recordings themselves stay in the history manager; this class
 * adds the texts, the fallback titles and the choice of empty state.
 */
#include "ui/meeting/list/MeetingsListController.h"

#include "database/RecordingFilters.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "modes/Mode.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

namespace velm {

namespace {

RecordingFilters meetingsListFilters(const QString& searchText)
{
    RecordingFilters filters;
    filters.kind = QStringLiteral("meeting");
    filters.searchText = searchText;
    return filters;
}

bool isBlankMeetingsSearch(const QString& text)
{
    // An empty text skips the loop and counts as blank. So does " \t", while a line break makes
    // the text a real search.
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    return true;
}

} // namespace

MeetingsListController::MeetingsListController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    m_deps.bus.addObserver(QString(notifications::recordingDeleted), &m_observerContext,
                           [this](const Notification&) { reloadKeepingFilters(); });
}

MeetingsListController::~MeetingsListController()
{
    // Both the bus callback and the delayed search capture this object, so neither may outlive it.
    m_deps.bus.removeObservers(&m_observerContext);
    if (m_pendingSearch)
        m_pendingSearch->cancel();
}

void MeetingsListController::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged(text);
    if (m_pendingSearch)
        m_pendingSearch->cancel();
    m_pendingSearch.reset();
    // Cancelling stops only a search still waiting. If "a" (1) is already loading when "ab" (2) is
    // typed, the answer to 1 no longer matches and is ignored.
    const quint64 generation = ++m_searchGeneration;
    if (isBlankMeetingsSearch(text)) {
        runSearch(text, generation);
        return;
    }
    m_pendingSearch = m_deps.delays.schedule(kSearchDelay, [this, text, generation] { runSearch(text, generation); });
}

void MeetingsListController::runSearch(const QString& text, quint64 generation)
{
    if (generation != m_searchGeneration)
        return;
    ++m_searchesStarted;
    // The load belongs to the history manager; only its answer to this
    // search, if no newer one came meanwhile, moves the applied text.
    QCoro::connect(m_deps.history.setMeetingFilters(meetingsListFilters(text)), this, [this, text, generation] {
        if (generation != m_searchGeneration || text == m_appliedSearchText)
            return;
        m_appliedSearchText = text;
        emit appliedSearchTextChanged(text);
    });
}

void MeetingsListController::reload()
{
    QCoro::connect(m_deps.history.setMeetingFilters(meetingsListFilters(m_searchText)), this, [] {});
}

void MeetingsListController::reloadKeepingFilters()
{
    // The filters in force are copied whole and only the text is replaced; reload() instead starts
    // from default filters of the meeting kind.
    RecordingFilters filters = m_deps.history.currentMeetingFilters();
    filters.searchText = m_searchText;
    QCoro::connect(m_deps.history.setMeetingFilters(std::move(filters)), this, [] {});
}

void MeetingsListController::loadMoreIfLast(const QUuid& recordingID)
{
    const QList<Recording>& loaded = m_deps.history.meetingRecordings();
    if (loaded.isEmpty() || loaded.last().id != recordingID)
        return;
    // The last row can be shown repeatedly, so a page already loading or a finished list must not
    // cause another request.
    if (!m_deps.history.meetingHasMore() || m_deps.history.meetingIsLoadingMore())
        return;
    QCoro::connect(m_deps.history.loadMoreMeetings(), this, [] {});
}

bool MeetingsListController::isSearching() const
{
    // Judged by the applied text, since during the wait the list still shows the earlier results.
    return !isBlankMeetingsSearch(m_appliedSearchText);
}

QString MeetingsListController::highlightText() const
{
    return RecordingFilters::freeText(m_searchText);
}

QString MeetingsListController::fallbackTitle(const Recording& recording) const
{
    static const RecordingMetadata kNoMetadata;
    const RecordingMetadata& metadata = recording.metadata ? *recording.metadata : kNoMetadata;
    // The template's current name wins, then the name stored with the recording. With neither, the
    // title falls to "Summary", the mode's name and at last "Meeting".
    if (metadata.templateKey && !metadata.templateKey->isEmpty()) {
        if (m_deps.templates) {
            if (const auto found = m_deps.templates->templateForKey(*metadata.templateKey))
                return MeetingTemplate::localizedName(found->name, found->key);
        }
        if (metadata.templateName && !metadata.templateName->isEmpty())
            return MeetingTemplate::localizedName(*metadata.templateName);
    }
    if (metadata.llmResult && !metadata.llmResult->isEmpty())
        return QCoreApplication::translate("MeetingsListView", "Summary");
    if (!metadata.modeName.isEmpty())
        return Mode::displayName(metadata.modeName);
    return QCoreApplication::translate("MeetingsListView", "Meeting");
}

MeetingsListController::EmptyVariant MeetingsListController::emptyVariant(bool searching, bool needsSetup)
{
    if (searching)
        return EmptyVariant::noResults;
    return needsSetup ? EmptyVariant::needsSetup : EmptyVariant::noMeetings;
}

} // namespace velm

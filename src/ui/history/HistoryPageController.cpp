/*
 * Drives the History page from three inputs: notifications from the bus, calls from the page, and
 * an event filter on the whole application. Search text passes through a delay and a generation
 * check before it reaches the store, and a searching flag spans the wait for the result. Store
 * work runs in detached coroutines that are handed the controller pointer as a parameter. The
 * selection is read from and cleared in the store, often one event-loop turn later through a zero
 * timer, while copy state and search text are kept here. pageShown and pageHidden form a pair that
 * installs and removes the filter.
 */
#include "ui/history/HistoryPageController.h"

#include "history/HistoryManager.h"
#include "history/RecordingPlaybackManager.h"
#include "input/PasteClipboard.h"
#include "ui/history/HistoryListRules.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace velm {

namespace {

/// Runs a task to its end without keeping it: the work belongs to the store.
void detach(QCoro::Task<void> task)
{
    QCoro::connect(std::move(task), qApp, [] {});
}

// Overload for tasks that yield a value; the generic callback accepts the result and drops it.
template <typename T> void detach(QCoro::Task<T> task)
{
    QCoro::connect(std::move(task), qApp, [](auto&&) {});
}

} // namespace

HistoryPageController::HistoryPageController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    auto& bus = m_deps.bus;
    bus.addObserver(QString(notifications::recordingDeleted), &m_observerContext, [this](const Notification& note) {
        const auto& shown = m_deps.history.fullScreenRecording();
        if (!shown)
            return;
        // The note carries either one id or a list of ids, so both forms are tried. A note without
        // an object, as the select-all deletion posts, matches neither branch.
        if (note.object.canConvert<QUuid>() && note.object.value<QUuid>() == shown->id)
            closeFullScreen();
        else if (note.object.canConvert<QList<QUuid>>() && note.object.value<QList<QUuid>>().contains(shown->id))
            closeFullScreen();
    });
    bus.addObserver(QString(notifications::startTranscribeFromFile), &m_observerContext,
                    [this](const Notification&) { setSearchFieldFocused(false); });
    bus.addObserver(QString(notifications::settingsTabReselected), &m_observerContext, [this](const Notification&) {
        if (m_infoSheetRecording)
            setInfoSheetRecording(std::nullopt);
        auto& history = m_deps.history;
        if (history.fullScreenRecording()) {
            // The order matters: clearPageSelection puts the full-screen recording back after
            // clearing, so the view has to be closed after it, not before.
            clearPageSelection();
            closeFullScreen();
            m_deps.playback.pause();
            return;
        }
        // With nothing selected the reselected tab does nothing more, and playback is left as it
        // is.
        if (!history.selectedRecording() && history.selectedRecordingIDs().isEmpty())
            return;
        clearPageSelection();
        m_deps.playback.pause();
    });
    connect(&m_deps.history, &HistoryManager::deletionFailed, this, &HistoryPageController::deletionFailed);
}

HistoryPageController::~HistoryPageController()
{
    if (m_filterInstalled)
        qApp->removeEventFilter(this);
}

void HistoryPageController::pageShown(QWidget* page)
{
    m_page = page;
    // The flag starts out true, so on a first showing this emits nothing; on later ones it
    // announces the reload.
    setSearching(true);
    // The text is cleared directly instead of through setSearchText, which would also schedule a
    // delayed search beside the immediate load below.
    m_searchText.clear();
    emit searchTextChanged(m_searchText);
    // Coroutine lambdas take what they use as parameters: captures would
    // die with the lambda object before the task ends.
    auto load = [](HistoryPageController* self) -> QCoro::Task<void> {
        auto searching = self->m_deps.history.search(QString(), true);
        co_await searching;
        self->setSearching(false);
    };
    detach(load(this));
    // The flag keeps a second pageShown without a pageHidden between them from installing the
    // filter again.
    if (!m_filterInstalled) {
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }
}

void HistoryPageController::pageHidden()
{
    if (m_filterInstalled) {
        qApp->removeEventFilter(this);
        m_filterInstalled = false;
    }
    if (m_pendingSearch)
        m_pendingSearch->cancel();
    // Any delayed search still holding the old number now fails the check in runSearch. A store
    // search that has already started is not stopped by this.
    ++m_searchGeneration;
    m_searchText.clear();
    emit searchTextChanged(m_searchText);
    setShiftHeld(false);
    // Runs on the next event-loop turn. The lambda captures only the store, which is also the
    // timer's context, so it does not depend on this controller still existing.
    QTimer::singleShot(0, &m_deps.history, [history = &m_deps.history] { history->clearSelection(); });
    m_page = nullptr;
}

// Each real change cancels the previous wait and starts a new one. Typing "a" and then "ab" 0.1 s
// later cancels the first wait, and the one search, for "ab", starts 0.4 s after the first key.
// Setting the same text again does not restart the wait.
void HistoryPageController::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged(text);
    if (m_pendingSearch)
        m_pendingSearch->cancel();
    const quint64 generation = ++m_searchGeneration;
    m_pendingSearch = m_deps.delays.schedule(kSearchDelay, [this, text, generation] { runSearch(text, generation); });
}

void HistoryPageController::runSearch(QString text, quint64 generation)
{
    // Second guard besides cancel(): a callback that runs anyway after newer text or pageHidden
    // carries an outdated number and must not search.
    if (generation != m_searchGeneration)
        return;
    setSearching(true);
    if (m_deps.history.hasSelectionState())
        QTimer::singleShot(0, &m_deps.history, [history = &m_deps.history] { history->clearSelection(); });
    auto search = [](HistoryPageController* self, QString text) -> QCoro::Task<void> {
        auto searching = self->m_deps.history.search(std::move(text), true);
        co_await searching;
        self->setSearching(false);
    };
    detach(search(this, std::move(text)));
}

void HistoryPageController::setSearching(bool searching)
{
    if (m_isSearching == searching)
        return;
    m_isSearching = searching;
    emit searchingChanged(searching);
}

void HistoryPageController::setSearchFieldFocused(bool focused)
{
    if (m_searchFieldFocused == focused)
        return;
    m_searchFieldFocused = focused;
    emit searchFieldFocusedChanged(focused);
}

void HistoryPageController::setShiftHeld(bool held)
{
    if (m_isShiftHeld == held)
        return;
    m_isShiftHeld = held;
    emit shiftHeldChanged(held);
}

// Emits on every call, even when the sheet was already closed, because the recordings are not
// compared.
void HistoryPageController::setInfoSheetRecording(std::optional<Recording> recording)
{
    m_infoSheetRecording = std::move(recording);
    emit infoSheetRecordingChanged();
}

void HistoryPageController::setCopyState(bool copying, bool copied)
{
    if (m_isCopying == copying && m_didCopy == copied)
        return;
    m_isCopying = copying;
    m_didCopy = copied;
    emit copyStateChanged();
}

void HistoryPageController::clearPageSelection()
{
    auto& history = m_deps.history;
    // The store's clear also ends the full-screen view; the page keeps it.
    const std::optional<Recording> fullScreen = history.fullScreenRecording();
    history.clearSelection();
    if (fullScreen)
        history.setFullScreenRecording(fullScreen);
    // Makes a pending "copied" timer outdated, so it cannot touch the state of a later copy.
    ++m_copyGeneration;
    setCopyState(false, false);
}

void HistoryPageController::selectAllRecordings()
{
    detach(m_deps.history.enterSelectAllMode(m_searchText));
}

void HistoryPageController::copySelectedRecordings()
{
    if (m_isCopying)
        return;
    setCopyState(true, m_didCopy);
    auto copy = [](HistoryPageController* self) -> QCoro::Task<void> {
        auto exporting = self->m_deps.history.selectionExportText();
        const QString text = co_await exporting;
        // Copying ends before the two early exits below, so neither an empty export nor a refused
        // clipboard leaves the page stuck in the copying state, which would block every later
        // copy.
        self->setCopyState(false, self->m_didCopy);
        if (text.isEmpty())
            co_return;
        if (!self->m_deps.clipboard.setString(text, false)) {
            logErrorMessage("The clipboard refused the copied recordings");
            co_return;
        }
        // Ties the timer to this copy. If one copy finishes at 0 s and another at 0.5 s, the first
        // timer fires at 1 s with an old number and does nothing, and the mark stays until 1.5 s.
        const quint64 generation = ++self->m_copyGeneration;
        self->setCopyState(false, true);
        self->m_deps.delays.schedule(kCopiedStateDuration, [self, generation] {
            if (generation == self->m_copyGeneration)
                self->setCopyState(self->m_isCopying, false);
        });
    };
    detach(copy(this));
}

void HistoryPageController::deleteSelectedRecordings()
{
    auto& history = m_deps.history;
    // In select-all mode the store deletes by itself and returns only a count, so there are no ids
    // to post.
    if (history.isSelectAllMode()) {
        auto deleteAll = [](HistoryPageController* self) -> QCoro::Task<void> {
            auto deleting = self->m_deps.history.deleteSelectAll();
            const qint64 count = co_await deleting;
            self->m_deps.bus.postOnMain(QString(notifications::recordingDeleted));
            logMessage(QStringLiteral("Deleted all %1 recordings").arg(count));
        };
        detach(deleteAll(this));
        return;
    }
    // The chosen recordings are copied out before clearPageSelection empties the selection, and
    // the coroutine then works on its own list.
    const QSet<QUuid> selected = history.selectedRecordingIDSet();
    QList<Recording> chosen;
    for (const Recording& recording : history.recordings())
        if (selected.contains(recording.id))
            chosen << recording;
    clearPageSelection();
    auto deleteChosen = [](HistoryPageController* self, QList<Recording> recordings) -> QCoro::Task<void> {
        QList<QUuid> deleted;
        // Deletes one at a time, each awaited before the next. If the second of three fails, the
        // loop goes on and the notification lists the first and third; if all fail, nothing is
        // posted.
        for (const Recording& recording : recordings) {
            auto deleting = self->m_deps.history.deleteRecording(recording.folderPath);
            if (co_await deleting)
                deleted << recording.id;
        }
        if (!deleted.isEmpty())
            self->m_deps.bus.postOnMain(QString(notifications::recordingDeleted), QVariant::fromValue(deleted));
    };
    detach(deleteChosen(this, std::move(chosen)));
}

void HistoryPageController::goBackToHome()
{
    // The tab is set before the window is asked to open, so it is already pending when the
    // notification is handled. The callback may be empty.
    if (m_deps.setPendingSettingsTab)
        m_deps.setPendingSettingsTab(QStringLiteral("home"));
    m_deps.bus.postOnMain(QString(notifications::openSettingsWindow));
}

void HistoryPageController::closeFullScreen()
{
    m_deps.history.setFullScreenRecording(std::nullopt);
}

void HistoryPageController::clickedOutsideRows()
{
    // A stray click must not throw away a multiple selection; only Escape or an explicit clear
    // ends it.
    if (HistoryListRules::isMultiSelectActive(m_deps.history))
        return;
    clearPageSelection();
    m_deps.playback.pause();
}

// Takes back one layer per press: first a multiple selection, then the info sheet, then a single
// selection. With a multiple selection and an open sheet, the first press leaves the sheet open.
// Focus is requested in every case, even when there was nothing to close.
void HistoryPageController::handleEscape()
{
    auto& history = m_deps.history;
    if (HistoryListRules::isMultiSelectActive(history)) {
        clearPageSelection();
        m_deps.playback.pause();
    } else if (m_infoSheetRecording) {
        setInfoSheetRecording(std::nullopt);
    } else if (history.selectedRecording() || !history.selectedRecordingIDs().isEmpty()) {
        QTimer::singleShot(0, &history, [&history] { history.clearSelection(); });
        m_deps.playback.pause();
    }
    emit focusPageRequested();
}

// An application filter also sees a key on its way to the QWindow, which is not a QWidget. That
// pass is refused here, and the key is matched when it reaches a widget in the page's window.
bool HistoryPageController::isAddressedToPage(QObject* receiver) const
{
    if (!m_page || !m_page->isVisible())
        return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    return widget && widget->window() == m_page->window();
}

bool HistoryPageController::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift is followed from every key event and never taken; read once the
    // event is through, when the application's modifier state is current.
    if (key->key() == Qt::Key_Shift || key->modifiers().testFlag(Qt::ShiftModifier) != m_isShiftHeld)
        QTimer::singleShot(0, this,
                           [this] { setShiftHeld(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)); });
    // Escape is the page's only when it goes to the window that shows the
    // page; a dialog or another window of the application keeps its own.
    if (type != QEvent::KeyPress || key->key() != Qt::Key_Escape || m_searchFieldFocused || !isAddressedToPage(watched))
        return false;
    // Handled after the filter has returned, so the selection and focus changes do not happen in
    // the middle of event delivery. Returning true keeps the key from its receiver.
    QTimer::singleShot(0, this, [this] { handleEscape(); });
    return true;
}

} // namespace velm

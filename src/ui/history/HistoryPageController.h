#pragma once

#include "history/Recording.h"
#include "ui/kit/DelayScheduler.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class HistoryManager;
class NotificationCenter;
class PasteClipboard;
class RecordingPlaybackManager;

/// The History page's behaviour without its widgets: the debounced search,
/// the selection bar's actions (clear, select all, copy, delete), Escape and
/// Shift while the page is shown, back to home and the full-screen view.
/// The selection itself lives in the history store. Main thread only.
class HistoryPageController : public QObject {
    Q_OBJECT
public:
    static constexpr double kSearchDelay = 0.3;
    static constexpr double kCopiedStateDuration = 1.0;

    struct Dependencies {
        HistoryManager& history;
        RecordingPlaybackManager& playback;
        PasteClipboard& clipboard;
        NotificationCenter& bus;
        DelayScheduler& delays;
        /// Sets the application's pending settings tab (back to home).
        std::function<void(const QString& tab)> setPendingSettingsTab;
    };

    explicit HistoryPageController(Dependencies dependencies, QObject* parent = nullptr);
    ~HistoryPageController() override;

    /// The page came on screen in `page`'s window: a fresh load, and the
    /// Escape and Shift filter installed on the application.
    void pageShown(QWidget* page);
    /// The page left the screen: filter removed, search and selection cleared,
    /// the loaded lists emptied.
    void pageHidden();
    bool isEventFilterInstalled() const { return m_filterInstalled; }

    const QString& searchText() const { return m_searchText; }
    /// Every change restarts the 300 ms wait before the store's search.
    void setSearchText(const QString& text);
    bool isSearching() const { return m_isSearching; }
    void setSearchFieldFocused(bool focused);
    bool isSearchFieldFocused() const { return m_searchFieldFocused; }
    bool isShiftHeld() const { return m_isShiftHeld; }

    const std::optional<Recording>& infoSheetRecording() const { return m_infoSheetRecording; }
    void setInfoSheetRecording(std::optional<Recording> recording);

    bool isCopying() const { return m_isCopying; }
    bool didCopy() const { return m_didCopy; }

    /// Clears the selection, select-all and the copy state; keeps the
    /// full-screen view.
    void clearPageSelection();
    void selectAllRecordings();
    void copySelectedRecordings();
    /// Deletes the selection; posts "recordingDeleted" with the ids that
    /// were removed (none for a select-all). A failure keeps the recording
    /// listed and is told through `deletionFailed`.
    void deleteSelectedRecordings();
    void goBackToHome();
    void closeFullScreen();
    /// A click on empty space of the list.
    void clickedOutsideRows();
    /// The Escape action, as if Escape reached the page.
    void handleEscape();

signals:
    void searchTextChanged(const QString& text);
    void searchingChanged(bool searching);
    void searchFieldFocusedChanged(bool focused);
    void shiftHeldChanged(bool held);
    void infoSheetRecordingChanged();
    void copyStateChanged();
    /// The store could not delete a recording; the text says which.
    void deletionFailed(const QString& message);
    /// The page should take the keyboard focus (after Escape).
    void focusPageRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setSearching(bool searching);
    void setShiftHeld(bool held);
    void setCopyState(bool copying, bool copied);
    void runSearch(QString text, quint64 generation);
    bool isAddressedToPage(QObject* receiver) const;

    Dependencies m_deps;
    QPointer<QWidget> m_page;
    bool m_filterInstalled = false;
    QString m_searchText;
    quint64 m_searchGeneration = 0;
    std::shared_ptr<DelayScheduler::Handle> m_pendingSearch;
    bool m_isSearching = true;
    bool m_searchFieldFocused = false;
    bool m_isShiftHeld = false;
    std::optional<Recording> m_infoSheetRecording;
    bool m_isCopying = false;
    bool m_didCopy = false;
    quint64 m_copyGeneration = 0;
    QObject m_observerContext;
};

} // namespace velm

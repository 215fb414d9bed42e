#pragma once

#include "meeting/share/MeetingNoteDestination.h"
#include "meeting/share/MeetingNoteExport.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class ActivationAppSource;
class FloatingNotePanelController;
class NoteAppButton;
class ShareAppSearch;
struct ActivationApp;

/// The row of destination buttons under the note: one button for each of
/// the four slots of well-known applications, one for the application the
/// user dictates into most when no slot shows it, and "more", which opens
/// the application search. Opening one hands the note to the floating note
/// panel and starts the application. The buttons take drops only of the
/// panel's own dragged note. Main thread only.
class ShareDestinationRow : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kOpenDelayMs = 280;
    static constexpr int kUsageLimit = 12;

    struct Dependencies {
        const MeetingNoteApps& apps;
        ActivationAppSource& installed;
        /// The floating note panel; none: nothing floats (the application still opens).
        FloatingNotePanelController* floating = nullptr;
        /// The names of the applications most dictated into, most first; runs
        /// on a worker thread; may throw (no frequent destination then).
        std::function<QStringList(int limit)> topApplications;
        /// The catalogue's category of an application by its lower-cased name.
        std::function<std::optional<QString>(const QString&)> category;
        /// Whether this application is the active one; empty: Qt's state.
        std::function<bool()> applicationActive;
    };

    explicit ShareDestinationRow(Dependencies dependencies, QWidget* parent = nullptr);
    ~ShareDestinationRow() override;

    /// The note the destinations receive; a new title loads the destinations again.
    void setNote(const MeetingNoteExport& note);
    /// The card the floating panel starts from.
    void setAnchor(QWidget* card) { m_anchor = card; }
    void setOnDropAccepted(std::function<void()> action) { m_onDropAccepted = std::move(action); }
    /// The panel's own note is being dragged.
    void setDraggingNote(bool dragging);

    /// Fills the slots with their first available applications and finds the frequent destination.
    void loadDestinations();
    void openDestination(const MeetingNoteDestination& destination, int slotIndex, bool isFrequent);
    MeetingNoteDestination slotDestination(int slotIndex) const;

    /// The first usable destination among `names` whose id no slot shows.
    static QList<MeetingNoteDestination>
    frequentDestinations(const QStringList& names, const MeetingNoteApps& apps, const QStringList& slotIds,
                         const std::function<std::optional<QString>(const QString&)>& category);

    const QList<MeetingNoteApp>& selections() const { return m_selections; }
    const QList<MeetingNoteDestination>& frequent() const { return m_frequent; }
    bool openingApp() const { return m_opening; }
    std::optional<QString> dropTarget() const { return m_dropTarget; }
    QList<NoteAppButton*> destinationButtons() const;
    NoteAppButton& moreButton() const { return *m_more; }
    ShareAppSearch* appSearch() const;
    /// The ids the search leaves out: the slots' and the frequent destination's.
    QSet<QString> excludedIds() const;
    /// The context-menu rows of a slot: text and whether it can be chosen.
    QList<std::pair<QString, bool>> slotMenuRows(int slotIndex) const;

    void openSearch();

signals:
    void destinationsChanged();
    void openingChanged(bool opening);
    /// An open started (the panel ends its copy confirmation).
    void openStarted(const QString& name);
    void openFailed(const QString& message);
    /// The search popup opened or closed (clicks beside the sheet must not close it meanwhile).
    void searchShownChanged(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Button {
        NoteAppButton* button = nullptr;
        MeetingNoteDestination destination;
        int slotIndex = 0;
        bool isFrequent = false;
    };
    void fillSelections();
    void showDropTarget();
    void rebuildButtons();
    void showSlotMenu(int slotIndex, const QPoint& global);
    const Button* buttonFor(QObject* widget) const;
    QString nameOf(const MeetingNoteDestination& destination) const;
    std::optional<QRectF> anchorFrame() const;
    bool isActive() const;
    void searchChose(const ActivationApp& app);

    Dependencies m_deps;
    MeetingNoteExport m_note;
    QPointer<QWidget> m_anchor;
    std::function<void()> m_onDropAccepted;
    bool m_dragging = false;
    QList<MeetingNoteApp> m_selections;
    QList<MeetingNoteDestination> m_frequent;
    bool m_opening = false;
    std::optional<QString> m_dropTarget;
    QList<Button> m_buttons;
    NoteAppButton* m_more;
    QPointer<ShareAppSearch> m_search;
    std::shared_ptr<int> m_loadGeneration = std::make_shared<int>(0);
};

} // namespace velm

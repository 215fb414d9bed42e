/*
 * Turns a click, a drop, a slot's context menu or a search result into one path,
 * openDestination(), which shows the floating note and starts the application after a short delay.
 * The buttons are rebuilt from m_selections, one application per slot, and m_frequent, at most one
 * more, whenever either changes. The frequent one comes from usage read on a worker thread, with a
 * generation counter discarding outdated results. While an open is pending, m_opening refuses
 * further opens and drops.
 */
#include "ui/meeting/share/ShareDestinationRow.h"

#include "ui/activation/ActivationApp.h"
#include "ui/meeting/paper/MeetingNoteDragData.h"
#include "ui/meeting/share/FloatingNotePanel.h"
#include "ui/meeting/share/FloatingNotePanelController.h"
#include "ui/meeting/share/NoteAppButton.h"
#include "ui/meeting/share/ShareAppSearch.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace velm {

namespace {

// Accepts URLs and plain text as well as the note type, so it does not tell the panel's note from
// a foreign drag; the m_dragging check beside each call does that.
bool carriesANote(const QMimeData* data)
{
    return data && (data->hasFormat(QString::fromLatin1(MeetingNoteDragData::kNoteType)) || data->hasUrls() ||
                    data->hasText());
}

} // namespace

ShareDestinationRow::ShareDestinationRow(Dependencies dependencies, QWidget* parent)
    : WidgetBase(parent), m_deps(std::move(dependencies)), m_more(new NoteAppButton)
{
    setObjectName(QStringLiteral("MeetingShareDestinations"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_more);
    m_more->setSymbol(QStringLiteral("magnifyingglass"));
    m_more->setToolTip(tr("Open another app"));
    m_more->setAccessibleName(tr("Search apps"));
    connect(m_more, &QAbstractButton::clicked, this, &ShareDestinationRow::openSearch);
    fillSelections();
    rebuildButtons();
}

ShareDestinationRow::~ShareDestinationRow()
{
    // A load still running publishes nothing.
    ++*m_loadGeneration;
    if (m_search)
        m_search->deleteLater();
}

// The destinations are loaded again only for a new title; a change to the rest of the note just
// replaces m_note, which the next open hands over.
void ShareDestinationRow::setNote(const MeetingNoteExport& note)
{
    const bool titleChanged = note.title != m_note.title;
    m_note = note;
    if (titleChanged)
        loadDestinations();
}

void ShareDestinationRow::setDraggingNote(bool dragging)
{
    m_dragging = dragging;
    // Ending the drag also clears a highlight that no leave or drop event has removed.
    if (!dragging && m_dropTarget) {
        m_dropTarget.reset();
        showDropTarget();
    }
}

void ShareDestinationRow::fillSelections()
{
    m_selections.clear();
    for (const QList<MeetingNoteApp>& group : MeetingNoteApps::groups())
        m_selections.append(m_deps.apps.firstAvailable(group));
}

// Falls back to the group's first available application when m_selections has no entry for the
// slot.
MeetingNoteDestination ShareDestinationRow::slotDestination(int slotIndex) const
{
    if (slotIndex >= 0 && slotIndex < m_selections.size())
        return m_deps.apps.destination(m_selections.at(slotIndex));
    return m_deps.apps.destination(m_deps.apps.firstAvailable(MeetingNoteApps::groups().value(slotIndex)));
}

// Walks the names in order and returns one destination or none. With names A, B, C, where A has no
// destination and B's id is in a slot, the result is C. Without a category function the lookup
// gets no category.
QList<MeetingNoteDestination>
ShareDestinationRow::frequentDestinations(const QStringList& names, const MeetingNoteApps& apps,
                                          const QStringList& slotIds,
                                          const std::function<std::optional<QString>(const QString&)>& category)
{
    for (const QString& name : names) {
        const auto destination = apps.destination(name, category ? category(name.toLower()) : std::nullopt);
        if (destination && !slotIds.contains(destination->id))
            return {*destination};
    }
    return {};
}

// Shows the slots at once and adds the frequent destination when the usage read ends, so
// destinationsChanged can be emitted twice for one load.
void ShareDestinationRow::loadDestinations()
{
    fillSelections();
    m_frequent.clear();
    rebuildButtons();
    emit destinationsChanged();
    // Counted up even when no usage reader is set, so an older read cannot publish. If loads 1 and
    // 2 overlap, the first to finish finds the counter at 2 and drops its result.
    const int generation = ++*m_loadGeneration;
    if (!m_deps.topApplications)
        return;
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != *m_loadGeneration)
            return;
        QStringList slotIds;
        for (MeetingNoteApp app : std::as_const(m_selections))
            slotIds.append(m_deps.apps.destination(app).id);
        m_frequent = frequentDestinations(watcher->result(), m_deps.apps, slotIds, m_deps.category);
        rebuildButtons();
        emit destinationsChanged();
    });
    // The reader is copied into the task, so the worker touches nothing of the row; the result is
    // handled in the finished slot on the row's thread.
    watcher->setFuture(QtConcurrent::run([reader = m_deps.topApplications] {
        try {
            return reader(kUsageLimit);
        } catch (...) {
            // No usage history: the slots alone.
            return QStringList();
        }
    }));
}

QString ShareDestinationRow::nameOf(const MeetingNoteDestination& destination) const
{
    return destination.knownApp ? m_deps.apps.displayName(*destination.knownApp) : destination.name;
}

// Replaces all destination buttons. Callers may be inside a click on one of them, so the old ones
// are hidden now and deleted later; deleting at once would destroy the sender during its own
// signal.
void ShareDestinationRow::rebuildButtons()
{
    for (const Button& old : std::as_const(m_buttons)) {
        old.button->hide();
        old.button->deleteLater();
    }
    m_buttons.clear();
    auto* row = static_cast<QHBoxLayout*>(layout());
    const auto add = [&](const MeetingNoteDestination& destination, int slotIndex, bool isFrequent) {
        auto* button = new NoteAppButton;
        button->setDestination(destination);
        const QString tip = tr("Open %1 with a draggable note").arg(nameOf(destination));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setAcceptDrops(true);
        button->installEventFilter(this);
        // The index is the count of buttons so far, 0, then 1 and so on, which keeps the new
        // buttons in order and "more" to their right.
        row->insertWidget(int(m_buttons.size()), button);
        m_buttons.append({button, destination, slotIndex, isFrequent});
        connect(button, &QAbstractButton::clicked, this, [this, destination, slotIndex, isFrequent] {
            openDestination(destination, slotIndex, isFrequent);
        });
    };
    for (int slot = 0; slot < m_selections.size(); ++slot)
        add(m_deps.apps.destination(m_selections.at(slot)), slot, false);
    // Slot index 0 is only a filler here; isFrequent keeps openDestination() and the context menu
    // from using it.
    for (const MeetingNoteDestination& destination : std::as_const(m_frequent))
        add(destination, 0, true);
    // The new buttons start without a highlight, so one still standing in m_dropTarget is applied
    // again.
    showDropTarget();
}

QList<NoteAppButton*> ShareDestinationRow::destinationButtons() const
{
    QList<NoteAppButton*> buttons;
    for (const Button& entry : m_buttons)
        buttons.append(entry.button);
    return buttons;
}

QSet<QString> ShareDestinationRow::excludedIds() const
{
    QSet<QString> ids;
    for (int slot = 0; slot < m_selections.size(); ++slot)
        ids.insert(slotDestination(slot).id);
    for (const MeetingNoteDestination& destination : m_frequent)
        ids.insert(destination.id);
    return ids;
}

QList<std::pair<QString, bool>> ShareDestinationRow::slotMenuRows(int slotIndex) const
{
    QList<std::pair<QString, bool>> rows;
    for (MeetingNoteApp app : MeetingNoteApps::groups().value(slotIndex)) {
        const QString name = m_deps.apps.displayName(app);
        if (m_deps.apps.isAvailable(app))
            rows.append({name, true});
        else
            //: Context: shared.externalLink; Disabled menu row, placeholder is an app name
            rows.append({tr("%1 (not installed)").arg(name), false});
    }
    return rows;
}

// Rows and candidates come from the same group in the same order, so index i names the same
// application in both. Choosing a row opens the application and also makes it the slot's button.
void ShareDestinationRow::showSlotMenu(int slotIndex, const QPoint& global)
{
    QMenu menu(this);
    const QList<MeetingNoteApp> candidates = MeetingNoteApps::groups().value(slotIndex);
    const auto rows = slotMenuRows(slotIndex);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QAction* action = menu.addAction(rows[i].first);
        action->setEnabled(rows[i].second);
        const MeetingNoteApp app = candidates.at(i);
        connect(action, &QAction::triggered, this, [this, app, slotIndex] {
            openDestination(m_deps.apps.destination(app), slotIndex, false);
        });
    }
    menu.exec(global);
}

// The card's rectangle in global coordinates, or none when no card is set, it has been deleted, or
// its window is hidden.
std::optional<QRectF> ShareDestinationRow::anchorFrame() const
{
    if (!m_anchor || !m_anchor->window() || !m_anchor->window()->isVisible())
        return std::nullopt;
    return QRectF(QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size()));
}

bool ShareDestinationRow::isActive() const
{
    if (m_deps.applicationActive)
        return m_deps.applicationActive();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// Does its work in two steps: now it updates the slot, shows the panel and disables the row; after
// kOpenDelayMs it opens the application and enables the row again. A call while an open is pending
// is ignored.
void ShareDestinationRow::openDestination(const MeetingNoteDestination& destination, int slotIndex, bool isFrequent)
{
    if (m_opening)
        return;
    // A known application opened from a slot becomes that slot's selection. Frequent and searched
    // ones are left out, or they would replace slot 0, whose index they carry.
    if (!isFrequent && destination.knownApp && slotIndex >= 0 && slotIndex < 4) {
        if (m_selections.isEmpty())
            fillSelections();
        if (m_selections.value(slotIndex) != *destination.knownApp) {
            m_selections[slotIndex] = *destination.knownApp;
            rebuildButtons();
        }
    }
    const QString name = nameOf(destination);
    emit openStarted(name);
    if (m_deps.floating)
        m_deps.floating->show(m_note, name, anchorFrame(), m_onDropAccepted, false, destination.transferStyle);
    m_opening = true;
    setEnabled(false);
    emit openingChanged(true);
    // The panel shows before the other application comes forward; the open
    // finishes even when the row has gone.
    QPointer<ShareDestinationRow> self(this);
    const MeetingNoteApps& apps = m_deps.apps;
    FloatingNotePanelController* floating = m_deps.floating;
    QPointer<FloatingNotePanelController> floatingAlive(floating);
    // The context is qApp, not the row, so deleting the row does not cancel the open. The row and
    // panel are guarded by QPointers, but `apps` is a plain reference and must outlive the delay.
    QTimer::singleShot(kOpenDelayMs, qApp, [self, &apps, floatingAlive, destination, name] {
        QString error;
        const bool opened = apps.open(destination, &error);
        if (opened) {
            // The panel is revealed only once another application is active; a failed open
            // dismisses it instead.
            if (floatingAlive && self && !self->isActive())
                floatingAlive->reveal();
        } else if (floatingAlive) {
            floatingAlive->dismiss();
        }
        if (!self)
            return;
        // The state is reset before the signals, so a listener already sees openingApp() as false,
        // and openFailed comes after the row is usable again.
        self->m_opening = false;
        self->setEnabled(true);
        emit self->openingChanged(false);
        if (!opened)
            emit self->openFailed(tr("Couldn't open %1.").arg(name));
    });
}

ShareAppSearch* ShareDestinationRow::appSearch() const
{
    return m_search.data();
}

// At most one popup exists. It deletes itself on close, which empties m_search and allows the next
// one; searchShownChanged(false) follows that deletion rather than the close itself.
void ShareDestinationRow::openSearch()
{
    if (m_search)
        return;
    auto* search = new ShareAppSearch(m_deps.installed, m_deps.apps, excludedIds(), this);
    search->setAttribute(Qt::WA_DeleteOnClose);
    m_search = search;
    connect(search, &ShareAppSearch::selected, this, [this, search](const ActivationApp& app) {
        // The signal's argument refers to an entry in the popup's own model, so it is copied
        // before the popup closes.
        const ActivationApp chosen = app;
        search->close();
        searchChose(chosen);
    });
    connect(search, &QObject::destroyed, this, [this] { emit searchShownChanged(false); });
    // Above the button, its edge towards it.
    const QPoint buttonTop = m_more->mapToGlobal(QPoint(m_more->width() / 2, 0));
    // With the button's top centre at (500, 700) the popup goes to (360, 384): half of 280 to the
    // left, 310 plus a 6-point gap up.
    QPoint origin(buttonTop.x() - ShareAppSearch::kWidth / 2, buttonTop.y() - ShareAppSearch::kHeight - 6);
    if (const QScreen* screen = m_more->screen()) {
        const QRect room = screen->availableGeometry();
        // On a screen 1920 wide starting at 0, x is kept between 0 and 1639. The inner max keeps
        // the upper bound from falling below the lower one, which std::clamp requires, on a screen
        // narrower than the popup.
        origin.setX(std::clamp(origin.x(), room.left(), std::max(room.left(), room.right() - ShareAppSearch::kWidth)));
        // Too little room above, as with a button top at 200 giving y = -116, puts the popup below
        // the button with the same gap.
        if (origin.y() < room.top())
            origin.setY(m_more->mapToGlobal(QPoint(0, m_more->height())).y() + 6);
    }
    search->move(origin);
    emit searchShownChanged(true);
    search->show();
}

void ShareDestinationRow::searchChose(const ActivationApp& app)
{
    const auto destination = m_deps.apps.destination(app.name, app.desktopFilePath, std::nullopt);
    // Passed as frequent so that the choice opens without taking over a slot.
    if (destination)
        openDestination(*destination, 0, true);
}

const ShareDestinationRow::Button* ShareDestinationRow::buttonFor(QObject* widget) const
{
    for (const Button& entry : m_buttons)
        if (entry.button == widget)
            return &entry;
    return nullptr;
}

// Handles drags and context menus for the destination buttons, which have this row as their event
// filter. Returning true keeps the event from the button itself.
bool ShareDestinationRow::eventFilter(QObject* watched, QEvent* event)
{
    const Button* entry = buttonFor(watched);
    if (!entry)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The cast serves both cases, as QDragEnterEvent derives from QDragMoveEvent.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Only the panel's own note; a drag from elsewhere is not even highlighted.
        if (m_dragging && !m_opening && carriesANote(drag->mimeData())) {
            drag->acceptProposedAction();
            if (m_dropTarget != entry->destination.id) {
                m_dropTarget = entry->destination.id;
                showDropTarget();
            }
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        // Cleared only if the highlight is still this button's, so a leave cannot wipe one that
        // has moved on to another button.
        if (m_dropTarget == entry->destination.id) {
            m_dropTarget.reset();
            showDropTarget();
        }
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (m_dropTarget == entry->destination.id) {
            m_dropTarget.reset();
            showDropTarget();
        }
        // The conditions are checked again at the drop, since the drag may have ended or an open
        // begun after the last move.
        if (!m_dragging || m_opening || !carriesANote(drop->mimeData())) {
            drop->setDropAction(Qt::IgnoreAction);
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Copied because openDestination() may rebuild the buttons, which empties m_buttons and
        // leaves `entry` dangling.
        const Button chosen = *entry;
        openDestination(chosen.destination, chosen.slotIndex, chosen.isFrequent);
        return true;
    }
    case QEvent::ContextMenu:
        if (!entry->isFrequent) {
            showSlotMenu(entry->slotIndex, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        return false;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// Sets every button, on or off, from m_dropTarget, so moving the target needs no separate step to
// unmark the old button.
void ShareDestinationRow::showDropTarget()
{
    for (const Button& entry : std::as_const(m_buttons))
        entry.button->setDropHighlighted(m_dropTarget && entry.destination.id == *m_dropTarget);
}

} // namespace velm

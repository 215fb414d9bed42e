/*
 * Shows the modes as a column of cards below any suggested modes, and slides an editor page over
 * them. Changes in the mode manager and the view model are reconciled into the existing card
 * widgets, which are matched by key or id. Opening the editor disables and fades the list; closing
 * it slides the editor away and, after a delay, resets the state and brings the list back.
 * Dragging a card reorders the modes while the pointer moves, with m_draggingKey telling whether a
 * drag is under way. m_showSettings guards both parts: while the editor is open, no drag and no
 * second editor can begin.
 */
#include "ui/modes/ModesListView.h"

#include "modes/ModeManager.h"
#include "modes/OnboardingToastItem.h"
#include "ui/announcements/OnboardingToastOverlay.h"
#include "ui/dialogs/SuggestedModeCard.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/ShortcutHint.h"
#include "ui/kit/TabOrder.h"
#include "ui/kit/TimingCurves.h"
#include "ui/modes/ModeCardColumn.h"
#include "ui/modes/ModesListViewModel.h"
#include "ui/settings/SettingsScrollView.h"
#include "ui/settings/TopBar.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include "input/VLKeyboardShortcut.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace velm {

namespace {

// Built on the first call and shared from then on, so callers may keep the reference.
const QEasingCurve& pageCurve()
{
    static const QEasingCurve curve = TimingCurves::cubic(0.215, 0.61, 0.355, 1);
    return curve;
}

OnboardingToastItem tip(const char* id, const QString& title, const QString& body)
{
    OnboardingToastItem item;
    item.id = QString::fromLatin1(id);
    item.title = title;
    item.body = body;
    item.icon.kind = OnboardingToastItem::Icon::Kind::symbol;
    item.icon.name = QStringLiteral("lightbulb.fill");
    return item;
}

} // namespace

QList<OnboardingToastItem> ModesListView::onboardingToastItems()
{
    return {
        tip("modes.create", tr("Create a new mode"),
            tr("Modes let you tailor Velmorandine to every task, each with its own voice, format, and style. Start "
               "from a preset or build one from scratch.")),
        tip("modes.activation", tr("Auto-switch with activation"),
            tr("Link a mode to specific apps or websites so Velmorandine picks the right one automatically when you "
               "record.")),
        tip("modes.shortcut", tr("Switch modes with a shortcut"),
            tr("Set a keyboard shortcut on any mode to jump straight to it and start recording without opening "
               "settings.")),
    };
}

// The order of the three setup calls matters: buildListLayer() makes the column that the cards are
// parented to, and syncSuggestions() fills the suggestion cards that syncCards() puts in front of
// the modes. As no mode card exists yet, syncSuggestions() does not call syncCards() itself, and
// the column is filled once.
ModesListView::ModesListView(Dependencies dependencies, Options options, QWidget* parent)
    : WidgetBase(parent), m_deps(std::move(dependencies)), m_options(std::move(options))
{
    setObjectName(QStringLiteral("ModesListView"));
    setAcceptDrops(true);
    // A press on a card gives the list the keyboard, so Escape ends the
    // drag it starts; Tab passes over the list to its cards and pages.
    setFocusPolicy(Qt::ClickFocus);
    buildListLayer();
    syncSuggestions();
    syncCards();

    connect(&m_deps.modes, &ModeManager::modesChanged, this, &ModesListView::syncCards);
    // The set of modes has its own signal above; here the mode cards just take their new update
    // and drag state.
    connect(&m_deps.viewModel, &ModesListViewModel::changed, this, [this] {
        syncSuggestions();
        refreshCardStates();
    });
    m_deps.notifications.addObserver(notifications::settingsTabReselected, this, [this](const Notification&) {
        if (m_showSettings || m_creating)
            closeEditor();
    });

    // As the page appears.
    m_deps.viewModel.refreshKeyboardLanguages();
    if (m_deps.takePendingSuggestion)
        m_deps.viewModel.resolvePendingSuggestion(m_deps.takePendingSuggestion());
    if (m_options.startsCreatingMode) {
        // Has to be counted before the editor opens: closeEditor() compares against it to tell
        // whether a mode was made.
        m_modeCountOnAppear = m_deps.modes.modes().size();
        startCreatingMode();
    }
}

// The override cursor belongs to the whole application, so a page destroyed in mid-drag must give
// it back. The card widgets are still alive here, which endDrag() needs to refresh them.
ModesListView::~ModesListView()
{
    endDrag();
    m_deps.viewModel.settlePinnedSuggestedMode();
}

void ModesListView::buildListLayer()
{
    m_listLayer = new QWidget(this);
    m_listLayer->setObjectName(QStringLiteral("ModesListLayer"));
    auto* stack = new QVBoxLayout(m_listLayer);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_scroll = new SettingsScrollView({16, 16, 20, 550}, true, m_listLayer);
    stack->addWidget(m_scroll);
    m_column = new ModeCardColumn(m_scroll->columnWidget());
    m_column->setAnimated(m_options.animated);
    m_column->setAcceptDrops(true);
    // The column is watched as well as each card, so a drag over the gaps between cards is
    // accepted too.
    m_column->installEventFilter(this);
    m_scroll->column()->addWidget(m_column);
    m_scroll->column()->addStretch(1);

    m_topBar = new TopBar(tr("Transcribe"),
                          tr("Create modes designed for your tasks, whether you're writing a message, speaking "
                             "another language, or taking notes."),
                          bool(m_options.onBack), m_listLayer);
    connect(m_topBar, &TopBar::backRequested, this, [this] {
        if (m_options.onBack)
            m_options.onBack();
    });
    m_create = new GlassIconButton(QStringLiteral("sparkle"), tr("Create mode"), GlassIconButton::LabelEdge::leading,
                                   m_topBar);
    m_create->setObjectName(QStringLiteral("CreateModeButton"));
    m_create->circle()->setIconSize(13);
    m_create->circle()->setAccessibleName(tr("Create mode"));
    m_create->setAccessibleName(tr("Create mode"));
    connect(m_create, &GlassIconButton::clicked, this, &ModesListView::startCreatingMode);
    m_topBar->setTrailing(m_create);

    // The tips; once none is left, the hint of the mode switch shortcut.
    QWidget* empty = nullptr;
    if (m_deps.shortcuts) {
        empty = new QWidget;
        auto* row = new QHBoxLayout(empty);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        m_hint =
            new ShortcutHint(VLKeyboardShortcutName::changeMode, tr("Change active mode"), *m_deps.shortcuts, empty);
        m_hint->setObjectName(QStringLiteral("ChangeActiveModeHint"));
        row->addWidget(m_hint);
        row->addStretch(1);
    }
    if (m_deps.toasts) {
        m_tips =
            new OnboardingToastOverlay(onboardingToastItems(), *m_deps.toasts, empty, m_listLayer, &m_deps.scheduler);
        m_tips->setObjectName(QStringLiteral("ModesTips"));
    } else if (empty) {
        empty->setParent(m_listLayer);
        empty->setObjectName(QStringLiteral("ModesTips"));
        // With no overlay, placeTips() finds the hint by the object name set above, so the two
        // names must stay the same.
        m_tips = nullptr;
        // Changing a widget's parent hides it in Qt, so it has to be shown again.
        empty->show();
        // Without a toast manager the hint stands alone at the bottom.
        empty->setProperty("standaloneHint", true);
    }
}

// Combines the two ways the list disappears: hidden counts as 0, and a list without a fade effect
// counts as fully opaque.
qreal ModesListView::listOpacity() const
{
    if (m_listLayer->isHidden())
        return 0;
    return m_listFade ? m_listFade->opacity() : 1.0;
}

// ---- Cards ----

void ModesListView::syncCards()
{
    const QList<Mode>& modes = m_deps.modes.modes();
    QHash<QString, ModeCardView*> kept;
    QList<QWidget*> items;
    // Suggestions are added first and so stand above the modes in the column.
    for (SuggestedModeCard* suggestion : suggestionCards())
        items.append(suggestion);
    for (const Mode& mode : modes) {
        if (kept.contains(mode.key))
            continue; // a key published twice shows once
        // take() removes each matched card from m_cards, so what is left after the loop belongs to
        // modes that are gone. With cards A and B and modes B and C, B is kept and updated, C is
        // created and A is deleted. Keeping the widget for a known key also lets a card survive
        // the reordering that goes on during its own drag.
        ModeCardView* card = m_cards.take(mode.key);
        if (card) {
            card->showMode(mode);
        } else {
            card = new ModeCardView({m_deps.modes, m_deps.notifications, m_deps.scheduler, m_deps.models,
                                     m_deps.appIcons, m_deps.confirmDelete},
                                    mode, m_column);
            card->installEventFilter(this);
            connect(card, &ModeCardView::selected, this, &ModesListView::openEditor);
            connect(card, &ModeCardView::updateSelected, &m_deps.viewModel, &ModesListViewModel::requestModeUpdate);
            connect(card, &ModeCardView::dragRequested, this, &ModesListView::runDrag);
        }
        kept.insert(mode.key, card);
        items.append(card);
    }
    for (ModeCardView* gone : std::as_const(m_cards))
        gone->deleteLater();
    m_cards = kept;
    // Works through m_cards, so it must follow the assignment; new cards get their update and drag
    // state before the column receives them.
    refreshCardStates();
    m_column->setItems(items);
}

// Matches cards by suggestion id in the same way as syncCards() does by key, then pushes the
// install state into every visible card, old or new. The column is rebuilt just when a card was
// added or removed, so progress changes do not disturb its layout.
void ModesListView::syncSuggestions()
{
    const QList<SuggestedMode> visible = m_deps.viewModel.visibleSuggestions();
    QHash<QString, SuggestedModeCard*> kept;
    bool changed = false;
    for (const SuggestedMode& suggestion : visible) {
        SuggestedModeCard* card = m_suggestions.take(suggestion.id);
        if (!card) {
            changed = true;
            card = new SuggestedModeCard(suggestion, m_deps.viewModel.modelsOf(suggestion), m_deps.models, m_column);
            card->setObjectName(QStringLiteral("SuggestedModeCard-") + suggestion.id);
            // The suggestion is captured by value, since the loop's reference ends long before the
            // card is clicked.
            connect(card, &SuggestedModeCard::selected, this,
                    [this, suggestion] { m_deps.viewModel.presentSuggestionOffer(suggestion); });
            connect(card, &SuggestedModeCard::dismissed, this,
                    [this, suggestion] { m_deps.viewModel.dismissSuggestion(suggestion); });
        }
        const ModesListViewModel& model = m_deps.viewModel;
        card->setInstalling(model.installingSuggestedModeID() == suggestion.id);
        card->setCompleting(model.completingSuggestedModeID() == suggestion.id);
        card->setDownloadingModelIDs(model.suggestedModeDownloadingModelIDs());
        card->setDownloadFailed(model.failedSuggestedModeIDs().contains(suggestion.id));
        kept.insert(suggestion.id, card);
    }
    // Cards not taken by the loop belong to suggestions that are no longer visible.
    if (!m_suggestions.isEmpty())
        changed = true;
    for (SuggestedModeCard* gone : std::as_const(m_suggestions))
        gone->deleteLater();
    m_suggestions = kept;
    // syncCards() reads m_suggestions through suggestionCards(), so the new set has to be in place
    // first.
    if (changed && !m_cards.isEmpty())
        syncCards();
}

void ModesListView::refreshCardStates()
{
    const std::optional<QString> applying = m_deps.viewModel.applyingModeUpdateID();
    for (ModeCardView* card : std::as_const(m_cards)) {
        std::optional<ModeUpdate> update = m_deps.viewModel.updateFor(card->mode());
        // An empty applying id compares unequal to any update id, so no card shows as applying
        // when none is. The result is worked out before the update is moved away below.
        const bool isApplying = update && applying == update->id;
        card->setUpdate(std::move(update), isApplying);
        card->setDraggingKey(m_draggingKey);
    }
}

// Takes the order from the column, because the hash of cards has none. The cast drops suggestion
// cards as well as items whose widget has been deleted.
QList<ModeCardView*> ModesListView::cards() const
{
    QList<ModeCardView*> ordered;
    for (const QPointer<QWidget>& item : m_column->items())
        if (auto* card = qobject_cast<ModeCardView*>(item.data()))
            ordered.append(card);
    return ordered;
}

ModeCardView* ModesListView::card(const QString& key) const
{
    return m_cards.value(key);
}

// Follows the view model's order and skips a visible suggestion that has no card yet.
QList<SuggestedModeCard*> ModesListView::suggestionCards() const
{
    QList<SuggestedModeCard*> ordered;
    for (const SuggestedMode& suggestion : m_deps.viewModel.visibleSuggestions())
        if (SuggestedModeCard* card = m_suggestions.value(suggestion.id))
            ordered.append(card);
    return ordered;
}

// ---- Editor ----

void ModesListView::openEditor(const Mode& mode)
{
    if (m_showSettings)
        return;
    m_selectedKey = mode.key;
    ModeSettingsView::Options options;
    options.mode = mode;
    options.isNewMode = m_creating;
    options.presentation = ModeSettingsView::Presentation::mode;
    showEditor(std::move(options));
}

// Gives the focus to the first widget inside the editor that Tab could reach. Widgets with a focus
// proxy are passed over, since they would hand the focus on to another one.
void ModesListView::focusEditor(Qt::FocusReason reason)
{
    if (!m_editor)
        return;
    for (QWidget* stop : TabOrder::chainOf(m_editor)) {
        // Visibility is asked relative to the editor, so the test also works while the page itself
        // is not on screen.
        if (stop != m_editor && (stop->focusPolicy() & Qt::TabFocus) && stop->isVisibleTo(m_editor) &&
            stop->isEnabled() && !stop->focusProxy()) {
            stop->setFocus(reason);
            return;
        }
    }
}

void ModesListView::startCreatingMode()
{
    if (m_showSettings)
        return;
    // Stays set until the delayed reset in closeEditor().
    m_creating = true;
    ModeSettingsView::Options options;
    options.mode = Mode::builtInDefault();
    options.isNewMode = true;
    options.presentation = ModeSettingsView::Presentation::mode;
    showEditor(std::move(options));
}

void ModesListView::showEditor(ModeSettingsView::Options options)
{
    // beginDrag() refuses to start once the editor is shown, but a drag already under way has to
    // be ended here.
    endDrag();
    options.onBack = [self = QPointer<ModesListView>(this)] {
        // Later: the back action may come from inside the editor it removes.
        if (self)
            QMetaObject::invokeMethod(self.data(), &ModesListView::closeEditor, Qt::QueuedConnection);
    };
    if (m_editor)
        m_editor->deleteLater();
    // A card or the create button opened the page: the keyboard goes on
    // into it, not to whatever follows the list that it leaves.
    QWidget* opener = QApplication::focusWidget();
    // The opener is looked at before the editor is built and focused, as the focus widget is a
    // different one afterwards.
    const bool openedHere = opener && m_listLayer->isAncestorOf(opener);
    const KitFocusRing* openerRing = openedHere ? KitFocusRing::of(opener) : nullptr;
    m_editor = new ModeSettingsView(m_deps.editor, std::move(options), this);
    m_editor->setGeometry(rect());
    m_editor->raise();
    m_editor->show();
    m_showSettings = true;
    m_deps.viewModel.setEditorShown(true);
    if (openedHere)
        focusEditor(openerRing && openerRing->isShown() ? Qt::TabFocusReason : Qt::OtherFocusReason);
    // Comes after the focus has moved into the editor: Qt takes the focus from a widget that
    // becomes disabled and passes it along the chain.
    m_listLayer->setEnabled(false);

    // The list fades out, then leaves the screen while the editor covers it:
    // a faded layer would still be asked to paint under the moving editor.
    if (!m_options.animated) {
        m_listLayer->hide();
        return;
    }
    if (!m_listFade) {
        m_listFade = new QGraphicsOpacityEffect(m_listLayer);
        m_listLayer->setGraphicsEffect(m_listFade);
    }
    // No start value is set, so the fade begins at the effect's current opacity and can take over
    // from a fade-in that was not finished.
    auto* fade = new QPropertyAnimation(m_listFade, "opacity", this);
    fade->setDuration(100);
    fade->setEasingCurve(QEasingCurve::OutQuad);
    fade->setEndValue(0.0);
    connect(fade, &QAbstractAnimation::finished, this, [this] {
        // The editor may have been closed again within the 100 ms; the list must then stay
        // visible.
        if (m_showSettings)
            m_listLayer->hide();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // The editor is the animation's parent, so deleting the editor ends the slide with it.
    auto* slide = new QPropertyAnimation(m_editor, "pos", m_editor);
    slide->setDuration(kEditorInMs);
    slide->setEasingCurve(pageCurve());
    slide->setStartValue(QPoint(width(), 0));
    slide->setEndValue(QPoint(0, 0));
    // The editor was laid over the full page above. On a page 800 wide this puts it at x = 800,
    // just past the right edge, where the slide to 0 begins.
    m_editor->move(width(), 0);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// Reached from the editor's back action and from a second click on the settings tab. If the page
// was opened to create a mode with 3 modes present, a count of still 3 leads straight to onBack;
// with 4 the editor closes normally and the list appears.
void ModesListView::closeEditor()
{
    // A creation started from outside that made no mode goes straight back.
    if (m_options.startsCreatingMode && m_options.onBack && m_deps.modes.modes().size() == m_modeCountOnAppear) {
        m_options.onBack();
        // The callback may take this page away, so no member is used after it.
        return;
    }
    if (!m_showSettings && !m_creating)
        return;
    m_showSettings = false;
    m_deps.viewModel.setEditorShown(false);
    m_listLayer->setEnabled(true);
    QPointer<ModeSettingsView> leaving = m_editor;
    // paintEvent() needs to know about the editor while it slides out. m_editor is cleared at
    // once, so that resizing and the next opening no longer deal with the old one.
    m_leavingEditor = leaving;
    m_editor = nullptr;
    if (leaving) {
        if (m_options.animated) {
            // Starts from wherever the editor is now, so closing it halfway through its opening
            // slide does not make it jump.
            auto* slide = new QPropertyAnimation(leaving, "pos", leaving);
            slide->setDuration(kEditorOutMs);
            slide->setEasingCurve(pageCurve());
            slide->setEndValue(QPoint(width(), 0));
            connect(slide, &QAbstractAnimation::finished, leaving, &QObject::deleteLater);
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            leaving->hide();
            leaving->deleteLater();
        }
    }
    QPointer<ModesListView> self(this);
    // The creation flag, the selected key and the list itself are reset after the delay, not at
    // once. If the page is gone or an editor has been opened again by then, nothing is reset and
    // editorClosed is not emitted.
    m_deps.scheduler.schedule(kResetDelaySeconds, [self] {
        if (!self || self->m_showSettings)
            return;
        self->m_creating = false;
        self->m_selectedKey.reset();
        self->m_listLayer->show();
        if (self->m_options.animated) {
            if (!self->m_listFade) {
                self->m_listFade = new QGraphicsOpacityEffect(self->m_listLayer);
                self->m_listLayer->setGraphicsEffect(self->m_listFade);
            }
            // Set in the same turn as show(), before anything is painted, so the list does not
            // flash at full strength ahead of its fade.
            self->m_listFade->setOpacity(0);
            // Owned by the page: the effect goes once the fade is over.
            auto* fade = new QPropertyAnimation(self->m_listFade, "opacity", self.data());
            fade->setDuration(120);
            fade->setEasingCurve(pageCurve());
            fade->setEndValue(1.0);
            QPointer<ModesListView> page = self;
            QObject::connect(fade, &QAbstractAnimation::finished, page, [page] {
                // Faded in: the list paints directly again, with no effect between.
                QMetaObject::invokeMethod(
                    page,
                    [page] {
                        // Checked again because this runs from the event queue: an editor opened
                        // in the meantime needs the effect for its own fade-out.
                        if (!page || page->m_showSettings || !page->m_listFade)
                            return;
                        // Qt deletes the effect here. The call is queued so that this does not
                        // happen inside the finished signal of the animation that was driving it.
                        page->m_listLayer->setGraphicsEffect(nullptr);
                        // While the effect was set, paintEvent() filled the background; this
                        // repaint lets the page draw without it.
                        page->update();
                    },
                    Qt::QueuedConnection);
            });
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
        emit self->editorClosed();
    });
}

// ---- Drag ----

bool ModesListView::carriesDraggedMode(const QMimeData* data) const
{
    return !m_draggingKey.isEmpty() && data && data->hasText() && data->text() == m_draggingKey;
}

// One drag at a time, and none while the editor is open. A refused call leaves m_draggingKey as it
// was, which is how runDrag() notices.
void ModesListView::beginDrag(const QString& key)
{
    if (!m_draggingKey.isEmpty() || m_showSettings)
        return;
    m_draggingKey = key;
    // Override cursors are stacked in Qt; the flag makes sure that each one set is restored
    // exactly once.
    if (!m_cursorShown) {
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
        m_cursorShown = true;
    }
    refreshCardStates();
}

// Can be called at any time and repeatedly: a drag may be ended by the drop and once more when
// runDrag() returns. The key is cleared before the refresh, because the cards are given its
// current value.
void ModesListView::endDrag()
{
    const bool wasDragging = !m_draggingKey.isEmpty();
    m_draggingKey.clear();
    if (m_cursorShown) {
        QApplication::restoreOverrideCursor();
        m_cursorShown = false;
    }
    if (wasDragging)
        refreshCardStates();
}

void ModesListView::runDrag(const QString& key)
{
    beginDrag(key);
    // beginDrag() refused, as the editor is open or another mode is being dragged.
    if (m_draggingKey != key)
        return;
    ModeCardView* source = m_cards.value(key);
    auto* drag = new QDrag(source ? static_cast<QObject*>(source) : this);
    auto* data = new QMimeData;
    // The key travels as plain text, and carriesDraggedMode() compares it with m_draggingKey.
    data->setText(key);
    drag->setMimeData(data);
    // The card itself stays in the list; the drag shows no picture.
    QPixmap clear(1, 1);
    clear.fill(Qt::transparent);
    drag->setPixmap(clear);
    QPointer<ModesListView> self(this);
    // exec() returns when the drag is over, and events are handled meanwhile. The page can be
    // destroyed during the call, hence the guarded pointer.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    // Dropped, cancelled outside any target or by Escape: the drag is over.
    if (self)
        self->endDrag();
}

// Handles drags for the cards, the column and, through the handlers below, the page itself. The
// reordering happens on entering a card and the drop merely ends the drag, so cancelling does not
// put the old order back. Returning true keeps the watched widget from handling the event as well.
bool ModesListView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (!carriesDraggedMode(enter->mimeData())) {
            enter->ignore();
            return true;
        }
        enter->setDropAction(Qt::MoveAction);
        enter->accept();
        // With A being dragged, entering card C asks for moveMode(A, C). Entering the column or
        // the page moves nothing. When the pointer comes back over the dragged card itself, both
        // keys are the same.
        if (auto* card = qobject_cast<ModeCardView*>(watched))
            m_deps.viewModel.moveMode(m_draggingKey, card->mode().key);
        return true;
    }
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        if (!carriesDraggedMode(move->mimeData())) {
            move->ignore();
            return true;
        }
        move->setDropAction(Qt::MoveAction);
        move->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!carriesDraggedMode(drop->mimeData())) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        endDrag();
        return true;
    }
    default: return QWidget::eventFilter(watched, event);
    }
}

// Covers the parts of the page outside the column, so the dragged mode is accepted there as well.
// This and the two handlers below pass on event types that eventFilter() deals with fully, so its
// default branch is not reached.
void ModesListView::dragEnterEvent(QDragEnterEvent* event)
{
    eventFilter(this, event);
}

void ModesListView::dragMoveEvent(QDragMoveEvent* event)
{
    eventFilter(this, event);
}

void ModesListView::dropEvent(QDropEvent* event)
{
    eventFilter(this, event);
}

void ModesListView::paintEvent(QPaintEvent*)
{
    // While the list is faded out it draws nothing: the page's own ground
    // must cover what a moving editor leaves behind.
    const bool covered = m_editor || m_leavingEditor || m_listLayer->isHidden() || m_listFade;
    // With the list plainly visible and no effect on it, nothing needs to be filled.
    if (!covered)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
}

void ModesListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !m_draggingKey.isEmpty()) {
        // Clears the key, so later enter, move and drop events of the same drag no longer match
        // and are refused.
        endDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Layout ----

void ModesListView::placeLayers()
{
    m_listLayer->setGeometry(rect());
    // Resizes without moving, so a slide in progress keeps control of the editor's position.
    if (m_editor)
        m_editor->resize(size());
    placeTips();
}

void ModesListView::placeTips()
{
    QWidget* tips =
        m_tips ? static_cast<QWidget*>(m_tips) : m_listLayer->findChild<QWidget*>(QStringLiteral("ModesTips"));
    if (!tips)
        return;
    // Leaves 16 pixels at each side: a layer 600 wide gives 568, and one narrower than 32 gives 0
    // instead of a negative width.
    const int width = std::max(0, m_listLayer->width() - 32);
    const int height = m_tips ? m_tips->heightForWidth(width) : tips->sizeHint().height();
    // Anchored to the bottom: in a layer 500 high, tips 40 high start at y = 444 (500 - 16 - 40).
    tips->setGeometry(16, m_listLayer->height() - 16 - height, width, height);
    // The tips lie outside the layer's layout and overlap the scroll view, so they have to be kept
    // on top of it.
    tips->raise();
}

void ModesListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLayers();
}

void ModesListView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimising the window. The page has
    // not been left then, so the drag and the pinned suggestion stay as they are.
    if (event->spontaneous())
        return;
    endDrag();
    m_deps.viewModel.settlePinnedSuggestedMode();
}

} // namespace velm

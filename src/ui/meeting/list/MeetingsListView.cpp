/*
 * Builds the meetings page from a top bar and a scroll column holding the current-meeting card,
 * the rows and the empty state. Signals from the live state, the list controller and the history
 * manager lead to refresh methods that read the present values again instead of relying on what a
 * signal carries. A list refresh hands the groups to the body, swaps the empty state in or out,
 * updates the header buttons and queues the making of rows for the next turn. The on-screen flag
 * pairs the calls to the visibility port and holds back work that matters only while the page
 * shows.
 */
#include "ui/meeting/list/MeetingsListView.h"

#include "meeting/RecoveringMeetings.h"

#include "history/HistoryManager.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/ExpandingSearchField.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SideSheet.h"
#include "ui/kit/TimingCurves.h"
#include "ui/meeting/list/MeetingCardTransition.h"
#include "ui/meeting/list/MeetingCurrentCard.h"
#include "ui/meeting/list/MeetingRow.h"
#include "ui/meeting/list/MeetingSearchSuggestions.h"
#include "ui/meeting/list/MeetingSetupSource.h"
#include "ui/meeting/list/MeetingSuggestionPopup.h"
#include "ui/meeting/list/MeetingsEmptyState.h"
#include "ui/meeting/list/MeetingsListBody.h"
#include "ui/meeting/list/MeetingsListController.h"
#include "ui/meeting/list/MeetingsListLiveState.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/settings/SettingsScrollView.h"
#include "ui/settings/TopBar.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace velm {

MeetingsListView::MeetingsListView(Dependencies dependencies, QWidget* parent)
    : SettingsPage(parent), m_deps(std::move(dependencies)), m_reduceMotion(ReducedMotion::shared().isOn())
{
    setObjectName(QStringLiteral("MeetingsListView"));
    // The live state and the controller come before the widgets because the row factory, the
    // connections and the first refreshes below use them. Without a scheduler from outside, Qt
    // timers serve the search delay.
    m_live = new MeetingsListLiveState(m_deps.live, {}, this);
    m_controller = new MeetingsListController(
        {m_deps.history, m_deps.bus, m_deps.delays ? *m_deps.delays : DelayScheduler::qtTimers(), m_deps.templates},
        this);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_scroll = new SettingsScrollView({16, 16, 20, 550}, true, this);
    stack->addWidget(m_scroll);
    QVBoxLayout* column = m_scroll->column();
    // The rows keep room for their shadows; the column's spacing is theirs.
    column->setSpacing(20 - MeetingListCard::kShadowMargin);
    // The slot keeps the card's place at the top of the column while cards come and go inside it,
    // and gives the motion one height to limit. Hidden, it takes neither height nor spacing.
    m_cardSlot = new QWidget(m_scroll->columnWidget());
    auto* cardStack = new QVBoxLayout(m_cardSlot);
    cardStack->setContentsMargins(0, 0, 0, 0);
    m_cardSlot->hide();
    column->addWidget(m_cardSlot);
    // The body calls this back later, as rows come into reach, so makeRow uses the highlight in
    // force at that moment and not the one at construction.
    m_body = new MeetingsListBody(
        {[this](const Recording& recording, QWidget* parent) { return makeRow(recording, parent); }},
        m_scroll->columnWidget());
    column->addWidget(m_body);
    // The stretch takes the height left over, which keeps a short list at the top.
    column->addStretch(1);

    m_topBar = new TopBar(title(), {}, false, this);
    auto* trailing = new QWidget;
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Made in the order they stand, so Tab reads them left to right.
    m_newRecording =
        new GlassIconButton(QStringLiteral("plus"), tr("New recording"), GlassIconButton::LabelEdge::leading, trailing);
    m_newRecording->setToolTip(tr("Start a meeting"));
    m_newRecording->circle()->setAccessibleName(tr("New recording"));
    m_setUp = new GlassIconButton(QStringLiteral("wrench.and.screwdriver"), tr("Set up meetings"),
                                  GlassIconButton::LabelEdge::leading, trailing);
    m_setUp->setToolTip(tr("Choose the models meetings run on"));
    m_setUp->circle()->setAccessibleName(tr("Set up meetings"));
    m_search = new ExpandingSearchField(tr("Search meetings"), kSearchWidth, trailing);
    m_search->lineEdit()->setAccessibleName(tr("Search meetings"));
    row->addWidget(m_newRecording);
    row->addWidget(m_setUp);
    row->addWidget(m_search);
    if (m_deps.ports.makeSettingsSheet) {
        m_gear = new GlassIconButton(QStringLiteral("gear"), tr("Meeting settings"), GlassIconButton::LabelEdge::none,
                                     trailing);
        m_gear->circle()->setAccessibleName(tr("Meeting settings"));
        row->addWidget(m_gear);
        connect(m_gear, &GlassIconButton::clicked, this, [this] { openMeetingSettings(); });
    }
    // Last, beside the gear: the search opens leftwards and the new-recording
    // button's caption lies to its left, so neither moves it or parts it from the group.
    if (m_deps.ports.showTour) {
        m_tour = new GlassIconButton(QStringLiteral("info.circle"), tr("How Meetings works"),
                                     GlassIconButton::LabelEdge::none, trailing);
        m_tour->circle()->setAccessibleName(tr("How Meetings works"));
        m_tour->setToolTip(tr("How Meetings works"));
        row->addWidget(m_tour);
        connect(m_tour, &GlassIconButton::clicked, this, [this] { m_deps.ports.showTour(); });
    }
    m_topBar->setTrailing(trailing);
    connect(m_newRecording, &GlassIconButton::clicked, this, [this] {
        if (m_deps.ports.newRecording)
            m_deps.ports.newRecording();
    });
    connect(m_setUp, &GlassIconButton::clicked, this, [this] { openMeetingSettings(); });

    m_popup = new MeetingSuggestionPopup(this);
    connect(m_popup, &MeetingSuggestionPopup::suggestionChosen, this, [this](const MeetingSearchSuggestion& chosen) {
        m_search->setText(MeetingSearchSuggestions::applying(m_search->text(), chosen));
        m_search->setFocused(true);
    });
    // Suggestions follow each edit at once, while the controller waits for a pause before it
    // searches.
    connect(m_search->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        m_controller->setSearchText(text);
        refreshSuggestions();
    });

    connect(m_live, &MeetingsListLiveState::currentCardChanged, this, [this] {
        // Read before refreshCard, which may make or drop the card. A first card over an empty
        // list gives false against true and refreshes the list; new words on a card already there
        // give true against true and leave it alone.
        const bool hadCard = m_card != nullptr;
        refreshCard();
        // The card of the meeting now stands in for the empty state; rows
        // listed are left as they are.
        if (hadCard != m_live->currentCard().has_value() && m_deps.history.meetingGroupedRecordings().isEmpty())
            refreshList();
    });
    connect(m_live, &MeetingsListLiveState::stateChanged, this, [this](MeetingsListLiveSource::State state) {
        refreshPrimary();
        // The header buttons follow every state, but the rest is for a meeting that ended in front
        // of the user. A page off screen reads its first page again in showEvent.
        if (state != MeetingsListLiveSource::State::idle || !m_onScreen)
            return;
        if (m_deps.ports.preloadIfVisible)
            m_deps.ports.preloadIfVisible();
        // The meeting just finished was left out while it was processed, and
        // its save may have been heard then: the first page is read again.
        m_controller->reloadKeepingFilters();
    });
    connect(&m_deps.history, &HistoryManager::meetingRecordingsChanged, this, &MeetingsListView::refreshList);
    if (const RecoveringMeetings* recovering = m_deps.recovering) {
        // A recovery that ends has rewritten its meeting (length, text, the
        // cut-off mark): the rows are read again.
        connect(recovering, &RecoveringMeetings::changed, this, [this, recovering](const QString& folderName) {
            // A state still held for the folder means the recovery goes on, so such a notice
            // causes no reading.
            if (!recovering->state(folderName))
                m_controller->reloadKeepingFilters();
        });
    }
    connect(m_controller, &MeetingsListController::appliedSearchTextChanged, this, &MeetingsListView::refreshList);
    // Models picked in the sheet (or their download done) change the header
    // and the empty state at once.
    if (m_deps.setup)
        connect(m_deps.setup, &MeetingSetupSource::changed, this, &MeetingsListView::refreshList);
    // Both signals are needed: scrolling changes the value, while new rows or a resized window
    // change the range without necessarily moving the bar.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &MeetingsListView::revealRows);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &MeetingsListView::revealRows);

    m_deps.bus.addObserver(QString(notifications::settingsTabReselected), &m_observerContext,
                           [this](const Notification&) { closeMeetingSettings(); });

    // The live state took its first card in its constructor, before anything was connected, so the
    // page has to fetch it here.
    refreshCard();
    refreshList();
}

MeetingsListView::~MeetingsListView()
{
    m_deps.bus.removeObservers(&m_observerContext);
    // A page destroyed while showing still owes the port the false that matches showEvent's true.
    // After a normal hide the flag is already down and nothing is sent twice.
    if (m_onScreen && m_deps.ports.setScreenVisible)
        m_deps.ports.setScreenVisible(false);
}

QString MeetingsListView::title() const
{
    return tr("Meetings");
}

MeetingRow* MeetingsListView::makeRow(const Recording& recording, QWidget* parent)
{
    auto* row =
        new MeetingRow(recording, m_controller->fallbackTitle(recording), m_bodyHighlight, parent, m_deps.recovering);
    // The action holds its own copies of the recording and the search words, so the review opens
    // with the words this row was made for, whatever is typed later. Without the port the row gets
    // no action.
    if (m_deps.ports.showReview)
        row->setAction(
            [show = m_deps.ports.showReview, recording, search = m_bodyHighlight] { show(recording, search); });
    // Paging waits for the paint to end: the next page changes the body.
    connect(row, &MeetingRow::shown, this, [this](const QUuid& id) {
        // With the controller as the timer's context, a call still queued when the controller is
        // destroyed is dropped.
        QTimer::singleShot(0, m_controller, [controller = m_controller, id] { controller->loadMoreIfLast(id); });
    });
    return row;
}

void MeetingsListView::refreshCard()
{
    const std::optional<MeetingCurrentCardModel>& model = m_live->currentCard();
    if (model && m_card) {
        // New words on the card: the card alone repaints.
        m_card->setModel(*model);
        return;
    }
    if (!model) {
        // The member is cleared before the old card fades. A meeting that starts meanwhile then
        // gets a card of its own instead of updating the one on its way out, and moveCardSlot sees
        // that no card is left.
        MeetingCurrentCard* leaving = std::exchange(m_card, nullptr);
        if (!leaving) {
            m_cardSlot->hide();
        } else if (m_reduceMotion || !isVisible()) {
            delete leaving;
            m_cardSlot->hide();
        } else {
            // It moves up and fades, then goes; a new card may come meanwhile.
            leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* transition = new MeetingCardTransition(MeetingCardTransition::Kind::removal, leaving);
            // Deleted on a later turn, because the transition working on this card is still
            // sending its signal.
            connect(transition, &MeetingCardTransition::finished, leaving, [leaving] { leaving->deleteLater(); });
            moveCardSlot(false);
        }
    } else {
        m_card = new MeetingCurrentCard(*model, m_reduceMotion, m_cardSlot);
        if (m_deps.ports.openLiveMeeting)
            m_card->setAction(m_deps.ports.openLiveMeeting);
        m_cardSlot->layout()->addWidget(m_card);
        m_cardSlot->show();
        // The constructor's first refresh runs before the page is visible, so a meeting already
        // under way has its card in place without a motion.
        if (!m_reduceMotion && isVisible()) {
            new MeetingCardTransition(MeetingCardTransition::Kind::insertion, m_card);
            moveCardSlot(true);
        }
    }
    refreshPrimary();
}

void MeetingsListView::moveCardSlot(bool opening)
{
    // The rows below make room for the card, or close up after it, over
    // 0.3 s on (0.45, 0, 0.25, 1).
    if (!m_cardSlotMotion) {
        m_cardSlotMotion = new QVariantAnimation(this);
        m_cardSlotMotion->setDuration(kCardSlotMs);
        m_cardSlotMotion->setEasingCurve(TimingCurves::cubic(0.45, 0, 0.25, 1));
        connect(m_cardSlotMotion, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { m_cardSlot->setMaximumHeight(value.toInt()); });
        connect(m_cardSlotMotion, &QVariantAnimation::finished, this, [this] {
            // The limit is lifted once the motion ends, so the card can later grow with its text.
            // The slot is hidden only if no card stands in it by then, which covers closing and
            // leaves an opened slot alone.
            m_cardSlot->setMaximumHeight(QWIDGETSIZE_MAX);
            if (!m_card)
                m_cardSlot->hide();
        });
    }
    // Opening measures the card for the slot's width, as the layout may not have placed it yet. On
    // closing m_card is already null and the end value is 0, whatever this gives.
    const int full = m_card ? m_card->heightForWidth(m_cardSlot->width()) : m_cardSlot->height();
    // A motion under way is taken over where it stands: a slot opening to 80 that has reached 50
    // when the card goes closes from 50, without a jump. This must be read before stop(), after
    // which the state is no longer Running. Stopping midway does not send finished, so the slot is
    // not hidden in between.
    const int from = m_cardSlotMotion->state() == QAbstractAnimation::Running ? m_cardSlot->maximumHeight()
                                                                              : (opening ? 0 : m_cardSlot->height());
    m_cardSlotMotion->stop();
    m_cardSlotMotion->setStartValue(from);
    m_cardSlotMotion->setEndValue(opening ? full : 0);
    // Set before the start so that the slot is not laid out at its full height ahead of the first
    // step.
    m_cardSlot->setMaximumHeight(from);
    m_cardSlotMotion->start();
}

bool MeetingsListView::isCardSlotMoving() const
{
    return m_cardSlotMotion && m_cardSlotMotion->state() == QAbstractAnimation::Running;
}

void MeetingsListView::refreshPrimary()
{
    // A search that finds nothing hides the rows, not the meetings: the
    // header keeps its button.
    const bool listed = !m_deps.history.meetingGroupedRecordings().isEmpty() || m_controller->isSearching();
    const bool idle = m_live->state() == MeetingsListLiveSource::State::idle;
    const bool setup = needsSetup();
    // At most one of the two buttons shows, as the setup need decides between them. Both are
    // hidden while a meeting is recorded or processed, and when there are no meetings and no
    // search, where the empty state offers the actions itself.
    m_newRecording->setVisible(listed && idle && !setup);
    m_setUp->setVisible(listed && idle && setup);
}

bool MeetingsListView::needsSetup() const
{
    // Without a setup source the page takes the models as ready and does not ask for setup.
    return m_deps.setup && m_deps.setup->meetingModelsNeedSetup();
}

void MeetingsListView::refreshList()
{
    const QList<RecordingDateGroup>& groups = m_deps.history.meetingGroupedRecordings();
    const QString highlight = m_controller->highlightText();
    // Rows receive their highlight when they are made, so changed words mean making them anew.
    // With the same words, as when the next page arrives, the rows that still fit are kept.
    const bool rebuild = highlight != m_bodyHighlight;
    m_bodyHighlight = highlight;
    // A meeting being recorded is one: its card shows, no "no meetings" under it.
    const bool live = m_live->currentCard().has_value() && !m_controller->isSearching();
    // Empty groups alone do not bring up the empty state: before the first load has finished they
    // only mean that nothing is known yet, and the page would briefly claim there are no meetings.
    if (!groups.isEmpty() || !m_deps.history.meetingRecordingsLoaded() || live) {
        delete m_empty;
        m_empty = nullptr;
        m_body->setGroups(groups, rebuild);
        m_body->show();
    } else {
        m_body->setGroups({}, true);
        // No value means no search is applied, which is how the empty state tells "nothing found"
        // from "no meetings yet".
        const std::optional<QString> searched =
            m_controller->isSearching() ? std::optional(m_controller->appliedSearchText()) : std::nullopt;
        const bool setup = needsSetup();
        const MeetingsEmptyState::Variant variant = MeetingsEmptyState::variantFor(searched, setup);
        const QString shownTitle = m_empty ? m_empty->title()->text() : QString();
        if (!m_empty || m_empty->variant() != variant ||
            (variant == MeetingsEmptyState::Variant::noResults && !shownTitle.contains(*searched))) {
            // Someone on the empty state's link stays on the new one's.
            QWidget* focus = QApplication::focusWidget();
            // The focus and its ring are looked at before the old empty state is deleted, since
            // the focused link goes with it. The reason carries over whether the ring was showing.
            const bool hadFocus = m_empty && focus && m_empty->isAncestorOf(focus);
            const KitFocusRing* ring = hadFocus ? KitFocusRing::of(focus) : nullptr;
            const Qt::FocusReason reason = ring && ring->isShown() ? Qt::TabFocusReason : Qt::OtherFocusReason;
            delete m_empty;
            MeetingsEmptyState::Actions actions;
            actions.clearSearch = [this] { m_search->setText(QString()); };
            actions.newRecording = m_deps.ports.newRecording;
            actions.setUp = [this] { openMeetingSettings(); };
            m_empty = new MeetingsEmptyState(searched, setup, std::move(actions), m_scroll->columnWidget());
            // Placed directly after the body, and so above the stretch that ends the column.
            m_scroll->column()->insertWidget(m_scroll->column()->indexOf(m_body) + 1, m_empty);
            // Shown before the focus is passed on, because a hidden widget does not take the focus
            // until it becomes visible.
            m_empty->show();
            if (hadFocus) {
                // Walks the focus chain to the first widget inside the empty state that Tab can
                // reach. The walk ends when the chain leaves the empty state, and the focus is
                // then not set at all.
                QWidget* stop = m_empty->nextInFocusChain();
                while (stop && stop != m_empty && m_empty->isAncestorOf(stop) && !(stop->focusPolicy() & Qt::TabFocus))
                    stop = stop->nextInFocusChain();
                if (stop && m_empty->isAncestorOf(stop))
                    stop->setFocus(reason);
            }
        }
    }
    refreshPrimary();
    // Left to the next turn so the layout can take in the new groups before positions are
    // measured.
    QTimer::singleShot(0, this, &MeetingsListView::revealRows);
}

void MeetingsListView::revealRows()
{
    if (!m_body)
        return;
    const QWidget* viewport = m_scroll->viewport();
    // The lower edge of the visible part in the body's coordinates. With a viewport 600 high and
    // the body starting 50 below its top this is 550; scrolled down by 1000 it is 1550.
    const int bottom = m_body->mapFrom(viewport, QPoint(0, viewport->height())).y();
    m_body->revealTo(bottom, viewport->height());
}

void MeetingsListView::refreshSuggestions()
{
    m_popup->setSuggestions(MeetingSearchSuggestions::forText(m_search->text(), QDateTime::currentDateTime()));
    // Placed after the suggestions are set, since the position depends on the popup's width and a
    // hidden popup is not moved.
    placePopup();
}

void MeetingsListView::placePopup()
{
    if (!m_popup || !m_search || !m_popup->isVisible())
        return;
    // Under the header, its trailing edge lined up with the search field's
    // (the gear and its spacing are the 46 points it keeps from the bar's end).
    const QPoint fieldBottom = m_search->mapTo(this, QPoint(m_search->width(), m_search->height()));
    // The popup's width includes its shadow, so its edge goes one margin past the field's, but not
    // past the page. With a margin of 20 and a field ending at 900 that is 920, or 910 on a page
    // 910 wide.
    const int right = std::min(width(), fieldBottom.x() + MeetingSuggestionPopup::kShadowMargin);
    m_popup->move(right - m_popup->width(), fieldBottom.y() + 4 - MeetingSuggestionPopup::kShadowMargin / 2);
    m_popup->raise();
}

void MeetingsListView::resizeEvent(QResizeEvent* event)
{
    SettingsPage::resizeEvent(event);
    placePopup();
    QTimer::singleShot(0, this, &MeetingsListView::revealRows);
}

void MeetingsListView::showEvent(QShowEvent* event)
{
    SettingsPage::showEvent(event);
    // A show event can come again without the page having left, as when a minimised window is
    // restored. The flag lets the steps below run once per stay.
    if (m_onScreen)
        return;
    m_onScreen = true;
    if (m_deps.ports.setScreenVisible)
        m_deps.ports.setScreenVisible(true);
    if (m_deps.ports.showTourIfNeeded)
        m_deps.ports.showTourIfNeeded();
    m_controller->reload();
    takePendingAgentsRequest();
}

void MeetingsListView::hideEvent(QHideEvent* event)
{
    SettingsPage::hideEvent(event);
    // Minimising the window sends a hide event too, but the page still counts as visible then, so
    // the stay goes on and the port is not told.
    if (!m_onScreen || isVisible())
        return;
    m_onScreen = false;
    if (m_deps.ports.setScreenVisible)
        m_deps.ports.setScreenVisible(false);
}

void MeetingsListView::takePendingAgentsRequest()
{
    // Asking the port uses the request up, so the on-screen test has to come first; otherwise a
    // call made off screen would lose it.
    if (!m_onScreen || !m_deps.ports.takePendingAgentSettings || !m_deps.ports.takePendingAgentSettings())
        return;
    // Opened on the next turn, once the show event that may have led here is over.
    QTimer::singleShot(0, this, [this] { openMeetingSettings(true); });
}

bool MeetingsListView::isSheetShown() const
{
    return m_sheet && m_sheet->isPresented();
}

void MeetingsListView::openMeetingSettings(bool scrollToAgents)
{
    if (!m_deps.ports.makeSettingsSheet)
        return;
    // Kept in a member because the sheet's content function is created only on the first opening
    // and reads the wish whenever it runs. Closing the sheet clears it, so the wish does not carry
    // over to later content.
    m_sheetScrollsToAgents = scrollToAgents;
    if (!m_sheet) {
        m_sheet = new SideSheet(this, [this]() -> QWidget* {
            QWidget* content = m_deps.ports.makeSettingsSheet(nullptr, m_sheetScrollsToAgents);
            if (content)
                content->setFixedWidth(kSheetWidth);
            return content;
        });
        connect(m_sheet, &SideSheet::presentedChanged, this, [this](bool presented) {
            if (!presented)
                m_sheetScrollsToAgents = false;
        });
        // Made on the first opening, after the page is on screen: a child
        // made then stays hidden until shown (closed, it draws nothing).
        m_sheet->show();
    }
    m_sheet->setPresented(true, !m_reduceMotion);
}

void MeetingsListView::closeMeetingSettings()
{
    // Reselecting the tab also lands here when no sheet was ever made or it is already closed, and
    // then nothing happens.
    if (isSheetShown())
        m_sheet->setPresented(false, !m_reduceMotion);
}

} // namespace velm

/*
 * Shows the latest entries of the history under a header, with one line for a failed read and one
 * for an empty history. Saving, deleting and coming on screen all lead to reload(), which only
 * asks the history to load; the rows are replaced in rebuild(), on the history's
 * recentRecordingsChanged. Clicks travel the other way: a row's actions change the history's
 * selection, and its selectionChanged brings showSelection() back to every row. The view therefore
 * keeps no selection of its own.
 */
#include "ui/settings/RecentRecordingsView.h"

#include "history/HistoryManager.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorotask.h>

namespace velm {

// The history is kept by reference and used from every handler, so it must outlive the view.
RecentRecordingsView::RecentRecordingsView(HistoryManager& history, NotificationCenter& bus,
                                           HistoryRow::Factory rowFactory, QWidget* parent)
    : WidgetBase(parent), m_history(history), m_rowFactory(std::move(rowFactory))
{
    setObjectName(QStringLiteral("RecentRecordingsView"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(tr("Recent recordings"), this);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    auto* seeAll = new QPushButton(tr("See all"), this);
    seeAll->setFlat(true);
    KitFocusRing::attach(seeAll, 4);
    seeAll->setCursor(Qt::PointingHandCursor);
    QFont small = seeAll->font();
    small.setPixelSize(11);
    seeAll->setFont(small);
    m_seeAll = seeAll;
    header->addWidget(seeAll);
    header->addSpacing(HistoryRow::kTrailingInset);
    stack->addLayout(header);
    connect(seeAll, &QPushButton::clicked, this, &RecentRecordingsView::historyRequested);

    m_readError = new QLabel(this);
    m_readError->setObjectName(QStringLiteral("RecentRecordingsReadError"));
    m_readError->setTextFormat(Qt::PlainText);
    m_readError->setWordWrap(false);
    stack->addWidget(m_readError);

    m_emptyState = new QLabel(tr("Your recordings will show up here."), this);
    m_emptyState->setTextFormat(Qt::PlainText);
    m_emptyState->setContentsMargins(0, 12, 0, 12);
    QFont body = m_emptyState->font();
    body.setPixelSize(13);
    m_emptyState->setFont(body);
    stack->addWidget(m_emptyState);

    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    stack->addLayout(m_rows);

    connect(&history, &HistoryManager::recentRecordingsChanged, this, &RecentRecordingsView::rebuild);
    connect(&history, &HistoryManager::selectionChanged, this, &RecentRecordingsView::showSelection);
    bus.addObserver(QString(notifications::recordingSaved), this, [this](const Notification&) { reload(); });
    bus.addObserver(QString(notifications::recordingDeleted), this, [this](const Notification&) { reload(); });
    // Both calls work on the labels, the button and the row layout created above, so they stay
    // last. rebuild() shows what the history already holds, before the first show event asks for a
    // fresh load.
    restyle();
    rebuild();
}

void RecentRecordingsView::reload()
{
    // Each reload runs to its end; the last to finish is what shows.
    m_history.loadRecentRecordings(kLimit);
}

void RecentRecordingsView::showEvent(QShowEvent* event)
{
    // Qt also sends a show event when a minimised window is restored, so this reload can run many
    // times in the view's life.
    QWidget::showEvent(event);
    reload();
}

bool RecentRecordingsView::isEmptyStateShown() const
{
    // isHidden() reads the flag that rebuild() sets, while isVisible() would also be false
    // whenever the page around the view is not on screen.
    return !m_emptyState->isHidden();
}

bool RecentRecordingsView::isReadErrorShown() const
{
    return !m_readError->isHidden();
}

void RecentRecordingsView::rebuild()
{
    for (HistoryRow* row : std::as_const(m_rowList)) {
        // Later: the row may be the one whose click led here.
        row->rowWidget()->hide();
        row->rowWidget()->deleteLater();
    }
    // From here on showSelection() can no longer reach the rows that wait for their deletion.
    m_rowList.clear();
    const QString error = m_history.recentRecordingsReadError();
    // No text at all after a good read: a hidden label is still read out
    // by accessibility tools, and an empty reason there looks like a failure.
    m_readError->setText(error.isEmpty() ? QString() : tr("Recent recordings could not be read: %1").arg(error));
    m_readError->setVisible(!error.isEmpty());
    const QList<Recording>& recordings = m_history.recentRecordings();
    // Needs a good read as well as an empty list: with an error and no recordings, only the error
    // line shows.
    m_emptyState->setVisible(error.isEmpty() && recordings.isEmpty());
    // Without a factory the two labels are still up to date; only the rows are left out.
    if (!m_rowFactory)
        return;
    for (const Recording& recording : recordings) {
        HistoryRow::Actions actions;
        actions.tapContent = [this] { collapse(); };
        // The recording is captured by value because the action runs long after the loop, when the
        // history's list may have been replaced.
        actions.tapCollapsed = [this, recording] { expand(recording); };
        actions.enterMultiSelect = [this, recording] { multiSelect(recording); };
        HistoryRow* row = m_rowFactory(recording, std::move(actions), this);
        if (!row)
            continue;
        // A recording the factory declines leaves no gap, so positions in m_rowList can differ
        // from those in the history's list; showSelection() matches by id for that reason.
        m_rows->addWidget(row->rowWidget());
        m_rowList << row;
    }
    // The rows are new and have not been told of a selection that already exists.
    showSelection();
}

void RecentRecordingsView::showSelection()
{
    const std::optional<Recording>& selected = m_history.selectedRecording();
    for (HistoryRow* row : std::as_const(m_rowList)) {
        const bool isSelected = selected && selected->id == row->recording().id;
        // Every row learns that something is selected, but only the one with the same id receives
        // the recording. With B selected among A, B and C, all three get true here, and A and C
        // get no recording below.
        row->setAnySelected(selected.has_value());
        row->setSelected(isSelected, isSelected ? selected : std::nullopt, isVisible());
    }
}

// The recording is taken by value so that it lives in the coroutine's frame and not in the
// caller's.
QCoro::Task<void> RecentRecordingsView::expand(Recording recording)
{
    const std::optional<Recording>& selected = m_history.selectedRecording();
    if (selected && selected->id == recording.id)
        co_return;
    // The view can be destroyed while the metadata loads, so the pointer is checked after the
    // await, before the result is used.
    QPointer<RecentRecordingsView> self(this);
    HistoryManager& history = m_history;
    auto loading = history.loadFullMetadata(std::move(recording));
    const Recording full = co_await loading;
    if (!self)
        co_return;
    history.selectRecording(full);
}

void RecentRecordingsView::collapse()
{
    m_history.clearSelection();
}

void RecentRecordingsView::multiSelect(const Recording& recording)
{
    // Cleared first, since a toggle on a selection left from before could add to it or take this
    // recording out.
    m_history.clearSelection();
    m_history.toggleSelection(recording);
    emit historyRequested();
}

void RecentRecordingsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

// Sets palettes on the children only, never on the view itself, so the PaletteChange that leads
// here does not trigger itself again.
void RecentRecordingsView::restyle()
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    QPalette quiet = m_emptyState->palette();
    quiet.setColor(QPalette::WindowText, readableSecondaryText(dark ? ColorScheme::dark : ColorScheme::light));
    m_emptyState->setPalette(quiet);
    QPalette warning = m_readError->palette();
    warning.setColor(QPalette::WindowText,
                     dark ? QColor(QStringLiteral("#FF8A80")) : QColor(QStringLiteral("#C62828")));
    m_readError->setPalette(warning);
    QPalette link = m_seeAll->palette();
    link.setColor(QPalette::ButtonText, palette().color(QPalette::WindowText));
    m_seeAll->setPalette(link);
}

} // namespace velm

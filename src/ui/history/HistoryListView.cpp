/*
 * Builds the history page: a header that swaps between the search row and the selection bar, the
 * recording list below it, and a reading view that covers both. Clicks, the shortcut and search
 * edits go to the page controller, and its signals and the HistoryManager's come back here.
 * updateHeader() and updateFullScreen() read the current state afresh on each call, so they can be
 * connected to any of those signals without being told what changed. The controller also learns
 * when the page is shown and hidden.
 */
#include "ui/history/HistoryListView.h"

#include "ui/kit/SideSheet.h"

#include "history/HistoryManager.h"
#include "history/RecordingPlaybackManager.h"
#include "ui/history/DeleteConfirmation.h"
#include "ui/history/HistoryAccessibility.h"
#include "ui/history/HistoryListRules.h"
#include "ui/history/RecordingDetailContent.h"
#include "ui/kit/ExpandingSearchField.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/ThinScrollBar.h"
#include "ui/settings/TopBar.h"
#include "ui/text/PlainInputField.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velm {

namespace {

GlassIconButton* iconButton(const QString& symbol, const QString& label, QWidget* parent,
                            GlassIconButton::LabelEdge edge = GlassIconButton::LabelEdge::none)
{
    auto* button = new GlassIconButton(symbol, label, edge, parent);
    button->circle()->setIconSize(13);
    // The symbol has no text of its own, so the label serves both as the tooltip and as the name a
    // screen reader speaks.
    button->setToolTip(label);
    button->setAccessibleName(label);
    return button;
}

} // namespace

HistoryListView::HistoryListView(Dependencies dependencies, QWidget* parent)
    : SettingsPage(parent), m_deps(dependencies), m_controller(dependencies.page, this),
      m_header(new QStackedWidget(this)), m_normalRow(new QWidget(m_header)), m_selectionRow(new QWidget(m_header)),
      m_list(new ScrollableContent(dependencies.list, this)), m_fullScreen(new QWidget(this)),
      m_fullScreenScroll(new QScrollArea(m_fullScreen)), m_infoSlot(new QWidget(this))
{
    setAccessibleName(title());
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_header);
    page->addWidget(m_list, 1);

    // The normal row: back to home, the title, the search field.
    auto* normal = new QHBoxLayout(m_normalRow);
    normal->setContentsMargins(12, 8, 10, 8);
    normal->setSpacing(10);
    auto* back = iconButton(QStringLiteral("chevron.left"), tr("Back to Home"), m_normalRow);
    connect(back, &GlassIconButton::clicked, &m_controller, &HistoryPageController::goBackToHome);
    auto* backShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), this);
    // The shortcut works only while the focus is on the page or inside it, leaving the key free
    // for the rest of the window.
    backShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backShortcut, &QShortcut::activated, &m_controller, &HistoryPageController::goBackToHome);
    normal->addWidget(back);
    normal->addWidget(new TopBarTitle(title(), QString(), m_normalRow));
    normal->addStretch(1);
    m_search = new ExpandingSearchField(tr("Search history"), 220, m_normalRow);
    m_search->setAccessibleName(tr("Search history"));
    normal->addWidget(m_search);
    connect(m_search->lineEdit(), &PlainInputField::valueChanged, &m_controller, &HistoryPageController::setSearchText);
    connect(m_search->lineEdit(), &PlainInputField::focusedChanged, &m_controller,
            &HistoryPageController::setSearchFieldFocused);
    // Only the loss of focus is passed back to the field. Gaining it is reported by the field
    // itself, so there is nothing to return.
    connect(&m_controller, &HistoryPageController::searchFieldFocusedChanged, m_search, [this](bool focused) {
        if (!focused)
            m_search->setFocused(false);
    });

    // The selection bar.
    auto* bar = new QHBoxLayout(m_selectionRow);
    bar->setContentsMargins(12, 8, 10, 8);
    bar->setSpacing(10);
    auto* clear = iconButton(QStringLiteral("xmark"), tr("Clear selection"), m_selectionRow);
    connect(clear, &GlassIconButton::clicked, &m_controller, &HistoryPageController::clearPageSelection);
    bar->addWidget(clear);
    m_count = new QLabel(m_selectionRow);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setForegroundRole(QPalette::PlaceholderText);
    bar->addWidget(m_count);
    bar->addStretch(1);
    m_selectAll =
        iconButton(QStringLiteral("checklist"), tr("Select all"), m_selectionRow, GlassIconButton::LabelEdge::leading);
    // This button is made with its label on the leading edge, so the tooltip that iconButton() set
    // is taken away again.
    m_selectAll->setToolTip(QString());
    connect(m_selectAll, &GlassIconButton::clicked, &m_controller, &HistoryPageController::selectAllRecordings);
    m_copy = iconButton(QStringLiteral("doc.on.doc"), tr("Copy"), m_selectionRow);
    connect(m_copy, &GlassIconButton::clicked, &m_controller, &HistoryPageController::copySelectedRecordings);
    m_delete = iconButton(QStringLiteral("trash"), tr("Delete"), m_selectionRow);
    m_delete->circle()->setIconTint(QColor::fromRgbF(1, 66 / 255.0, 69 / 255.0));
    connect(m_delete, &GlassIconButton::clicked, this, &HistoryListView::requestDeleteSelection);
    for (auto* button : {m_selectAll, m_copy, m_delete})
        bar->addWidget(button);
    // Reading order: the bar above the list (the normal row or the
    // selection bar, whichever shows), then the list's rows.
    QWidget* const order[] = {back->circle(),        m_search,         m_search->lineEdit(), clear->circle(),
                              m_selectAll->circle(), m_copy->circle(), m_delete->circle(),   m_list};
    // Each call places one widget right after the one before it, so the pairs have to be linked
    // from first to last: back to search, search to its line edit, and so on.
    for (qsizetype i = 1; i < qsizetype(std::size(order)); ++i)
        setTabOrder(order[i - 1], order[i]);
    m_header->addWidget(m_normalRow);
    m_header->addWidget(m_selectionRow);
    // The header keeps its own height, and the list, added with a stretch of 1, takes all that is
    // left.
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The reading view, over the list.
    auto* fullScreenLayout = new QVBoxLayout(m_fullScreen);
    fullScreenLayout->setContentsMargins(0, 0, 0, 0);
    auto* fullScreenBar = new QHBoxLayout;
    fullScreenBar->setContentsMargins(12, 8, 10, 8);
    auto* close = iconButton(QStringLiteral("chevron.left"), tr("Back"), m_fullScreen);
    connect(close, &GlassIconButton::clicked, this, [this] {
        m_controller.clearPageSelection();
        m_controller.closeFullScreen();
    });
    fullScreenBar->addWidget(close);
    fullScreenBar->addStretch(1);
    fullScreenLayout->addLayout(fullScreenBar);
    m_fullScreenScroll->setFrameShape(QFrame::NoFrame);
    // The content is resized to the width of the view, which it needs because the horizontal
    // scroll bar is switched off.
    m_fullScreenScroll->setWidgetResizable(true);
    m_fullScreenScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fullScreenScroll->setVerticalScrollBar(new ThinScrollBar(m_fullScreenScroll));
    fullScreenLayout->addWidget(m_fullScreenScroll, 1);
    // The pane lies over the header and the list, outside the page's layout. Without a filled
    // background of its own they would show through.
    m_fullScreen->setAutoFillBackground(true);
    m_fullScreen->hide();
    m_infoSlot->hide();

    // The click's own modifiers count too: a Shift pressed just before the
    // click is in the click's event before the page's tracking has seen it.
    m_list->setShiftHeldProvider([this] {
        return m_controller.isShiftHeld() || QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    });
    connect(m_list, &ScrollableContent::emptySpaceClicked, &m_controller, &HistoryPageController::clickedOutsideRows);
    connect(m_list, &ScrollableContent::showInfoRequested, this, &HistoryListView::showInfo);
    connect(&m_controller, &HistoryPageController::searchTextChanged, this, [this](const QString& text) {
        m_list->setSearchText(text);
        // Text typed into the field returns here through the controller. Writing it back only when
        // it differs keeps one edit from setting off another, while text set elsewhere still
        // reaches the field.
        if (m_search->text() != text)
            m_search->setText(text);
    });
    connect(&m_controller, &HistoryPageController::searchingChanged, m_list, &ScrollableContent::setLoading);
    connect(&m_controller, &HistoryPageController::copyStateChanged, this, &HistoryListView::updateHeader);
    connect(&m_controller, &HistoryPageController::focusPageRequested, this, [this] { setFocus(); });
    connect(&m_controller, &HistoryPageController::infoSheetRecordingChanged, this, &HistoryListView::updateHeader);
    connect(&m_controller, &HistoryPageController::deletionFailed, this, [this](const QString& message) {
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Could not delete the recording"), message,
                                    QMessageBox::Ok, window());
        // The message is shown as it stands, even if it contains characters that look like markup.
        box->setTextFormat(Qt::PlainText);
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, so the box lives on the heap and deletes itself when it is
        // closed.
        box->open();
    });
    HistoryManager& history = m_deps.page.history;
    connect(&history, &HistoryManager::selectionChanged, this, [this] {
        updateHeader();
        updateFullScreen();
    });
    connect(&history, &HistoryManager::recordingsChanged, this, &HistoryListView::updateHeader);
    registerHistoryAccessibility();
    // The page takes the focus from a click or from setFocus(), but is not a stop for the Tab key.
    setFocusPolicy(Qt::ClickFocus);
    // The signals above report changes only, so the header's first state has to be set here.
    updateHeader();
}

HistoryListView::~HistoryListView() = default;

SideSheet* HistoryListView::infoSheet() const
{
    return m_infoSheet.data();
}

void HistoryListView::showInfo(const Recording& recording)
{
    // Without the sheet's dependencies the request is ignored.
    if (!m_deps.sheet)
        return;
    // A sheet of its own for each recording asked for.
    if (m_infoSheet)
        m_infoSheet->deleteLater();
    // The builder below holds copies of the dependencies and the recording, so it does not rely on
    // the caller's reference if it runs after this function has returned.
    const RecordingDetailsSheet::Dependencies sheet = *m_deps.sheet;
    m_infoSheet =
        new SideSheet(this, [sheet, recording]() -> QWidget* { return new RecordingDetailsSheet(sheet, recording); });
    // A child made after the page is on screen stays hidden until shown.
    m_infoSheet->show();
    m_infoSheet->setPresented(true);
}

QString HistoryListView::title() const
{
    return tr("History");
}

bool HistoryListView::showsSelectionBar() const
{
    return m_header->currentWidget() == m_selectionRow;
}

void HistoryListView::updateHeader()
{
    const HistoryManager& history = m_deps.page.history;
    const bool multi = HistoryListRules::isMultiSelectActive(history);
    m_header->setCurrentWidget(multi ? m_selectionRow : m_normalRow);
    // While a recording is set for the info sheet, the back button and the search field cannot be
    // used.
    m_normalRow->setEnabled(!m_controller.infoSheetRecording());
    const qint64 count = HistoryListRules::selectedCount(history);
    m_count->setText(QString::number(count) + tr(" selected"));
    m_selectAll->setVisible(!history.isSelectAllMode());
    m_copy->circle()->setSystemImage(m_controller.didCopy() ? QStringLiteral("checkmark")
                                                            : QStringLiteral("doc.on.doc"));
    // A running copy disables the button without fading it, since the fade depends on the count
    // alone.
    m_copy->setEnabled(count > 0 && !m_controller.isCopying());
    // Faded only while there is nothing to copy; an idle effect would draw
    // the button through a pixmap for nothing.
    if (count == 0 && !m_copy->graphicsEffect()) {
        auto* effect = new QGraphicsOpacityEffect(m_copy);
        effect->setOpacity(0.45);
        m_copy->setGraphicsEffect(effect);
    } else if (count > 0 && m_copy->graphicsEffect()) {
        // The button owns its effect, and setting null deletes it; the next time the count falls
        // to 0 a new one is made.
        m_copy->setGraphicsEffect(nullptr);
    }
}

void HistoryListView::updateFullScreen()
{
    const auto& recording = m_deps.page.history.fullScreenRecording();
    if (!recording) {
        if (m_fullScreenContent) {
            // takeWidget() hands the holder back to the caller, who must free it. It is deleted
            // later because the signal that led here may come from a widget inside it.
            m_fullScreenScroll->takeWidget()->deleteLater();
            // The content is a child of the holder and goes with it, so the pointer must not
            // outlive this step.
            m_fullScreenContent = nullptr;
        }
        m_fullScreen->hide();
        m_list->show();
        return;
    }
    // The selection signal can arrive again for the recording already open. Leaving the content
    // alone then keeps its state and scroll position.
    if (m_fullScreenContent && m_fullScreenContent->property("recordingID").toUuid() == recording->id)
        return;
    const QString shown = shownText(*recording);
    auto* content =
        new RecordingDetailContent({m_deps.page.playback, m_deps.page.history, m_deps.page.delays}, *recording,
                                   shown.isEmpty() ? noVoiceText() : shown, true, initialDisplayMode(*recording),
                                   QString(), m_deps.page.history.selectedRecordingSegments(), true);
    // This is the id the check above compares with on the next call; without it the content would
    // be rebuilt each time.
    content->setProperty("recordingID", recording->id);
    // The holder adds the margins, and its stretch keeps short content at the top instead of
    // spreading it over the view.
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(24, 8, 24, 24);
    holderLayout->addWidget(content);
    holderLayout->addStretch(1);
    if (QWidget* old = m_fullScreenScroll->takeWidget())
        old->deleteLater();
    m_fullScreenScroll->setWidget(holder);
    m_fullScreenContent = content;
    m_list->hide();
    // Placed before it is shown, so the pane does not first appear at a stale size.
    layOutOverlays();
    m_fullScreen->show();
    m_fullScreen->raise();
}

void HistoryListView::requestDeleteSelection()
{
    const qint64 count = HistoryListRules::selectedCount(m_deps.page.history);
    // The count is only for the question. The deletion runs from the callback and takes the
    // selection as the controller finds it at that moment.
    confirmRecordingsDeletion(window(), count,
                              [controller = &m_controller] { controller->deleteSelectedRecordings(); });
}

void HistoryListView::layOutOverlays()
{
    // No layout manages the pane, so it is fitted to the page by hand, here on each resize and
    // before it opens.
    m_fullScreen->setGeometry(rect());
}

void HistoryListView::resizeEvent(QResizeEvent* event)
{
    SettingsPage::resizeEvent(event);
    layOutOverlays();
}

void HistoryListView::showEvent(QShowEvent* event)
{
    SettingsPage::showEvent(event);
    m_controller.pageShown(this);
}

void HistoryListView::hideEvent(QHideEvent* event)
{
    // The reverse of showEvent(): the controller is told first, and the base class handles the
    // event after it.
    m_controller.pageHidden();
    SettingsPage::hideEvent(event);
}

} // namespace velm

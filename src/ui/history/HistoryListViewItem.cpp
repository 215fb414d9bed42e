/*
 * Lays out, paints and animates one recording's row, with the clip height as the value the rest
 * follows: bubble, focus ring and size hint are derived from it. A change of recording, width,
 * checkbox or selection works out the preview, then a target height, and either sets the clip at
 * once or lets the reveal animation move it, with heightChanged telling the list. Opening builds
 * the detail, and optionally a header and playback bar, inside the bubble; they stay through a
 * closing animation and are dropped at its end. Clicks and keys leave as signals, and the list
 * answers by calling the setters.
 */
#include "ui/history/HistoryListViewItem.h"

#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "input/PasteClipboard.h"
#include "ui/history/DeleteConfirmation.h"
#include "ui/history/HistoryPreviewText.h"
#include "ui/history/RecordingDetailContent.h"
#include "ui/history/RecordingDetailsHeader.h"
#include "ui/history/RecordingPlaybackView.h"
#include "ui/history/SearchHighlightedLabel.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "util/Logger.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QVariantAnimation>

#include <qcoro/qcorotask.h>

#include <cmath>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

constexpr qreal kCornerRadius = 18;

/// Paints a snapshot of the bubble at 98 % of its size and half opacity:
/// the look of a row while another one is open. Qt keeps no snapshot for a
/// widget's effect, so every dimmed row drew its bubble into a new pixmap on
/// each frame of an opening; the snapshot is kept until the row says its
/// bubble changed, or its size or scale does.
class DimmedSnapshot final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    // Schedules no repaint; the next draw() finds a null pixmap and renders the bubble again.
    void invalidate() { m_snapshot = QPixmap(); }

protected:
    void draw(QPainter* painter) override
    {
        // Bounds and pixel ratio are the snapshot's key: a resized bubble or a move to a screen of
        // another scale renders it anew, while a change of content alone goes unnoticed here and
        // needs invalidate().
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        if (m_snapshot.isNull() || bounds != m_bounds || ratio != m_ratio) {
            m_snapshot = sourcePixmap(Qt::LogicalCoordinates, &m_offset);
            m_bounds = bounds;
            m_ratio = ratio;
        }
        // The pixmap holds device pixels, so its size is divided by the ratio to get a rectangle
        // in the painter's logical units.
        const QRectF target(m_offset, m_snapshot.deviceIndependentSize());
        painter->save();
        painter->setOpacity(0.5);
        // Scaling goes around the centre, so the bubble shrinks evenly: one 400 wide is drawn 392
        // wide, 4 in from each side. Without the two translations it would shrink towards the
        // origin.
        painter->translate(target.center());
        painter->scale(0.98, 0.98);
        painter->translate(-target.center());
        painter->drawPixmap(m_offset, m_snapshot);
        painter->restore();
    }

private:
    QPixmap m_snapshot;
    QPoint m_offset;
    QRectF m_bounds;
    qreal m_ratio = 0;
};

/// The rounded bubble behind the row's text.
class Bubble final : public WidgetBase {
public:
    explicit Bubble(QWidget* parent) : WidgetBase(parent) {}
    // Set by the row while it is open; part of the colours, and through them of the cache key in
    // shape().
    bool highlighted = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // In the dark scheme the highlight raises the alpha of both fill and border; in the light
        // one the fill is opaque white either way and the border alone gets stronger, from 14 to
        // 26.
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        const QColor fill = dark ? QColor(255, 255, 255, highlighted ? 34 : 20) : QColor(255, 255, 255);
        const QColor border = dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, highlighted ? 26 : 14);
        QPainter painter(this);
        painter.drawPixmap(0, 0, shape(size(), devicePixelRatioF(), fill, border));
    }

private:
    /// The bubble drawn once per size and colour and then copied: filling
    /// and stroking the rounded outline on every frame sent each row's spans
    /// through the raster engine's thread pool and took a fifth of a scroll
    /// frame. The rows of a list share a few heights, so few are kept.
    static QPixmap shape(QSize size, qreal ratio, const QColor& fill, const QColor& border)
    {
        // Whatever changes the drawn pixels must be in the key, as the cache is shared by the
        // whole application. A closed light bubble of 400 by 60 at ratio 2 gives
        // "400x60@2-ffffffff-e000000" after the prefix. The corner radius is left out because it
        // is a constant.
        const QString key = QStringLiteral("velm-history-bubble-%1x%2@%3-%4-%5")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(ratio)
                                .arg(fill.rgba(), 0, 16)
                                .arg(border.rgba(), 0, 16);
        QPixmap pixmap;
        if (QPixmapCache::find(key, &pixmap))
            return pixmap;
        // Made in device pixels, 800 by 120 for 400 by 60 at ratio 2; with the ratio set on the
        // pixmap, the painter below still works in logical units.
        pixmap = QPixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the pixmap is put in the cache and
            // returned.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            // Inset by half a unit, so that the pen of width 1, centred on the path, stays inside
            // the pixmap instead of losing its outer half.
            path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius,
                                kCornerRadius);
            painter.fillPath(path, fill);
            painter.setPen(QPen(border, 1));
            painter.drawPath(path);
        }
        QPixmapCache::insert(key, pixmap);
        return pixmap;
    }
};

// White in the dark scheme, black at 85 % opacity in the light one.
QColor rowTextColor(const QPalette& palette)
{
    if (colorSchemeOf(palette) == ColorScheme::dark)
        return Qt::white;
    QColor color(Qt::black);
    color.setAlphaF(0.85f);
    return color;
}

} // namespace

HistoryListViewItem::HistoryListViewItem(Dependencies dependencies, Recording recording, QWidget* parent, int initialWidth)
    : WidgetBase(parent), m_deps(dependencies), m_recording(std::move(recording)), m_bubble(new Bubble(this)),
      m_preview(new SearchHighlightedLabel(m_bubble)), m_reveal(new QVariantAnimation(this))
{
    // Must come before updatePreview(), which cuts the text to the current width.
    if (initialWidth > 0)
        resize(initialWidth, height());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_preview->setMaximumLines(2);
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_displayMode = initialDisplayMode(m_recording);
    m_reveal->setDuration(kRevealMs);
    m_reveal->setEasingCurve(QEasingCurve::OutBack);
    // Each step moves the clip, lays out the children under it and then tells the list, so a
    // listener finds the new height already in sizeHint().
    connect(m_reveal, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_clipHeight = value.toInt();
        layOutChildren();
        updateGeometry();
        emit heightChanged();
    });
    // Sent when the animation reaches its end, not when stop() cuts it short. After a closing it
    // removes the detail that stayed visible while the clip shrank; after an opening m_selected is
    // true and the detail stays.
    connect(m_reveal, &QVariantAnimation::finished, this, [this] {
        if (!m_selected && m_detail)
            dropDetail();
    });
    if (m_deps.recovering)
        connect(m_deps.recovering, &RecoveringMeetings::changed, this, &HistoryListViewItem::recoveryChanged);
    updatePreview();
    // A child widget that was never sized has Qt's small default width; 400 is the least width the
    // first height is measured for. The first resizeEvent() corrects it.
    m_clipHeight = targetClipHeight(qMax(width(), 400));
    // The list moves the keyboard focus from row to row in its own order
    // (rows come and go as it scrolls); a click leaves the focus alone.
    setFocusPolicy(Qt::NoFocus);
    KitFocusRing::attach(this, kCornerRadius);
}

// The returned function keeps its own copy of the dependencies, but that copy holds references and
// plain pointers, so the services must outlive the factory and its rows.
HistoryRow::Factory HistoryListViewItem::factory(Dependencies dependencies)
{
    return [dependencies](const Recording& recording, Actions actions, QWidget* parent) -> HistoryRow* {
        auto* row = new HistoryListViewItem(dependencies, recording, parent);
        // Outside the History list (the home page's few recent rows, made in
        // the order they show) each row is a Tab stop of its own.
        row->setFocusPolicy(Qt::TabFocus);
        // An action that is not set is left unconnected, as calling an empty function would throw.
        // With the row as context, the connections go when the row does.
        if (actions.tapContent)
            connect(row, &HistoryListViewItem::tapContent, row, std::move(actions.tapContent));
        if (actions.tapCollapsed)
            connect(row, &HistoryListViewItem::tapCollapsed, row, std::move(actions.tapCollapsed));
        if (actions.enterMultiSelect)
            connect(row, &HistoryListViewItem::enterMultiSelect, row, std::move(actions.enterMultiSelect));
        return row;
    };
}

// The recording handed over with the selection wins while the row is open; if none was given, or
// the row is closed, the list's own recording is used.
const Recording& HistoryListViewItem::shownRecording() const
{
    return m_selected && m_selectedRecording ? *m_selectedRecording : m_recording;
}

QString HistoryListViewItem::previewText() const
{
    // The QPointer gives null once the recovery service has ended, and the state is then asked for
    // without it.
    return rowPreviewText(shownRecording(), recoveryStateOf(shownRecording(), m_deps.recovering.data()));
}

// Width left for text inside the bubble: a checkbox takes 17 + 12 = 29, the padding 2 * 16 = 32,
// and the trailing inset the rest. Never below 40, so a very narrow row still gets a usable
// column.
int HistoryListViewItem::columnWidth(int width) const
{
    const int checkbox = m_showCheckbox ? kCheckboxSize + kCheckboxSpacing : 0;
    return qMax(width - checkbox - kTrailingPadding - 2 * kBubblePadding, 40);
}

// Lets a list know a height before it makes the row. It has to agree with columnWidth() without a
// checkbox, updatePreview() and heightForWidth(); a change to padding, font or line count in one
// of them must be made here too, or rows would jump when they appear.
int HistoryListViewItem::collapsedHeightFor(const Recording& recording, int width, const RecoveringMeetings* recovering)
{
    const int column = qMax(width - kTrailingPadding - 2 * kBubblePadding, 40);
    const QString preview = HistoryPreviewText::cut(rowPreviewText(recording, recoveryStateOf(recording, recovering)),
                                                    column, HistoryPreviewText::previewFont());
    return 2 * kVerticalPadding + 2 * kBubblePadding +
           SearchHighlightedLabel::heightFor(preview, 2, shownText(recording).isEmpty(), column);
}

// The clip height the row should come to rest at. A closed row with a preview 40 high gives 32 +
// 40 = 72. An open one with a detail of 200, a header of 30 and a bar of 44 gives 32 + 200 + 30 +
// 10 + 44 = 316. While closing, m_selected is already false, so the preview counts although the
// detail still exists.
int HistoryListViewItem::targetClipHeight(int width) const
{
    const int column = columnWidth(width);
    int content = m_selected && m_detail ? m_detail->heightForWidth(column) : m_preview->heightForWidth(column);
    if (m_selected && m_detail) {
        if (m_header)
            content += m_header->sizeHint().height();
        if (m_playbackBar)
            content += kPlaybackSpacing + m_playbackBar->sizeHint().height();
    }
    // QWidget::heightForWidth() answers -1 where a widget has no such height; that counts as
    // nothing.
    return 2 * kBubblePadding + qMax(content, 0);
}

// The width is ignored on purpose: the height belongs to the current clip, which resizeEvent()
// measures again for a new width. A clip of 72 makes a row 80 high.
int HistoryListViewItem::heightForWidth(int) const
{
    return 2 * kVerticalPadding + m_clipHeight;
}

QSize HistoryListViewItem::sizeHint() const
{
    // 486 stands in for a width not yet known, here as in the other methods that measure.
    const int width = this->width() > 0 ? this->width() : 486;
    return {width, heightForWidth(width)};
}

QRect HistoryListViewItem::bubbleRect() const
{
    const int checkbox = m_showCheckbox ? kCheckboxSize + kCheckboxSpacing : 0;
    return QRect(checkbox, kVerticalPadding, qMax(width() - checkbox - kTrailingPadding, 0), m_clipHeight);
}

// Children get their full heights and Qt clips them to the bubble, whose height is the clip. That
// is why the text does not reflow while a row opens or closes.
void HistoryListViewItem::layOutChildren()
{
    const QRect bubble = bubbleRect();
    m_bubble->setGeometry(bubble);
    // The ring takes margins from the row's edges. QRect::right() and bottom() name the last pixel
    // inside, hence the extra 1: a bubble from 4 with height 72 ends at 75, and 80 - 75 - 1 leaves
    // 4 below.
    if (KitFocusRing* ring = KitFocusRing::of(this))
        ring->setShape(
            QMargins(bubble.left(), bubble.top(), width() - bubble.right() - 1, height() - bubble.bottom() - 1),
            kCornerRadius);
    const int column = columnWidth(width());
    m_preview->setGeometry(kBubblePadding, kBubblePadding, column, m_preview->heightForWidth(column));
    if (m_detail) {
        // Header, detail and playback bar are stacked from the top in the order targetClipHeight()
        // adds them up; the two must stay in step.
        int top = kBubblePadding;
        if (m_header) {
            const int headerHeight = m_header->sizeHint().height();
            m_header->setGeometry(kBubblePadding, top, column, headerHeight);
            top += headerHeight;
        }
        const int detailHeight = m_detail->heightForWidth(column);
        m_detail->setGeometry(kBubblePadding, top, column, detailHeight);
        top += detailHeight;
        if (m_playbackBar)
            m_playbackBar->setGeometry(kBubblePadding, top + kPlaybackSpacing, column,
                                       m_playbackBar->sizeHint().height());
    }
    bubbleChanged();
    update();
}

void HistoryListViewItem::updatePreview()
{
    const QString shown = shownText(shownRecording());
    m_preview->setText(HistoryPreviewText::cut(previewText(), columnWidth(width() > 0 ? width() : 486),
                                               HistoryPreviewText::previewFont()),
                       m_searchText);
    m_preview->setPlaceholderStyle(shown.isEmpty());
    m_preview->setTextColor(rowTextColor(palette()));
    // The preview is painted: a screen reader reads the row by this name.
    setAccessibleName(previewText().left(kAccessibleNameLength));
    // Set only on a change: every row made while scrolling passes here.
    QString failure = recoveryFailureText(recoveryStateOf(shownRecording(), m_deps.recovering.data()));
    if (failure.isEmpty())
        failure = untranscribedText(shownRecording());
    if (failure != accessibleDescription())
        setAccessibleDescription(failure);
    if (failure != toolTip())
        setToolTip(failure);
    bubbleChanged();
}

void HistoryListViewItem::bubbleChanged()
{
    // A row that is not dimmed has no effect, the cast gives null and nothing happens.
    if (auto* dimmed = dynamic_cast<DimmedSnapshot*>(m_bubble->graphicsEffect()))
        dimmed->invalidate();
}

void HistoryListViewItem::setRecording(Recording recording)
{
    m_recording = std::move(recording);
    refreshPreview();
}

void HistoryListViewItem::recoveryChanged(const QString& folderName)
{
    // The signal names a folder and the recording holds its path, so the last part is compared:
    // "/recordings/a1" matches "a1".
    if (folderName == QFileInfo(m_recording.folderPath).fileName())
        refreshPreview();
}

void HistoryListViewItem::refreshPreview()
{
    updatePreview();
    // An open row shows its detail; a closed one may gain or lose a line.
    if (!m_selected && m_reveal->state() != QAbstractAnimation::Running) {
        const int target = targetClipHeight(width() > 0 ? width() : 486);
        if (target != m_clipHeight) {
            m_clipHeight = target;
            layOutChildren();
            updateGeometry();
            emit heightChanged();
        }
    }
}

void HistoryListViewItem::setSelected(bool selected, std::optional<Recording> selectedRecording, bool animated)
{
    // Taken before the early return, so a row that is already open still gets the newer recording,
    // which copyFromMenu() then reads.
    m_selectedRecording = std::move(selectedRecording);
    if (selected == m_selected)
        return;
    m_selected = selected;
    static_cast<Bubble*>(m_bubble)->highlighted = selected;
    bubbleChanged();
    if (selected) {
        m_displayMode = initialDisplayMode(shownRecording());
        // A row opened again before its closing ended still has the old detail, because the
        // interrupted animation sent no finished signal.
        if (m_detail)
            dropDetail();
        const QString shown = shownText(shownRecording());
        m_detail = new RecordingDetailContent({m_deps.playback, m_deps.history, m_deps.delays}, shownRecording(),
                                              shown.isEmpty() ? emptyTextPlaceholder(shownRecording()) : shown, false,
                                              m_displayMode, m_searchText, m_deps.history.selectedRecordingSegments(),
                                              true, m_bubble);
        connect(m_detail, &RecordingDetailContent::contentTapped, this, &HistoryListViewItem::tapContent);
        // A child added to a parent that is already visible stays hidden until it is shown.
        m_detail->show();
        m_preview->hide();
        // Has to come before the height is measured below, since the header and the playback bar
        // are part of it.
        buildDetailsChrome();
    }
    updateDim();
    animateClipTo(targetClipHeight(width() > 0 ? width() : 486), animated);
}

bool HistoryListViewItem::hasDetailsChrome() const
{
    // buildDetailsChrome() dereferences all three pointers, so one missing service leaves the row
    // with its text alone.
    return m_deps.waveforms && m_deps.modes && m_deps.notifications;
}

void HistoryListViewItem::buildDetailsChrome()
{
    if (!hasDetailsChrome())
        return;
    const Recording recording = shownRecording();
    m_header = new RecordingDetailsHeader({m_deps.history, *m_deps.modes, *m_deps.notifications, m_deps.clipboard},
                                          recording, m_displayMode, m_bubble);
    // The mode is kept in the row as well, because copyFromMenu() copies the text of the mode
    // shown.
    connect(m_header, &RecordingDetailsHeader::displayModeChanged, this, [this](DisplayMode mode) {
        m_displayMode = mode;
        if (m_detail)
            m_detail->setDisplayMode(mode);
    });
    connect(m_header, &RecordingDetailsHeader::showInfoRequested, this, &HistoryListViewItem::showInfoRequested);
    HistoryManager* history = &m_deps.history;
    const QString folder = recording.folderPath;
    // The connection's context is the history and the folder is copied, so the deletion does not
    // depend on the row, which may be gone before it completes. The empty callback discards the
    // result.
    connect(m_header, &RecordingDetailsHeader::deleteConfirmed, history,
            [history, folder] { QCoro::connect(history->deleteRecording(folder), history, [](bool) {}); });
    m_header->setMultipleSelected(m_multiSelected);
    m_header->show();
    m_playbackBar = new RecordingPlaybackView(m_deps.playback, *m_deps.waveforms, recording, {}, m_bubble);
    m_playbackBar->show();
}

void HistoryListViewItem::dropDetail()
{
    // Hidden at once, deleted later: this can run inside a signal of the detail itself
    // (contentTapped leads to the list, which may close the row), where deleting the sender
    // directly would crash.
    for (QWidget* widget :
         {static_cast<QWidget*>(m_detail), static_cast<QWidget*>(m_header), static_cast<QWidget*>(m_playbackBar)}) {
        if (widget) {
            widget->hide();
            widget->deleteLater();
        }
    }
    // Cleared now, as layout and measuring test these pointers before the deferred deletion
    // happens.
    m_detail = nullptr;
    m_header = nullptr;
    m_playbackBar = nullptr;
    m_preview->show();
    bubbleChanged();
}

void HistoryListViewItem::animateClipTo(int height, bool animated)
{
    // Stopped first, or a reveal under way would go on overwriting the height set here.
    m_reveal->stop();
    // A hidden row needs no frames. As no finished signal will follow, the detail of a closed row
    // is dropped here, before the layout.
    if (!animated || !isVisible()) {
        m_clipHeight = height;
        if (!m_selected && m_detail)
            dropDetail();
        layOutChildren();
        updateGeometry();
        emit heightChanged();
        return;
    }
    // The content keeps its full size; only the clip moves.
    layOutChildren();
    // Starts from the present clip, not from the full or collapsed height: a row reopened while
    // closing at 180 grows on from 180 without a jump.
    m_reveal->setStartValue(m_clipHeight);
    m_reveal->setEndValue(height);
    // OutBack runs about a tenth past its end before settling: opening from 72 to 316 peaks near
    // 340. Closing uses OutCubic, which does not overshoot, so the clip never dips below the
    // preview's height.
    m_reveal->setEasingCurve(m_selected ? QEasingCurve::OutBack : QEasingCurve::OutCubic);
    m_reveal->start();
}

void HistoryListViewItem::setMultiSelected(bool multiSelected)
{
    if (multiSelected == m_multiSelected)
        return;
    m_multiSelected = multiSelected;
    update();
}

void HistoryListViewItem::setAnySelected(bool anySelected)
{
    if (anySelected == m_anySelected)
        return;
    m_anySelected = anySelected;
    updateDim();
}

void HistoryListViewItem::setShowCheckbox(bool show)
{
    if (show == m_showCheckbox)
        return;
    m_showCheckbox = show;
    // Dimming depends on the checkbox: while rows are being picked none is dimmed.
    updateDim();
    // The column is now 29 narrower or wider, so the text is cut again before the height is
    // measured.
    updatePreview();
    animateClipTo(targetClipHeight(width()), false);
}

void HistoryListViewItem::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    // The cut does not depend on the search text, so the height is left as it is.
    updatePreview();
}

bool HistoryListViewItem::isDimmed() const
{
    return !m_selected && m_anySelected && !m_showCheckbox;
}

void HistoryListViewItem::updateDim()
{
    // Installed once and then kept, because a new effect would begin without its snapshot. The
    // bubble owns the effect, and setting null deletes it.
    if (isDimmed() && !m_bubble->graphicsEffect())
        m_bubble->setGraphicsEffect(new DimmedSnapshot(m_bubble));
    else if (!isDimmed() && m_bubble->graphicsEffect())
        m_bubble->setGraphicsEffect(nullptr);
}

void HistoryListViewItem::copyFromMenu()
{
    const QString text = copyText(shownRecording(), m_displayMode, m_deps.history.selectedRecordingSegments());
    // A recording without text copies nothing: the placeholder is not a transcript.
    if (text.trimmed().isEmpty())
        return;
    if (!m_deps.clipboard.setString(text, false))
        logErrorMessage("The clipboard refused the recording's text");
}

void HistoryListViewItem::deleteFromMenu()
{
    HistoryManager* history = &m_deps.history;
    // Held by value in the callback, so a confirmation that comes after the row has gone still
    // names the right folder.
    const QString folder = m_recording.folderPath;
    confirmRecordingDeletion(
        window(), [history, folder] { QCoro::connect(history->deleteRecording(folder), history, [](bool) {}); });
}

void HistoryListViewItem::paintEvent(QPaintEvent*)
{
    if (!m_showCheckbox)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring's pen is 1.5 wide and centred on its path, so the box is inset by 0.75: 15.5 plus
    // the pen makes 17. The filled disc has no pen and is widened by 0.75 again, which gives both
    // states the same size.
    const QRectF box(0.75, 12 + kVerticalPadding + 0.75, kCheckboxSize - 1.5, kCheckboxSize - 1.5);
    const QColor blue(0, 122, 255);
    if (m_multiSelected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(blue);
        painter.drawEllipse(box.adjusted(-0.75, -0.75, 0.75, 0.75));
        const QImage check = SymbolIcons::image(QStringLiteral("checkmark"), 10, Qt::white, devicePixelRatioF());
        // Without the symbol the blue disc alone marks the row as ticked.
        if (!check.isNull())
            painter.drawImage(QRectF(box.center() - QPointF(5, 5), QSizeF(10, 10)), check);
    } else {
        QColor grey(Qt::gray);
        grey.setAlphaF(0.4f);
        painter.setPen(QPen(grey, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box);
    }
}

void HistoryListViewItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The text is cut for the new width first, as the target height below is measured from it.
    updatePreview();
    if (m_reveal->state() != QAbstractAnimation::Running) {
        const int target = targetClipHeight(width());
        // The list may resize the row in answer to heightChanged; this test ends that exchange
        // once the height fits.
        if (target != m_clipHeight) {
            m_clipHeight = target;
            updateGeometry();
            emit heightChanged();
        }
    }
    layOutChildren();
}

void HistoryListViewItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    const bool onCheckbox = m_showCheckbox && at.x() < kCheckboxSize + kCheckboxSpacing;
    // While checkboxes show, a click anywhere on the row ticks it. Otherwise a closed row asks to
    // open, and an open one reacts inside its bubble only: a click in the margin beside it does
    // nothing.
    if (onCheckbox || m_multiSelected || m_showCheckbox || !m_selected)
        emit tapCollapsed();
    else if (bubbleRect().contains(at))
        emit tapContent();
}

void HistoryListViewItem::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QCoreApplication::translate("HistoryListViewItem", "Copy"), this,
                   &HistoryListViewItem::copyFromMenu);
    menu.addAction(QCoreApplication::translate("HistoryListViewItem", "Delete"), this,
                   &HistoryListViewItem::deleteFromMenu);
    menu.addSeparator();
    // The action triggers the row's signal directly; whoever listens decides what picking several
    // rows means.
    menu.addAction(QCoreApplication::translate("HistoryListViewItem", "Select Multiple"), this,
                   &HistoryListViewItem::enterMultiSelect);
    menu.exec(event->globalPos());
}

// Follows mouseReleaseEvent() without the position, so a change to the rules there belongs here
// too.
void HistoryListViewItem::press()
{
    if (m_showCheckbox || m_multiSelected || !m_selected)
        emit tapCollapsed();
    else
        emit tapContent();
}

void HistoryListViewItem::keyPressEvent(QKeyEvent* event)
{
    // The Enter key of the number pad arrives with KeypadModifier, which is masked out so that it
    // counts as a plain key.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Holding the key acts once: repeats are swallowed, or the row would open and close in
        // turn.
        if (!event->isAutoRepeat())
            press();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HistoryListViewItem::changeEvent(QEvent* event)
{
    // A new palette changes the text colour, which updatePreview() sets. A new font leaves the cut
    // alone, since that is measured with previewFont(), but a dimmed row's snapshot must go.
    if (event->type() == QEvent::PaletteChange)
        updatePreview();
    else if (event->type() == QEvent::FontChange)
        bubbleChanged();
    QWidget::changeEvent(event);
}

} // namespace velm

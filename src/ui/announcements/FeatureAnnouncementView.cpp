/*
 * Runs the panel on a few flags moved on by timers, mouse and keys: they decide which videos
 * exist, which copy is laid out and what can be clicked. The first show starts the timed sequence
 * and the first paint allows players to be made; updateVideos() is called again as either moves on
 * and brings the video widgets in line with the flags. The visibility setters start fades, and
 * animate() keeps the ticker going until they rest. Positions are computed afresh from the copy in
 * use, so painting and hit testing agree.
 */
#include "ui/announcements/FeatureAnnouncementView.h"

#include "ui/content/video/InlineVideoView.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TimingCurves.h"
#include "ui/motion/DisplayTicker.h"
#include "ui/motion/MotionClock.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

constexpr double kColumnSpacing = 24; // copy group to button
constexpr double kCopySpacing = 8;    // title to message
constexpr double kBlockTopPadding = 24;
constexpr double kBlockSidePadding = 16;
constexpr double kButtonHeight = 30;
constexpr double kButtonPadding = 24;
constexpr double kCloseMargin = 15;
constexpr double kCloseDiameter = 28;
constexpr double kMessageLineSpacing = 3;

// Tracking is in pixels, not a percentage: -0.48 at 16 pixels and -0.36 at 12 both tighten the
// text by 3% of its size.
QFont copyFont(const QFont& base, int pixels, QFont::Weight weight, double tracking)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

QFont titleFont(const QFont& base)
{
    return copyFont(base, 16, QFont::DemiBold, -0.48);
}
QFont messageFont(const QFont& base)
{
    return copyFont(base, 12, QFont::Normal, -0.36);
}
QFont buttonFont(const QFont& base)
{
    return copyFont(base, 12, QFont::Normal, -0.36);
}

/// Lays `text` out in centred lines of `width`, `spacing` apart; returns its height.
double layoutMessage(QTextLayout& layout, double width)
{
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line has no height until its width is set, so y can move on only after this.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height() + kMessageLineSpacing;
    }
    layout.endLayout();
    // The loop adds a gap below the last line too, taken off here: three lines of 15 give 54 - 3 =
    // 51.
    return layout.lineCount() > 0 ? y - kMessageLineSpacing : 0;
}

// At 0.14 s this must stay shorter than kCopySwapDelay (0.2 s), so that the old copy is gone
// before its text is replaced.
FadeTrack::Timing exitTiming()
{
    return {FeatureAnnouncementView::kCopyExitDuration, 0, TimingCurves::cubic(0.42, 0, 1, 1)};
}

/// Paints the copy and the close button above the videos; the view itself
/// takes the mouse.
class CopyLayer final : public WidgetBase {
public:
    CopyLayer(QWidget* parent, std::function<void(QPainter&)> paint) : WidgetBase(parent), m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_paint(painter);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

} // namespace

// Only a reference to the scheduler is kept, so one passed in must outlive the view.
FeatureAnnouncementView::FeatureAnnouncementView(const FeatureAnnouncement& announcement, PrimaryAction onPrimaryAction,
                                                 Setup setup, QWidget* parent)
    : WidgetBase(parent), m_announcement(announcement), m_onPrimaryAction(std::move(onPrimaryAction)),
      m_scheduler(setup.scheduler ? *setup.scheduler : DelayScheduler::qtTimers()),
      m_makePlayer(std::move(setup.makePlayer))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent() does
    // not run here, where m_copyLayer is still null.
    resize(kPanelSize);
    // A missing name, an empty name and a file that is not there all give an empty path, which the
    // rest of the view takes as "no such video".
    auto folderPath = [&setup](const std::optional<QString>& name) -> QString {
        if (!name || name->isEmpty())
            return {};
        const QString path = setup.videoFolder.filePath(*name + QStringLiteral(".mp4"));
        return QFileInfo(path).isFile() ? path : QString();
    };
    m_introPath = folderPath(announcement.introResource);
    m_videoPath = folderPath(announcement.videoResource);
    m_copyLayer = new CopyLayer(this, [this](QPainter& painter) { paintCopy(painter); });
    m_copyLayer->setGeometry(rect());
    m_ticker = new DisplayTicker([this] { animate(); }, this);
    m_ticker->followWindowOf(this);
    updateVideos();
}

// These two tasks have handles to cancel. The other scheduled steps keep none and rely on their
// QPointer being null once the view is gone.
FeatureAnnouncementView::~FeatureAnnouncementView()
{
    if (m_introTask)
        m_introTask->cancel();
    if (m_copyTask)
        m_copyTask->cancel();
}

// A confirmation replaces all three texts, even with empty ones; an empty title also takes its
// line out of the layout.
FeatureAnnouncementView::Copy FeatureAnnouncementView::copyInUse() const
{
    if (m_confirmation)
        return {m_confirmation->title, m_confirmation->message, m_confirmation->buttonTitle};
    return {m_announcement.title, m_announcement.message, m_announcement.buttonTitle};
}

void FeatureAnnouncementView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QPointer<FeatureAnnouncementView> self(this);
    // Without a usable intro there is nothing to wait for, so the copy starts fading in at once.
    // The main video still waits until a paint has allowed players.
    if (m_introPath.isEmpty()) {
        finishIntro();
        setContentVisible(true);
        setCopyVisible(true);
        return;
    }
    // Both delays count from the show. The copy comes at 4.7 s even if the intro is still playing;
    // at 15 s the intro is given up if it has not ended.
    m_introTask = m_scheduler.schedule(kIntroTimeout, [self] {
        if (self)
            self->finishIntro();
    });
    m_copyTask = m_scheduler.schedule(kCopyRevealDelay, [self] {
        if (!self)
            return;
        self->setContentVisible(true);
        self->setCopyVisible(true);
    });
}

void FeatureAnnouncementView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The reveal belongs to the view being on screen.
    if (m_introTask)
        m_introTask->cancel();
    if (m_copyTask)
        m_copyTask->cancel();
}

void FeatureAnnouncementView::finishIntro()
{
    // The intro's end and the timeout can both arrive; only the first may start the hand-over.
    if (m_introFinished)
        return;
    m_introFinished = true;
    updateVideos();
    QPointer<FeatureAnnouncementView> self(this);
    // The main video, if there is one, is already in place beneath; the intro stays above it for
    // another 0.15 s, so the stage does not go black while it starts.
    m_scheduler.schedule(kIntroHandoffOverlap, [self] {
        if (!self)
            return;
        self->m_introRemoved = true;
        self->updateVideos();
    });
}

void FeatureAnnouncementView::updateVideos()
{
    // Until players are allowed only geometry is set; the timer started in paintEvent() calls this
    // again and then acts on the flags as they stand.
    if (!m_videosAllowed) {
        layoutVideos();
        return;
    }
    const bool wantsMain = !m_videoPath.isEmpty() && (m_introPath.isEmpty() || m_introFinished);
    if (wantsMain && !m_mainVideo) {
        m_mainVideo = new InlineVideoView(m_videoPath, m_announcement.videoLoops, Qt::black, this, m_makePlayer);
        m_mainVideo->setCornerRadius(m_announcement.videoCornerRadius.value_or(0));
        m_mainVideo->show();
    }
    // The main video is made once m_introFinished is set and the intro goes once m_introRemoved is
    // set, so both exist in between.
    const bool wantsIntro = !m_introRemoved && !m_introPath.isEmpty();
    if (wantsIntro && !m_introVideo) {
        m_introVideo = new InlineVideoView(m_introPath, false, Qt::black, this, m_makePlayer);
        QPointer<FeatureAnnouncementView> self(this);
        connect(m_introVideo, &InlineVideoView::finished, this, [this] {
            // A broken intro is no intro: the copy need not wait for it.
            const bool failed = m_introVideo && m_introVideo->hasFailed();
            // The failure is read before this call, because the hand-over it starts ends by
            // clearing m_introVideo.
            finishIntro();
            if (failed) {
                // Left running, this task could fire while a primary action is swapping the copy,
                // and fade the old text back in.
                if (m_copyTask)
                    m_copyTask->cancel();
                setContentVisible(true);
                setCopyVisible(true);
            }
        });
        m_introVideo->show();
    } else if (!wantsIntro && m_introVideo) {
        m_introVideo->hide();
        // The widget lives on until control returns to the event loop; clearing the pointer now
        // keeps layoutVideos() and later calls away from it.
        m_introVideo->deleteLater();
        m_introVideo = nullptr;
    }
    // A new child lies on top of its siblings, so the main video, made after the other two, would
    // otherwise cover both the intro and the copy.
    if (m_introVideo)
        m_introVideo->raise();
    m_copyLayer->raise();
    layoutVideos();
}

QRectF FeatureAnnouncementView::stageRect() const
{
    return {(width() - kStageSide) / 2, columnTop(), kStageSide, kStageSide};
}

void FeatureAnnouncementView::layoutVideos()
{
    const QPointF centre = stageRect().center();
    if (m_mainVideo) {
        const double side = m_announcement.videoSize;
        m_mainVideo->setGeometry(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side).toRect());
    }
    if (m_introVideo) {
        const QPointF introCentre = centre + QPointF(kIntroVideoOffsetX, kIntroVideoOffsetY);
        const QRect frame = QRectF(introCentre.x() - kIntroVideoSize / 2, introCentre.y() - kIntroVideoSize / 2,
                                   kIntroVideoSize, kIntroVideoSize)
                                .toRect();
        m_introVideo->setGeometry(frame);
        // The intro is larger than the panel and cut by its rounded outline.
        QPainterPath panel;
        // The clip is in the intro's own coordinates. With an untitled copy of minimum height the
        // intro's frame starts near (-8, -46), so the panel outline is moved to (8, 46) inside it.
        panel.addRoundedRect(QRectF(rect()).translated(-frame.topLeft()), kCornerRadius, kCornerRadius);
        m_introVideo->setClipPath(panel);
    }
}

void FeatureAnnouncementView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_copyLayer->setGeometry(rect());
    layoutVideos();
}

// Lines wrap at 366 - 2 * 16 = 334. The minimum keeps the column from shifting between short
// messages.
double FeatureAnnouncementView::messageHeight() const
{
    QTextLayout layout(copyInUse().message, messageFont(font()));
    return std::max(kMessageMinHeight, layoutMessage(layout, kContentWidth - 2 * kBlockSidePadding));
}

// Centres the whole column of stage, texts and button in the panel. Without a title and with the
// minimum message it is 105.56 + 24 + 33 + 24 + 30 = 216.56 high, so in a panel of 378 it starts
// at 80.72.
double FeatureAnnouncementView::columnTop() const
{
    const Copy copy = copyInUse();
    double height = kStageSide + kBlockTopPadding + messageHeight() + kColumnSpacing + kButtonHeight;
    if (!copy.title.isEmpty())
        height += QFontMetricsF(titleFont(font())).height() + kCopySpacing;
    return (this->height() - height) / 2;
}

// Adds up the same heights and gaps as columnTop() and paintCopy(); a changed gap must change in
// all three, or the button and texts drift apart.
QRectF FeatureAnnouncementView::primaryButtonRect() const
{
    const Copy copy = copyInUse();
    double y = stageRect().bottom() + kBlockTopPadding;
    if (!copy.title.isEmpty())
        y += QFontMetricsF(titleFont(font())).height() + kCopySpacing;
    y += messageHeight() + kColumnSpacing;
    const double width = QFontMetricsF(buttonFont(font())).horizontalAdvance(copy.buttonTitle) + 2 * kButtonPadding;
    return {(this->width() - width) / 2, y, width, kButtonHeight};
}

QRectF FeatureAnnouncementView::closeButtonRect() const
{
    return {width() - kCloseMargin - kCloseDiameter, kCloseMargin, kCloseDiameter, kCloseDiameter};
}

double FeatureAnnouncementView::closeOpacity() const
{
    return m_closeFade.opacity(motionClockNow());
}
double FeatureAnnouncementView::titleOpacity() const
{
    return m_titleFade.opacity(motionClockNow());
}
double FeatureAnnouncementView::messageOpacity() const
{
    return m_messageFade.opacity(motionClockNow());
}
double FeatureAnnouncementView::buttonOpacity() const
{
    return m_buttonFade.opacity(motionClockNow());
}

void FeatureAnnouncementView::setContentVisible(bool visible)
{
    if (m_contentVisible == visible)
        return;
    m_contentVisible = visible;
    m_closeFade.setVisible(visible, motionClockNow(),
                           visible ? FadeTrack::Timing{0.9, 0, TimingCurves::easeOut()} : exitTiming());
    animate();
}

void FeatureAnnouncementView::setCopyVisible(bool visible)
{
    if (m_copyVisible == visible)
        return;
    m_copyVisible = visible;
    const double now = motionClockNow();
    if (!visible) {
        for (FadeTrack* fade : {&m_titleFade, &m_messageFade, &m_buttonFade})
            fade->setVisible(false, now, exitTiming());
    } else {
        // A confirmation comes in at the faster speed.
        const double speed = m_confirmation ? kConfirmationSpeedup : 1;
        const QEasingCurve linear(QEasingCurve::Linear);
        // The first copy is complete after 1.4 s, when the button's 0.3 s delay and 1.1 s fade
        // end. At the confirmation's factor of 0.28 that takes about 0.39 s.
        m_titleFade.setVisible(true, now, {0.9 * speed, 0, TimingCurves::easeOut()});
        m_messageFade.setVisible(true, now, {1.1 * speed, 0, linear});
        m_buttonFade.setVisible(true, now, {1.1 * speed, 0.3 * speed, linear});
    }
    animate();
}

void FeatureAnnouncementView::animate()
{
    // Asked for before the check for motion, so that the tick which finds all fades at rest still
    // paints their final values.
    m_copyLayer->update();
    const double now = motionClockNow();
    bool moving = false;
    for (const FadeTrack* fade : {&m_closeFade, &m_titleFade, &m_messageFade, &m_buttonFade})
        moving = moving || fade->isMoving(now);
    // A fade in its delay counts as moving, so the ticker is not stopped before the button starts
    // to appear.
    if (moving && m_ticker->state() != QAbstractAnimation::Running)
        m_ticker->begin();
    else if (!moving && m_ticker->state() == QAbstractAnimation::Running)
        m_ticker->stop();
}

void FeatureAnnouncementView::handlePrimaryButton()
{
    if (m_confirmation) {
        emit closeRequested();
        return;
    }
    runPrimaryAction();
}

void FeatureAnnouncementView::runPrimaryAction()
{
    // Return also arrives here while the button is hidden. Refusing it then keeps the action from
    // running before the reveal, or a second time during the swap.
    if (!m_copyVisible || m_confirmation)
        return;
    // The view is used again once the action returns, so the action must not delete it; the
    // QPointer below covers only the scheduled steps.
    std::optional<Confirmation> result = m_onPrimaryAction ? m_onPrimaryAction() : std::nullopt;
    if (!result) {
        emit closeRequested();
        return;
    }
    setCopyVisible(false);
    QPointer<FeatureAnnouncementView> self(this);
    m_scheduler.schedule(kCopySwapDelay, [self, confirmation = *result] {
        if (!self)
            return;
        self->m_confirmation = confirmation;
        // The new texts may change the column's height, which moves the stage and with it the
        // videos.
        self->layoutVideos();
        self->update();
        // m_confirmation is set by now, so this reveal runs at the faster speed.
        self->m_scheduler.schedule(kCopyRevealGap, [self] {
            if (self)
                self->setCopyVisible(true);
        });
    });
}

// Tests the drawn shapes, not their bounding boxes, so a click just off a rounded end misses. A
// part stops being a target as soon as its flag is cleared, though it may still be fading out.
FeatureAnnouncementView::Target FeatureAnnouncementView::targetAt(const QPointF& point) const
{
    if (m_contentVisible) {
        QPainterPath circle;
        circle.addEllipse(closeButtonRect());
        if (circle.contains(point))
            return Target::close;
    }
    if (m_copyVisible) {
        const QRectF button = primaryButtonRect();
        QPainterPath capsule;
        capsule.addRoundedRect(button, button.height() / 2, button.height() / 2);
        if (capsule.contains(point))
            return Target::primary;
    }
    return Target::none;
}

void FeatureAnnouncementView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: handlePrimaryButton(); return;
    case Qt::Key_Escape: emit closeRequested(); return;
    default: QWidget::keyPressEvent(event);
    }
}

void FeatureAnnouncementView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton ? targetAt(event->position()) : Target::none;
    // A left press on bare panel is handed to the dragger to move the window.
    if (m_pressed == Target::none && event->button() == Qt::LeftButton)
        m_dragger.press(this, event);
    m_copyLayer->update();
}

void FeatureAnnouncementView::mouseMoveEvent(QMouseEvent* event)
{
    // A move taken by the dragger leaves cursor and hover as they are.
    if (m_dragger.move(event))
        return;
    const Target target = targetAt(event->position());
    setCursor(target == Target::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
    const bool hoverClose = target == Target::close;
    if (hoverClose != m_hoverClose) {
        m_hoverClose = hoverClose;
        m_copyLayer->update();
    }
}

void FeatureAnnouncementView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragger.release(event))
        return;
    // Cleared before anything is emitted, so the pressed look goes whatever follows. A click
    // counts only if it is released on the target where it began.
    const Target pressed = std::exchange(m_pressed, Target::none);
    m_copyLayer->update();
    if (pressed == Target::none || targetAt(event->position()) != pressed)
        return;
    if (pressed == Target::close)
        emit closeRequested();
    else
        handlePrimaryButton();
}

void FeatureAnnouncementView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hoverClose = false;
    unsetCursor();
    m_copyLayer->update();
}

void FeatureAnnouncementView::paintEvent(QPaintEvent*)
{
    if (!m_videosAllowed && !m_videosQueued) {
        // The media framework takes most of a second to start the first
        // time: the panel shows first, the players are made right after.
        m_videosQueued = true;
        // Goes through Qt even when a scheduler was passed in. Having the view as context drops
        // the call if the view is destroyed first.
        QTimer::singleShot(0, this, [this] {
            m_videosAllowed = true;
            updateVideos();
        });
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
}

void FeatureAnnouncementView::paintCopy(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double now = motionClockNow();
    const Copy copy = copyInUse();
    double y = stageRect().bottom() + kBlockTopPadding;
    const double textWidth = kContentWidth - 2 * kBlockSidePadding;
    const double left = (width() - textWidth) / 2;

    if (!copy.title.isEmpty()) {
        const QFont font = titleFont(this->font());
        const double height = QFontMetricsF(font).height();
        painter.setOpacity(m_titleFade.opacity(now));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(left, y, textWidth, height), Qt::AlignCenter | Qt::TextSingleLine, copy.title);
        y += height + kCopySpacing;
    }

    QTextLayout message(copy.message, messageFont(font()));
    const double laidOut = layoutMessage(message, textWidth);
    const double messageBox = std::max(kMessageMinHeight, laidOut);
    painter.setOpacity(m_messageFade.opacity(now));
    painter.setPen(QColor(255, 255, 255, 179));
    // A message lower than its box is centred in it: one of 15 in the minimum box of 33 starts 9
    // lower.
    message.draw(&painter, QPointF(left, y + (messageBox - laidOut) / 2));

    const QRectF button = primaryButtonRect();
    painter.setOpacity(m_buttonFade.opacity(now));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(button, button.height() / 2, button.height() / 2);
    painter.setFont(buttonFont(font()));
    painter.setPen(Qt::black);
    painter.drawText(button, Qt::AlignCenter | Qt::TextSingleLine, copy.buttonTitle);

    const QRectF close = closeButtonRect();
    painter.setOpacity(m_closeFade.opacity(now));
    // A press outranks hovering and gives the stronger fill, alpha 41 instead of 26.
    if (m_contentVisible && (m_pressed == Target::close || m_hoverClose)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, m_pressed == Target::close ? 41 : 26));
        painter.drawEllipse(close);
    }
    // The 12-wide glyph sits 8 in from each side of the 28-wide circle.
    const QRectF glyph(close.center() - QPointF(6, 6), QSizeF(12, 12));
    SymbolIcons::paint(painter, glyph, QStringLiteral("xmark"), QColor(255, 255, 255, 89));
    painter.setOpacity(1);
}

} // namespace velm

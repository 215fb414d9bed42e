#include "ui/pill/AuxPanel.h"

#include "ui/kit/GlassWindowShape.h"

#include "ui/kit/ShowOnAllWorkspaces.h"
#include "ui/pill/AuxPanelContent.h"
#include "ui/pill/AuxPanelDesktop.h"
#include "ui/pill/RecorderPillState.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <springs/SpringConfiguration.h>

#include <QApplication>
#include <QPainterPath>
#include <QWindow>

#include <algorithm>

namespace velm {

namespace {

/// The distance of the panel's near edge from the pill's reference point,
/// and of that point from the centre of a pill at a top or bottom edge.
constexpr qreal kEdgeGap = 28;
constexpr qreal kEdgeBase = 56;

} // namespace

AuxPanel::AuxPanel(Dependencies dependencies, AuxPin pin)
    : SpringMotionPanel(nullptr, Qt::WindowDoesNotAcceptFocus), m_state(dependencies.state), m_bus(dependencies.bus),
      m_scheduler(dependencies.scheduler), m_pill(&dependencies.pill), m_desktop(dependencies.desktop),
      m_content(new AuxPanelContent(m_state, m_bus, m_scheduler, this)), m_pin(pin)
{
    setObjectName(QStringLiteral("AuxPanel"));
    // Read in window lists and matched by window rules, so never translated.
    setWindowTitle(QStringLiteral("Modes and result"));
    setAccessibleName(tr("Modes and result"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setConfiguration(springs::kPanelSpring);
    resize(kWidth, heightForModes(int(m_state.modeRows().size())));
    m_content->setGeometry(rect());

    m_fade.setEasingCurve(QEasingCurve::OutCubic); // the (0.215, 0.61, 0.355, 1) curve
    connect(&m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setWindowOpacity(value.toDouble()); });
    connect(&m_state, &RecorderPillState::modesChanged, this, &AuxPanel::fitToModes);
    connect(&m_state, &RecorderPillState::auxContentChanged, this, [this] {
        // A list taller than a panel fitted to the text would be cut off.
        if (m_state.auxContent() == RecorderPillState::AuxContent::modeSwitch)
            fitToModes();
    });
    connect(m_content, &AuxPanelContent::resultHeightMeasured, this, &AuxPanel::resultHeightMeasured);
    // Without a compositing manager everything outside the card would show
    // black: the window is then cut to the card, over black as the card
    // looked there before, and follows a compositor starting or stopping.
    m_shape =
        new GlassWindowShape(*this,
                             {[this] {
                                  return GlassWindowShape::roundedRect(m_content->cardRect().adjusted(-1, -1, 1, 1),
                                                                       AuxPanelContent::kCornerRadius + 1);
                              },
                              [] { return QColor(Qt::black); }, 0},
                             dependencies.compositor);
    connect(m_content, &AuxPanelContent::cardChanged, this, &AuxPanel::updateMask);
    setWindowOpacity(0);
    attachToPill();
}

AuxPanel::~AuxPanel()
{
    stopWatchingPresses();
}

int AuxPanel::heightForResult(qreal textHeight)
{
    return int(std::clamp<qreal>(std::ceil(textHeight) + 64, 200, 400));
}

qreal AuxPanel::anchorOffset() const
{
    qreal base = 0; // upwards
    if (const auto point = m_state.activeSnapPoint()) {
        if (point->yEdge == SnapEdgeYPosition::top)
            base = kEdgeBase;
        else if (point->yEdge == SnapEdgeYPosition::bottom)
            base = -kEdgeBase;
    }
    const qreal reach = height() / 2.0 + kEdgeGap;
    const qreal upwards = m_pin == AuxPin::top ? base + reach : base - reach;
    return -upwards;
}

void AuxPanel::attachToPill()
{
    if (m_pill)
        follow(m_pill, QPointF(0, anchorOffset()));
}

void AuxPanel::setPin(AuxPin pin)
{
    m_pin = pin;
    attachToPill();
}

void AuxPanel::setFrameHeight(int height)
{
    if (height == this->height())
        return;
    resize(kWidth, height);
    m_content->setGeometry(rect());
}

void AuxPanel::fitToModes()
{
    setFrameHeight(heightForModes(int(m_state.modeRows().size())));
    attachToPill();
}

void AuxPanel::resultHeightMeasured(qreal height)
{
    // Only the last height of a burst is applied.
    if (m_pendingResultHeight)
        m_pendingResultHeight->cancel();
    QPointer<AuxPanel> self(this);
    m_pendingResultHeight = m_scheduler.schedule(kResultDebounceSeconds, [self, height] {
        if (!self)
            return;
        self->m_pendingResultHeight.reset();
        self->setFrameHeight(heightForResult(height));
        self->attachToPill();
        self->m_scheduler.schedule(kReattachSeconds, [self] {
            if (self)
                self->attachToPill();
        });
    });
}

void AuxPanel::present()
{
    if (m_pendingClose) {
        m_pendingClose->cancel();
        m_pendingClose.reset();
    }
    attachToPill();
    show();
    raise();
    if (m_state.auxContent() == RecorderPillState::AuxContent::modeSwitch) {
        if (m_desktop) {
            if (const auto window = m_desktop->foreignActiveWindow())
                m_previousWindow = window;
        }
        takeKeyboard(true);
    }
    if (m_desktop && !m_watchingPresses) {
        QPointer<AuxPanel> self(this);
        m_desktop->watchPresses([self] {
            if (self)
                self->outsidePress();
        });
        m_watchingPresses = true;
    }
    QPointer<AuxPanel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->isVisible() && !self->m_pendingClose)
                self->setShown(true, true, kShowSeconds);
        },
        Qt::QueuedConnection);
}

void AuxPanel::showEvent(QShowEvent* event)
{
    SpringMotionPanel::showEvent(event);
    // Only a native window takes the workspace state, and the window manager
    // drops it each time the window is hidden: ask at every show.
    showOnAllWorkspaces(*this);
}

void AuxPanel::outsidePress()
{
    const QPoint position = m_desktop->pointerPosition();
    // Presses on this application's own windows (the panel, the pill) are
    // theirs to handle.
    if (geometry().contains(position) || QApplication::topLevelAt(position))
        return;
    m_bus.postOnMain(QString(notifications::closeRecordingWindow));
    m_bus.postOnMain(QString(notifications::showAuxPanel), false);
}

void AuxPanel::dismiss()
{
    if (!m_shown) {
        closePanel();
        return;
    }
    stopWatchingPresses();
    setShown(false, true, kDismissSeconds);
    QPointer<AuxPanel> self(this);
    m_pendingClose = m_scheduler.schedule(kDismissSeconds, [self] {
        if (!self)
            return;
        self->m_pendingClose.reset();
        self->closePanel();
    });
}

void AuxPanel::closePanel()
{
    logMessage("Stopping clicks monitor for outside the panel.");
    stopWatchingPresses();
    if (m_pendingClose) {
        m_pendingClose->cancel();
        m_pendingClose.reset();
    }
    setShown(false, false, 0);
    // Asked before the panel goes: once it is unmapped the window manager
    // may already have moved the focus elsewhere.
    const bool inFront = m_desktop && m_previousWindow && m_desktop->isThisApplicationInFront();
    hide();
    takeKeyboard(false);
    if (const auto window = std::exchange(m_previousWindow, std::nullopt); window && inFront)
        m_desktop->activate(*window);
}

void AuxPanel::stopWatchingPresses()
{
    if (!m_watchingPresses)
        return;
    m_watchingPresses = false;
    if (m_desktop)
        m_desktop->stopWatchingPresses();
}

void AuxPanel::takeKeyboard(bool take)
{
    if (QWindow* handle = windowHandle())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, !take);
    if (take)
        activateWindow();
}

void AuxPanel::setShown(bool shown, bool animated, qreal seconds)
{
    m_shown = shown;
    m_fade.stop();
    const qreal target = shown ? 1.0 : 0.0;
    if (!animated || seconds <= 0) {
        setWindowOpacity(target);
        return;
    }
    m_fade.setStartValue(windowOpacity());
    m_fade.setEndValue(target);
    m_fade.setDuration(int(seconds * 1000));
    m_fade.start();
}

void AuxPanel::updateMask()
{
    m_shape->reshape();
}

bool AuxPanel::drawsOpaque() const
{
    return m_shape->isOpaque();
}

} // namespace velm

#include "ui/tour/scenes/ProductSurface.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingTranscriptPanel.h"
#include "ui/meeting/window/MeetingWindowView.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/tour/scenes/DemoRecordingPill.h"
#include "ui/tour/scenes/ProductSurfaceAccessible.h"
#include "ui/tour/scenes/ProductSurfacePlayback.h"
#include "ui/tour/scenes/ProductSurfaceShield.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <numbers>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The pixels of `whole` that lie wholly inside its outline rounded by `radius`.
QRegion pixelsInsideRoundedRect(const QRect& whole, qreal radius)
{
    const int band = int(std::ceil(radius));
    QRegion inside = QRegion(whole.adjusted(band, 0, -band, 0)) + QRegion(whole.adjusted(0, band, 0, -band));
    const qreal left = whole.left() + radius;
    const qreal right = whole.left() + whole.width() - radius;
    for (int row = 0; row < band; ++row) {
        // The row's edge farther from the corners' centres decides.
        const qreal reach = radius - row;
        if (reach >= radius)
            continue;
        const qreal half = std::sqrt(radius * radius - reach * reach);
        const int from = int(std::ceil(left - half));
        const int to = int(std::floor(right + half));
        if (to <= from)
            continue;
        inside += QRect(from, whole.top() + row, to - from, 1);
        inside += QRect(from, whole.top() + whole.height() - 1 - row, to - from, 1);
    }
    return inside;
}

/// The bottom fade: the tour's background colour laid over the window where
/// the window should fade out, opaque below the fade's end. Takes no input.
class ProductSurfaceFade : public WidgetBase {
public:
    explicit ProductSurfaceFade(QWidget* parent) : WidgetBase(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        KitAccessibility::setDecorative(this);
    }

    void setStops(const QGradientStops& stops)
    {
        m_stops = stops;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_stops.isEmpty())
            return;
        QPainter painter(this);
        const QColor background = parentWidget()->palette().color(QPalette::Window);
        QLinearGradient gradient(0, 0, 0, height());
        for (const QGradientStop& stop : std::as_const(m_stops)) {
            QColor cover = background;
            cover.setAlphaF(float(1 - stop.second.alphaF()));
            gradient.setColorAt(stop.first, cover);
        }
        painter.fillRect(rect(), gradient);
    }

private:
    QGradientStops m_stops;
};

/// The rounded corners, smoothed: a mask cuts whole pixels, so the window's
/// clip is a pixel wider than its curve and this cover lays the tour's
/// background over what lies outside the curve, with soft edges. Takes no input.
class ProductSurfaceCorners : public WidgetBase {
public:
    explicit ProductSurfaceCorners(QWidget* parent) : WidgetBase(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        KitAccessibility::setDecorative(this);
    }

    void setShape(const QRectF& shape, qreal radius)
    {
        m_shape = shape;
        m_radius = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()).adjusted(-1, -1, 1, 1));
        outside = outside.subtracted(continuousRoundedRect(m_shape, m_radius));
        painter.fillPath(outside, parentWidget()->palette().color(QPalette::Window));
    }

private:
    QRectF m_shape;
    qreal m_radius = 0;
};

/// The opaque ground under the hosted view, which fills it: the meeting
/// window's background under the transcript alone, the window's own
/// surface (which its panel would otherwise draw) under the whole window.
class Backdrop : public WidgetBase {
public:
    explicit Backdrop(bool transcriptOnly) : m_transcriptOnly(transcriptOnly) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const ColorScheme scheme = colorSchemeOf(palette());
        if (m_transcriptOnly)
            painter.fillRect(rect(),
                             scheme == ColorScheme::dark ? QColor::fromRgbF(0.12f, 0.12f, 0.12f) : QColor(Qt::white));
        else
            painter.fillRect(rect(), MeetingStyle::color(MeetingStyle::Color::surface, scheme));
    }

    void resizeEvent(QResizeEvent*) override
    {
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setGeometry(rect());
    }

private:
    bool m_transcriptOnly;
};

} // namespace

ProductSurface::ProductSurface(MeetingViewModel& model, ProductSurfacePlayback& playback, WindowFactory makeWindow,
                               TourFrameClock& frames, DelayScheduler& delays, WallClock now, QWidget* parent,
                               TourStep step)
    : WidgetBase(parent), m_model(model), m_playback(playback), m_makeWindow(std::move(makeWindow)), m_frames(frames),
      m_delays(delays), m_now(std::move(now)), m_step(step), m_host(new QWidget(this)),
      m_shield(new ProductSurfaceShield(*m_host, this)), m_corners(new ProductSurfaceCorners(this)),
      m_fade(new ProductSurfaceFade(this))
{
    KitAccessibility::registerInterface("velm::ProductSurface", [](QObject* object) -> QAccessibleInterface* {
        return new ProductSurfaceAccessible(static_cast<QWidget*>(object));
    });
    if (!m_makeWindow)
        m_makeWindow = meetingWindow();
    // The demo shows a part of the window, cut at the frame and faded out at
    // the bottom: what lies past the cut is not a label cut short.
    m_host->setProperty("croppedByDesign", true);
    m_reducedMotion = ReducedMotion::shared().isOn();
    connect(&ReducedMotion::shared(), &ReducedMotion::changed, this, [this](bool on) {
        if (on == m_reducedMotion)
            return;
        m_reducedMotion = on;
        if (m_transcript)
            m_transcript->setReduceMotion(on);
        tellPlayback();
    });
    for (auto signal : {&MeetingViewModel::phaseChanged, &MeetingViewModel::summaryStatusChanged})
        connect(&model, signal, this, &ProductSurface::refreshLabel);
    for (auto signal : {&MeetingViewModel::sessionChanged, &MeetingViewModel::sessionNotesChanged,
                        &MeetingViewModel::recordingStartedAtChanged})
        connect(&model, signal, this, &ProductSurface::refreshPill);
    connect(&playback, &ProductSurfacePlayback::isSpeakingChanged, this, &ProductSurface::refreshPill);
    rebuildContent();
    relayout();
    refreshLabel();
}

ProductSurface::~ProductSurface()
{
    delete m_pill; // it may live in the parent
}

ProductSurface::WindowFactory ProductSurface::meetingWindow()
{
    return meetingWindow(MeetingWindowViewDependencies{});
}

ProductSurface::WindowFactory ProductSurface::meetingWindow(const MeetingWindowViewDependencies& dependencies)
{
    return [dependencies](MeetingViewModel& model) -> QWidget* { return new MeetingWindowView(model, dependencies); };
}

QWidget* ProductSurface::hostedView() const
{
    if (m_transcript)
        return m_transcript;
    return m_window;
}

bool ProductSurface::isFullWindowStep(TourStep step)
{
    return step == TourStep::notes || step == TourStep::summary || step == TourStep::templates;
}

bool ProductSurface::isInteractiveStep(TourStep step)
{
    return step == TourStep::summary || step == TourStep::templates;
}

int ProductSurface::frameHeightFor(TourStep step, const QSize& area, int top)
{
    if (!isFullWindowStep(step))
        return area.height();
    return std::max(area.height(), kReachBelowTop - top);
}

QSize ProductSurface::nativeSizeFor(TourStep step, const QSize& area, int top)
{
    if (!isFullWindowStep(step))
        return area;
    return {kWindowWidth, std::max(kMinimumWindowHeight, frameHeightFor(step, area, top))};
}

int ProductSurface::topInTourContent() const
{
    const QWidget* space = parentWidget();
    while (space && !space->property(kTourContentProperty).toBool() && !space->isWindow())
        space = space->parentWidget();
    return space ? mapTo(space, QPoint(0, 0)).y() : 0;
}

int ProductSurface::frameHeight() const
{
    return frameHeightFor(m_step, size(), topInTourContent());
}

QSize ProductSurface::nativeSize() const
{
    return nativeSizeFor(m_step, size(), topInTourContent());
}

QGradientStops ProductSurface::fadeStops(qreal height, qreal ctaHeight)
{
    QGradientStops stops;
    if (height <= 0)
        return stops;
    const qreal end = std::max(0.5, 1 - (ctaHeight + 28 + 12) / height);
    const qreal start = 0.55 * end;
    for (int i = 0; i <= kFadeSteps; ++i) {
        const qreal t = qreal(i) / kFadeSteps;
        const qreal opacity = (std::cos(t * std::numbers::pi) + 1) * 0.5;
        stops.append({start + t * (end - start), QColor::fromRgbF(0, 0, 0, float(opacity))});
    }
    stops.append({1.0, QColor::fromRgbF(0, 0, 0, 0)});
    return stops;
}

QGradientStops ProductSurface::fadeStops() const
{
    if (!isFullWindowStep(m_step))
        return {};
    return fadeStops(frameHeight(), m_knobs ? m_knobs->ctaHeight() : kDefaultCtaHeight);
}

void ProductSurface::setKnobs(OnboardingKnobs* knobs)
{
    if (m_knobs)
        disconnect(m_knobs, nullptr, this, nullptr);
    m_knobs = knobs;
    if (knobs)
        connect(knobs, &OnboardingKnobs::ctaHeightChanged, this, &ProductSurface::relayout);
    relayout();
}

void ProductSurface::setStep(TourStep step)
{
    if (step == m_step)
        return;
    m_step = step;
    if (showsTranscriptOnly() != m_contentIsTranscript)
        rebuildContent();
    relayout();
    refreshLabel();
    if (isVisible())
        tellPlayback();
}

void ProductSurface::setAnimatesTranscript(bool animates)
{
    if (animates == m_animatesTranscript)
        return;
    m_animatesTranscript = animates;
    refreshPill();
}

void ProductSurface::rebuildContent()
{
    delete m_content;
    m_transcript.clear();
    m_window.clear();
    m_contentIsTranscript = showsTranscriptOnly();
    QWidget* content = nullptr;
    if (m_contentIsTranscript) {
        auto* backdrop = new Backdrop(true);
        m_transcript = new MeetingTranscriptPanel(m_model, std::nullopt, backdrop);
        m_transcript->setReadOnly(true);
        m_transcript->setReduceMotion(m_reducedMotion);
        content = backdrop;
    } else {
        auto* backdrop = new Backdrop(false);
        if (QWidget* window = m_makeWindow ? m_makeWindow(m_model) : nullptr) {
            window->setParent(backdrop);
            m_window = window;
        }
        content = backdrop;
    }
    ++m_buildCount;
    m_content = content;
    content->setParent(m_host);
    content->setGeometry(m_host->rect());
    content->show();
}

void ProductSurface::relayout()
{
    const QSize area = size();
    const bool full = isFullWindowStep(m_step);
    const int height = frameHeight();
    const QSize native = nativeSize();
    // Top-leading in the whole-window steps (a narrow demo shows the left
    // part of the window), centred otherwise.
    const QPoint origin =
        full ? QPoint(0, 0) : QPoint((area.width() - native.width()) / 2, (height - native.height()) / 2);
    m_host->setGeometry(QRect(origin, native));
    if (m_content)
        m_content->setGeometry(m_host->rect());
    // The rounded clip, cut again to the outer frame in the whole-window steps.
    const qreal radius = m_step == TourStep::record ? kTranscriptCornerRadius : kWindowCornerRadius;
    QRegion clip(
        continuousRoundedRect(QRectF(m_host->rect()).adjusted(-1, -1, 1, 1), radius + 1).toFillPolygon().toPolygon());
    clip &= QRegion(m_host->rect());
    if (full)
        clip &= QRegion(QRect(QPoint(0, 0), QSize(area.width(), height)).translated(-origin));
    m_host->setMask(clip);
    // Reaching the tour window's edges, the whole-window steps are cut to its
    // rounded shape too: with a compositor its corners are see-through, and
    // the demo must not paint them square. The cut keeps to the pixels wholly
    // inside the window's own (round, smoothed) outline, whose soft edge then
    // shows rather than the cut's steps.
    if (full && window() != this) {
        const QRectF windowHere(QPointF(mapFrom(window(), QPoint(0, 0))), QSizeF(window()->size()));
        setMask(pixelsInsideRoundedRect(windowHere.toAlignedRect(), kTourWindowCornerRadius) & QRegion(rect()));
    } else {
        clearMask();
    }
    m_shield->setRaised(!isInteractive());
    auto* corners = static_cast<ProductSurfaceCorners*>(m_corners);
    corners->setGeometry(m_host->geometry().intersected(rect()));
    corners->setShape(QRectF(m_host->geometry()).translated(-corners->pos()), radius);
    corners->raise();

    m_fade->setVisible(full);
    if (full) {
        m_fade->setGeometry(0, 0, area.width(), height);
        static_cast<ProductSurfaceFade*>(m_fade)->setStops(fadeStops());
        m_fade->raise();
    }
    refreshPill();
}

void ProductSurface::refreshPill()
{
    if (m_step != TourStep::record) {
        if (m_pill)
            m_pill->hide();
        return;
    }
    if (!m_pill) {
        m_pill = new DemoRecordingPill(m_frames, m_delays, m_now, parentWidget() ? parentWidget() : this);
        m_pill->installEventFilter(this);
    }
    const auto& segments = m_model.session().segments;
    m_pill->setStartedAt(m_model.recordingStartedAt());
    m_pill->setSpeakerIndex(segments.empty() ? 0 : int(segments.back().speaker.index));
    m_pill->setAnimates(m_animatesTranscript);
    m_pill->setSpeaking(m_playback.isSpeaking());
    placePill();
    m_pill->setVisible(isVisible());
    m_pill->raise();
}

void ProductSurface::placePill()
{
    if (!m_pill)
        return;
    // Centred, its bottom edge 24 points below the demo's.
    const QPoint origin = m_pill->parentWidget() == this ? QPoint(0, 0) : pos();
    m_pill->move(origin.x() + (width() - m_pill->width()) / 2, origin.y() + height() + kPillDrop - m_pill->height());
}

QString ProductSurface::label() const
{
    if (m_step == TourStep::record)
        //: Context: onboarding.meetings.tour; Accessibility label of the embedded transcript with the recording pill.
        return QCoreApplication::translate("ProductSurface", "Live meeting transcript with recording indicator");
    if (m_model.phase() == MeetingPhase::recording)
        //: Context: onboarding.meetings.tour; Accessibility label of the embedded meeting window while recording.
        return QCoreApplication::translate("ProductSurface",
                                           "Meeting recording with private notes and a live transcript");
    if (m_model.summaryStatus() == SummaryStatus::processing)
        //: Context: onboarding.meetings.tour; Accessibility label while the embedded summary is being written.
        return QCoreApplication::translate("ProductSurface", "Preparing the meeting summary");
    //: Context: onboarding.meetings.tour; Accessibility label of the embedded meeting window in review.
    return QCoreApplication::translate("ProductSurface", "Meeting summary with review controls");
}

QString ProductSurface::description() const
{
    if (m_step == TourStep::record)
        //: Context: onboarding.meetings.tour; Accessibility description of the embedded transcript.
        return QCoreApplication::translate("ProductSurface",
                                           "A sample meeting's transcript fills in line by line as people speak, "
                                           "with the recording pill and its timer below it.");
    if (m_model.phase() == MeetingPhase::recording)
        //: Context: onboarding.meetings.tour; Accessibility description of the embedded window while recording.
        return QCoreApplication::translate("ProductSurface",
                                           "A picture of the meeting window while it records: notes typed beside "
                                           "the live transcript.");
    if (m_model.summaryStatus() == SummaryStatus::processing)
        //: Context: onboarding.meetings.tour; Accessibility description while the embedded summary is written.
        return QCoreApplication::translate("ProductSurface",
                                           "A picture of the meeting window writing the meeting's summary.");
    //: Context: onboarding.meetings.tour; Accessibility description of the embedded window in review.
    return QCoreApplication::translate("ProductSurface",
                                       "A picture of the meeting window after the meeting: its summary, the "
                                       "transcript and the buttons to play it back and share it.");
}

void ProductSurface::refreshLabel()
{
    setAccessibleDescription(description());
    const QString label = this->label();
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    emit labelChanged();
}

void ProductSurface::tellPlayback()
{
    m_playback.apply(m_step, m_animatesTranscript, m_reducedMotion);
}

void ProductSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ProductSurface::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The native height follows the demo's place in the tour window.
    relayout();
}

void ProductSurface::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Back from a minimised window, the playback takes up again too.
    if (event->spontaneous() && !m_suspended)
        return;
    m_suspended = false;
    if (!event->spontaneous())
        relayout();
    tellPlayback();
}

void ProductSurface::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && m_pill)
        m_pill->hide();
    // Hidden or minimised, nothing of the sample meeting keeps moving.
    if (!m_suspended) {
        m_suspended = true;
        m_playback.suspend();
    }
}

void ProductSurface::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        m_fade->update();
}

bool ProductSurface::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange && m_pill) {
        // The pill hangs below the demo, in the demo's parent.
        m_pill->setParent(parentWidget() ? parentWidget() : this);
        refreshPill();
    }
    return handled;
}

bool ProductSurface::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pill && event->type() == QEvent::Resize)
        placePill();
    return QWidget::eventFilter(watched, event);
}

} // namespace velm

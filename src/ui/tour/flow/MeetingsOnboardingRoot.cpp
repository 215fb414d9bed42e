/*
 * Runs the window of the meetings tour: a header, a column with the step's caption and scene, and
 * the controls below. The flow object holds the current step, and its change signal reaches
 * flowChanged, which replaces the column when the scene identity differs and otherwise only renews
 * the caption text, then refreshes controls and geometry. Button presses go back to the flow, and
 * a true result from advance() closes the window. A column replaced on screen lives on as a
 * picture that paintEvent draws behind the child widgets, while the new scene is built over two
 * event loop turns. A request counter makes a newer rebuild cancel the queued work of an older
 * one.
 */
#include "ui/tour/flow/MeetingsOnboardingRoot.h"

#include "audio/SystemAudioPermission.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingPose.h"
#include "ui/onboarding/kit/OnboardingSecondaryButton.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "ui/onboarding/kit/PixelLanes.h"
#include "ui/tour/flow/MeetingsCalendarConnection.h"
#include "ui/tour/flow/MeetingsCalendarPrompt.h"
#include "ui/tour/flow/MeetingsDetectionPicker.h"
#include "ui/tour/flow/MeetingsOnboardingFlow.h"
#include "ui/tour/flow/MeetingsWordmark.h"
#include "ui/tour/scenes/ProductSurface.h"
#include "ui/tour/scenes/TourWarmUp.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVariantAnimation>

#include <algorithm>

namespace velm {
namespace {

constexpr int kPadding = 28;
constexpr int kTopExtra = 30;
constexpr int kCaptionHeight = 36;
constexpr int kCaptionGap = 24;
constexpr int kBottomGap = 28;
constexpr int kBottomSpacing = 16;
// Room on each side of the outgoing picture, so that blurred edges can spread instead of being cut
// at the column's border.
constexpr int kPictureMargin = 8;
// The column starts this much higher than its content. layoutChildren adds the same amount back to
// the caption and slot positions, so a change here moves nothing on screen but the space a tall
// caption may grow into.
constexpr int kColumnOverhang = 40;

// The lookup happens at each call. A text without an entry in the "MeetingsTour" context comes
// back as it was passed in.
QString tourText(const char* text)
{
    return QCoreApplication::translate("MeetingsTour", text);
}

QFont sized(const QFont& base, qreal pixels, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(int(pixels));
    font.setWeight(weight);
    return font;
}

// The slot's left edge is worked out from 424 for both widths, so a 452 scene sticks out 28
// further on the right. In a 480 wide window it starts at 28 and ends exactly at the edge, 28 +
// 452 = 480.
int sceneWidth(MeetingsOnboardingStep step)
{
    using S = MeetingsOnboardingStep;
    return step == S::notes || step == S::summary || step == S::templates ? 452 : 424;
}

/// Each 2 × 2 block of a premultiplied image averaged into one pixel, at
/// half the pixel ratio. Done here on this thread: Qt's smooth scaling
/// hands the rows to its thread pool and waits for it, which on busy
/// cores costs more than the scaling.
QImage halfSize(const QImage& image)
{
    // The division drops an odd last row or column, which keeps the reads at 2 * y + 1 and 2 * x +
    // 1 inside the source. The source has to be 32-bit premultiplied as well, since its rows are
    // read as quint32 and averaged without weighting by alpha.
    QImage half(image.width() / 2, image.height() / 2, QImage::Format_ARGB32_Premultiplied);
    // Half the pixels at half the ratio leave the logical size unchanged: 936 pixels at ratio 2
    // and 468 at ratio 1 both cover 468 units. paintEvent can therefore swap the two pictures at
    // the same position.
    half.setDevicePixelRatio(image.devicePixelRatio() / 2);
    for (int y = 0; y < half.height(); ++y) {
        const auto* top = reinterpret_cast<const quint32*>(image.constScanLine(2 * y));
        const auto* bottom = reinterpret_cast<const quint32*>(image.constScanLine(2 * y + 1));
        auto* out = reinterpret_cast<quint32*>(half.scanLine(y));
        for (int x = 0; x < half.width(); ++x) {
            const PixelLanes::Lanes sum = PixelLanes::spread(top[2 * x]) + PixelLanes::spread(top[2 * x + 1]) +
                                          PixelLanes::spread(bottom[2 * x]) + PixelLanes::spread(bottom[2 * x + 1]);
            // Adding 2 before the division by 4 rounds to the nearest value. Channel values 10,
            // 10, 11 and 11 sum to 42, and 44 >> 2 gives 11 where 42 >> 2 would give 10.
            out[x] = PixelLanes::pack((sum + 2) >> 2);
        }
    }
    return half;
}

} // namespace

// The scheduler is taken from m_deps, not from the moved-from parameter, so m_deps has to be
// initialised before m_delays. The order of the members in the class decides that, not the order
// of this list. Without a scheduler of its own the window uses the Qt timers.
MeetingsOnboardingRoot::MeetingsOnboardingRoot(Dependencies dependencies, std::function<void()> onClose,
                                               QWidget* parent)
    : WidgetBase(parent), m_deps(std::move(dependencies)), m_onClose(std::move(onClose)),
      m_delays(m_deps.delays ? *m_deps.delays : DelayScheduler::qtTimers())
{
    m_header = new QWidget(this);
    m_header->setAccessibleName(tourText("Meet Velmorandine meetings"));
    auto* meet = new QLabel(tourText("Meet"), m_header);
    meet->setObjectName(QStringLiteral("meet"));
    meet->setFont(sized(font(), 15, QFont::Medium));
    meet->setAlignment(Qt::AlignCenter);
    meet->setForegroundRole(QPalette::PlaceholderText);
    m_wordmark = new MeetingsWordmark(28, true, m_deps.delays, {}, m_header);
    m_wordmark->setReduceMotion(m_deps.reduceMotion);

    m_column = new QWidget(this);
    // rebuildScene creates the caption and deletes the previous one first, so the pointer has to
    // start out null.
    m_caption = nullptr;
    // Scenes are created inside this slot, and the slot is a child of the column, so rendering the
    // column's children captures caption and scene in one picture.
    m_sceneSlot = new QWidget(m_column);

    m_picker = new MeetingsDetectionPicker(m_deps.defaults, m_deps.reduceMotion, this);
    // The calendar connection is optional. Without one there is no prompt row, and the calendar
    // step behaves like a plain step with a Continue button.
    if (m_deps.calendar) {
        m_calendarRow = new MeetingsCalendarPrompt(*m_deps.calendar, m_deps.defaults, m_deps.knobs, this);
        connect(m_deps.calendar, &MeetingsCalendarConnection::connectedChanged, this,
                &MeetingsOnboardingRoot::calendarConnected);
        connect(m_deps.calendar, &MeetingsCalendarConnection::requestedChanged, this,
                &MeetingsOnboardingRoot::refreshControls);
    }
    m_note = new QLabel(this);
    m_note->setFont(sized(font(), 11, QFont::Normal));
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    m_note->setForegroundRole(QPalette::PlaceholderText);

    m_main = new OnboardingContinueButton(m_deps.knobs, tourText("Continue"), this);
    m_main->setBoostsAurora(true);
    connect(m_main, &QAbstractButton::clicked, this, &MeetingsOnboardingRoot::pressMain);
    m_notNow = new OnboardingSecondaryButton(tourText("Not now"), this);
    connect(m_notNow, &QAbstractButton::clicked, this, &MeetingsOnboardingRoot::pressNotNow);

    auto* back = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), this);
    // Window context lets the shortcut work whichever child holds the keyboard focus.
    back->setContext(Qt::WindowShortcut);
    connect(back, &QShortcut::activated, this, [this] { m_deps.flow.goBack(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &MeetingsOnboardingRoot::close);

    m_outgoingAnimation = new QVariantAnimation(this);
    m_outgoingAnimation->setStartValue(0.0);
    m_outgoingAnimation->setEndValue(1.0);
    m_outgoingAnimation->setEasingCurve(QEasingCurve(QEasingCurve::OutCubic));
    connect(m_outgoingAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_outgoingProgress = value.toReal();
        update();
    });
    // A null m_outgoing is what tells paintEvent that no transition is running, and dropping both
    // pictures also frees their memory.
    connect(m_outgoingAnimation, &QVariantAnimation::finished, this, [this] {
        m_outgoing = QImage();
        m_outgoingSmall = QImage();
        update();
    });

    connect(&m_deps.flow, &MeetingsOnboardingFlow::changed, this, &MeetingsOnboardingRoot::flowChanged);
    // This has to follow the creation of the controls: the window is not visible yet, so the scene
    // is built at once and layoutChildren reads the header, buttons, picker and note without null
    // checks. The warm-up comes after it because rebuildScene deletes any existing one.
    rebuildScene();
    refreshWarmUp();
    refreshControls();
    resize(480, 600);
}

MeetingsOnboardingRoot::~MeetingsOnboardingRoot() = default;

bool MeetingsOnboardingRoot::needsCalendarConnection() const
{
    return m_deps.flow.step() == MeetingsOnboardingStep::calendar && m_deps.calendar && !m_deps.calendar->isConnected();
}

double MeetingsOnboardingRoot::openingDelay() const
{
    return openingDelayFor(m_deps.flow.isOpening(), m_deps.reduceMotion);
}

// While the window opens, the delay grows by 0.1 s for each letter of the feature name after the
// first, on top of a fixed 0.8 s. Eight letters give 7 * 0.1 + 0.8 = 1.5 s. The max keeps an empty
// name from shortening the fixed part.
double MeetingsOnboardingRoot::openingDelayFor(bool isOpening, bool reduceMotion)
{
    if (!isOpening || reduceMotion)
        return 0.5;
    const int letters = int(MeetingsWordmark::featureName().size());
    return std::max(0, letters - 1) * 0.1 + 0.5 + 0.2 + 0.1;
}

// The cases are tested in the same order as in pressMain: system audio, then calendar, then moving
// on. Change both together, or the button will announce one thing and do another.
QString MeetingsOnboardingRoot::mainTitle() const
{
    const auto& flow = m_deps.flow;
    if (flow.showsSystemAudioPrompt()) {
        if (flow.systemAudioJustEnabled())
            return tourText("Enabled");
        if (flow.systemAudioPermission() == PermissionStatus::denied)
            return tourText("Open Settings");
        return tourText("Enable system audio");
    }
    if (needsCalendarConnection())
        // There is no privacy pane to send the user to: a second press asks again.
        return m_deps.calendar->isRequested() ? tourText("Try Again") : tourText("Allow");
    return flow.nextStep() ? tourText("Continue") : tourText("Get started");
}

// One press does one thing. A press that asks for a permission or a connection returns before
// advance(), so it does not also leave the step.
void MeetingsOnboardingRoot::pressMain()
{
    if (m_deps.flow.showsSystemAudioPrompt()) {
        requestSystemAudio();
        return;
    }
    if (needsCalendarConnection()) {
        m_deps.calendar->request(); // ignored while one runs
        return;
    }
    if (m_deps.flow.advance())
        close();
}

void MeetingsOnboardingRoot::pressNotNow()
{
    // Once the calendar is connected, calendarConnected moves on by itself. Without this check a
    // late press would advance as well and skip a step.
    if (!needsCalendarConnection())
        return;
    if (m_deps.flow.advance())
        close();
}

void MeetingsOnboardingRoot::requestSystemAudio()
{
    auto& flow = m_deps.flow;
    // The button reads "Enabled" at this point, and a press must not start another request.
    if (flow.systemAudioJustEnabled())
        return;
    switch (flow.systemAudioPermission()) {
    case PermissionStatus::granted: return;
    case PermissionStatus::denied: flow.openSoundSettings(); return;
    case PermissionStatus::unknown: flow.requestSystemAudio(); return;
    }
}

void MeetingsOnboardingRoot::calendarConnected(bool connected)
{
    // The refresh runs for a lost connection too, because the button title and "Not now" depend on
    // it.
    refreshControls();
    if (!connected || m_deps.flow.step() != MeetingsOnboardingStep::calendar)
        return;
    // The scheduler may be one handed in from outside and can outlive this window, so the callback
    // holds a guarded pointer and does nothing once the window is gone.
    QPointer<MeetingsOnboardingRoot> self(this);
    m_delays.schedule(kCalendarAdvanceDelay, [self] {
        // The step is checked again because the user can press Continue during the delay.
        // Advancing regardless would then skip the step after the calendar.
        if (!self || self->m_deps.flow.step() != MeetingsOnboardingStep::calendar)
            return;
        if (self->m_deps.flow.advance())
            self->close();
    });
}

void MeetingsOnboardingRoot::close()
{
    // Keeps a second close, such as one triggered from within m_onClose, from running the callback
    // twice. The flag is cleared at the end, so a window that is shown again can be closed again.
    if (m_closed)
        return;
    m_closed = true;
    m_deps.flow.stopPolling();
    m_deps.flow.playback().stop(false);
    if (m_onClose)
        m_onClose();
    m_closed = false;
}

void MeetingsOnboardingRoot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The keyboard starts on the main button, which Ctrl+Return also presses.
    m_main->setFocus(Qt::OtherFocusReason);
}

void MeetingsOnboardingRoot::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for example when the window is minimised,
    // and the tour keeps its state then. Only a hide made by the application stops polling and
    // playback.
    if (!event->spontaneous()) {
        m_deps.flow.stopPolling();
        m_deps.flow.playback().stop(false);
    }
}

void MeetingsOnboardingRoot::flowChanged()
{
    // Steps that share a scene identity keep their scene widget and whatever it is showing. Only
    // the caption changes, without a transition.
    if (m_deps.flow.sceneIdentity() != m_sceneIdentity) {
        rebuildScene();
    } else if (m_caption) {
        m_caption->setText(velm::caption(m_deps.flow.step()));
    }
    refreshWarmUp();
    refreshControls();
    layoutChildren();
}

TourWarmUp* MeetingsOnboardingRoot::warmUp() const
{
    return m_warmUp;
}

void MeetingsOnboardingRoot::refreshWarmUp()
{
    // The calendar scene is drawn once, out of sight, while the step before
    // it shows, so that its first real showing does not stutter.
    const auto calendar = MeetingsOnboardingStep::calendar;
    // The warm-up lives only as long as the calendar is the next step. With reduced motion there
    // is none at all.
    if (m_deps.reduceMotion || m_deps.flow.nextStep() != calendar) {
        delete m_warmUp;
        return;
    }
    if (m_warmUp)
        return;
    m_warmUp = new TourWarmUp(
        [this, calendar] {
            // The scene is made without a parent here, unlike in makeScene, where it goes straight
            // into the slot.
            return m_deps.makeScene ? m_deps.makeScene(calendar, m_deps.flow, nullptr)
                                    : placeholderScene(calendar, nullptr);
        },
        m_delays, m_sceneSlot);
    // The warm-up gets the width and height of the real calendar scene and is lowered, so that it
    // stays behind the current scene in the shared slot.
    m_warmUp->setGeometry(0, 0, sceneWidth(calendar), kSceneHeight);
    m_warmUp->lower();
    m_warmUp->show();
}

QWidget* MeetingsOnboardingRoot::placeholderScene(MeetingsOnboardingStep step, QWidget* parent)
{
    auto* scene = new QLabel(sceneKey(step), parent);
    scene->setAlignment(Qt::AlignCenter);
    scene->setObjectName(QStringLiteral("placeholderScene"));
    return scene;
}

void MeetingsOnboardingRoot::rebuildScene()
{
    const auto& flow = m_deps.flow;
    // The first build, and a step change while the window is hidden or has no size, have nothing
    // to animate away. They take no picture and build the scene immediately.
    const bool changesOnScreen = m_scene != nullptr && isVisible() && !size().isEmpty();
    if (changesOnScreen) {
        // The outgoing column as one picture with room for its blur.
        const qreal dpr = devicePixelRatioF();
        // The size is in device pixels: a column 452 wide at ratio 2 gives (452 + 16) * 2 = 936.
        // Setting the ratio afterwards lets the rendering below work in logical units.
        QImage picture((m_column->size() + QSize(2 * kPictureMargin, 2 * kPictureMargin)) * dpr,
                       QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        // Drawing only the children leaves out the column's own background, so the picture stays
        // transparent around caption and scene. It has to be taken before both are deleted below.
        m_column->render(&picture, QPoint(kPictureMargin, kPictureMargin), QRegion(), QWidget::DrawChildren);
        m_outgoing = picture;
        // Blurred frames are drawn from a half-size copy: a quarter of the
        // pixels to blur, and the blur hides the lost detail.
        m_outgoingSmall = halfSize(picture);
        // Moving back by the margin puts the pictured column exactly where the real one stood.
        m_outgoingAt = m_column->pos() - QPoint(kPictureMargin, kPictureMargin);
        m_outgoingDirection = flow.direction();
        m_outgoingProgress = 0;
        const double scale = flow.slowTransitions() ? kSlowFactor : 1;
        // start() does nothing on a running animation, so a quick second step change has to stop
        // it first to begin again at 0. Stopping midway does not emit finished, so the new
        // pictures are kept.
        m_outgoingAnimation->stop();
        m_outgoingAnimation->setDuration(int(kOutgoingSeconds * scale * 1000));
        m_outgoingAnimation->start();
    }
    delete m_scene;
    delete m_caption;
    // A new column brings its own warm-up.
    delete m_warmUp;
    setProperty(OnboardingStepEntrance::kDirectionProperty, flow.direction());
    // The same factor stretches the outgoing animation above, so both halves of a transition slow
    // down together.
    setProperty(OnboardingStepEntrance::kDurationScaleProperty, flow.slowTransitions() ? kSlowFactor : 1.0);

    m_caption = new QLabel(velm::caption(flow.step()), m_column);
    m_caption->setFont(sized(font(), 15, QFont::Medium));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setWordWrap(true);
    OnboardingStepEntrance::stagger(m_caption, 0);
    m_caption->show();
    m_sceneIdentity = flow.sceneIdentity();
    // The number marks this rebuild. If another step change follows before the queued calls have
    // run, m_sceneRequests has moved on and the older calls return without building a scene.
    const int request = ++m_sceneRequests;
    if (!changesOnScreen) {
        m_sceneBuildPending = false;
        makeScene();
        showScene(0);
        return;
    }
    // A whole meeting window costs more than a frame: it is made on the
    // next turn of the event loop and laid out and shown on the one after,
    // its entrance delay shortened by the wait. It enters only later anyway.
    m_sceneBuildPending = true;
    // The caption is already shown and needs its place now, before the scene exists.
    layoutChildren();
    // The timer starts with the request and is copied into both queued calls, so it measures the
    // whole wait. A wait of 30 ms reaches showScene as 0.03.
    QElapsedTimer requested;
    requested.start();
    const auto stillWanted = [this, request] { return request == m_sceneRequests && m_sceneBuildPending; };
    // Passing this as the context object makes Qt drop the queued call if the window is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this, stillWanted, requested] {
            if (!stillWanted())
                return;
            makeScene();
            QMetaObject::invokeMethod(
                this,
                [this, stillWanted, requested] {
                    if (!stillWanted())
                        return;
                    m_sceneBuildPending = false;
                    showScene(qreal(requested.nsecsElapsed()) / 1e9);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void MeetingsOnboardingRoot::makeScene()
{
    const auto step = m_deps.flow.step();
    m_scene = m_deps.makeScene ? m_deps.makeScene(step, m_deps.flow, m_sceneSlot) : placeholderScene(step, m_sceneSlot);
    ++m_sceneBuilds;
    // Placed while hidden, so that showing lays it out once, at its size.
    layoutChildren();
}

// `late` is in seconds and is 0 for a scene that was built at once. The caption has stagger index
// 0 and the scene 1, so the scene follows it.
void MeetingsOnboardingRoot::showScene(qreal late)
{
    OnboardingStepEntrance::stagger(m_scene, 1, late);
    m_scene->show();
}

void MeetingsOnboardingRoot::refreshControls()
{
    const auto& flow = m_deps.flow;
    const bool detect = flow.step() == MeetingsOnboardingStep::detect;
    m_picker->setVisible(detect);
    if (m_calendarRow)
        m_calendarRow->setVisible(flow.step() == MeetingsOnboardingStep::calendar);

    QString note;
    if (flow.showsSystemAudioPrompt())
        note = flow.soundSettingsMissing() ? tourText("No sound settings program was found. Start the sound server, "
                                                      "then continue.")
                                           : tourText("Needed to record the other side of your meetings.");
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());

    m_main->setTitle(mainTitle());
    if (flow.showsSystemAudioPrompt()) {
        // The sizing title stays the same while the shown title changes between "Enable system
        // audio", "Open Settings" and "Enabled".
        m_main->setSizingTitle(tourText("Enable system audio"));
        if (flow.systemAudioJustEnabled()) {
            // A window background with a lightness above 128 of 255 counts as a light theme.
            const bool light = palette().color(QPalette::Window).lightness() > 128;
            const QColor c = m_deps.knobs.auroraPalette(light)[2];
            // Mixes 65 % of the aurora colour with 35 % white: a channel of 0.4 becomes 0.61, and
            // 0 becomes 0.35. The other branches reset the seal colour, because the same button
            // serves all steps.
            m_main->setSealColor(
                QColor::fromRgbF(c.redF() * 0.65f + 0.35f, c.greenF() * 0.65f + 0.35f, c.blueF() * 0.65f + 0.35f, 1));
        } else {
            m_main->setSealColor(std::nullopt);
        }
    } else {
        m_main->setSizingTitle(tourText("Get started"));
        m_main->setSealColor(std::nullopt);
    }
    m_notNow->setVisible(needsCalendarConnection());
    // This comes last because the titles, texts and visibility set above change the size hints
    // that the layout reads.
    layoutChildren();
}

void MeetingsOnboardingRoot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

// Places everything from the current size and step alone, so it can be called at any time and
// repeatedly. The calendar row, caption and scene may be missing and are checked; the other
// widgets must exist.
void MeetingsOnboardingRoot::layoutChildren()
{
    const int w = width();
    const int h = height();
    // Header: "Meet" with the wordmark pulled up beneath it.
    auto* meet = m_header->findChild<QLabel*>(QStringLiteral("meet"));
    const int meetHeight = meet->sizeHint().height();
    const QSize mark = m_wordmark->sizeHint();
    // The wordmark starts at meetHeight + 8 - 11, which is 3 above the lower edge of "Meet". With
    // a label 18 high it begins at 15, and the header's height includes the same overlap.
    m_header->setGeometry(kPadding, 58, w - 2 * kPadding, meetHeight + 8 - 11 + mark.height());
    meet->setGeometry(0, 0, m_header->width(), meetHeight);
    m_wordmark->setGeometry((m_header->width() - mark.width()) / 2, meetHeight + 8 - 11, mark.width(), mark.height());

    // Bottom: the button 28 above the edge, the step's controls above it.
    const QSize button = m_main->sizeHint();
    const int buttonTop = h - kBottomGap - button.height();
    m_main->setGeometry((w - button.width()) / 2, buttonTop, button.width(), button.height());
    const QSize notNow = m_notNow->sizeHint();
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the gap of 20. A
    // button at x 150 and 180 wide has right() 329, so "Not now" starts at 350.
    m_notNow->setGeometry(m_main->geometry().right() + 1 + 20, buttonTop + (button.height() - notNow.height()) / 2,
                          notNow.width(), notNow.height());
    // Picker, calendar row and note all stand on this line and would overlap. refreshControls
    // shows the picker only on the detect step and the row only on the calendar step.
    const int areaBottom = buttonTop - kBottomSpacing;
    const QSize picker = m_picker->sizeHint();
    m_picker->setGeometry((w - picker.width()) / 2, areaBottom - picker.height(), picker.width(), picker.height());
    if (m_calendarRow) {
        const QSize row = m_calendarRow->sizeHint();
        const int rowWidth = std::min(400, w - 2 * kPadding);
        m_calendarRow->setGeometry((w - rowWidth) / 2, areaBottom - row.height(), rowWidth, row.height());
    }
    const int noteWidth = std::min(400, w - 2 * kPadding);
    const int noteHeight = m_note->heightForWidth(noteWidth);
    m_note->setGeometry((w - noteWidth) / 2, areaBottom - noteHeight, noteWidth, noteHeight);

    // The step column: caption and scene centred between header and controls.
    const auto step = m_deps.flow.step();
    const int reserve = int(m_deps.knobs.ctaHeight()) + (step == MeetingsOnboardingStep::calendar ? 26 : 0);
    const int top = kPadding + kTopExtra;
    const int bottom = h - kPadding - reserve;
    const int content = kCaptionHeight + kCaptionGap + kSceneHeight;
    // Centres the content in the free height: with 60 to spare it starts 30 lower. In a window too
    // short for it the max keeps it at `top`, so it runs over at the bottom instead of up into the
    // header.
    const int columnTop = top + std::max(0, (bottom - top - content) / 2);
    // The column reaches to the window's right and bottom edges: the wider
    // meeting scenes pass the right margin and the meeting window reaches
    // down under the controls.
    // It also starts a little higher, for a caption that wraps to more lines.
    m_column->setGeometry(kPadding, columnTop - kColumnOverhang, w - kPadding,
                          std::max(content, h - columnTop) + kColumnOverhang);
    const int inner = w - 2 * kPadding;
    if (m_caption) {
        // A caption that wraps to more lines grows out of its frame both
        // ways instead of being cut.
        const int captionHeight = std::max(kCaptionHeight, m_caption->heightForWidth(400));
        // A caption 54 high starts at 40 + (36 - 54) / 2 = 31, so it grows 9 upwards and 9
        // downwards and its centre stays put. The column's overhang is what leaves room for the
        // upper part.
        m_caption->setGeometry((inner - 400) / 2, kColumnOverhang + (kCaptionHeight - captionHeight) / 2, 400,
                               captionHeight);
    }
    const int sw = sceneWidth(step);
    const int slotTop = kColumnOverhang + kCaptionHeight + kCaptionGap;
    m_sceneSlot->setGeometry((inner - 424) / 2, slotTop, sw, m_column->height() - slotTop);
    if (m_scene) {
        int sceneHeight = kSceneHeight;
        // The step is converted by its number, so both enums have to number their steps alike. The
        // last argument is the slot's top in this window's coordinates, not in the column's.
        if (qobject_cast<ProductSurface*>(m_scene))
            sceneHeight = ProductSurface::frameHeightFor(static_cast<TourStep>(static_cast<int>(step)),
                                                         QSize(sw, kSceneHeight), m_column->y() + slotTop);
        m_scene->setGeometry(0, 0, sw, std::min(sceneHeight, m_sceneSlot->height()));
    }
    // The controls and the header stay in front of the column.
    m_column->raise();
    for (QWidget* control :
         {static_cast<QWidget*>(m_picker), static_cast<QWidget*>(m_calendarRow), static_cast<QWidget*>(m_note),
          static_cast<QWidget*>(m_main), static_cast<QWidget*>(m_notNow)})
        if (control)
            control->raise();
    m_header->raise();
}

void MeetingsOnboardingRoot::paintEvent(QPaintEvent*)
{
    if (m_outgoing.isNull())
        return;
    QPainter painter(this);
    const bool reduced = m_deps.reduceMotion;
    const OnboardingPose identity{};
    // The sign of the direction picks the side the old column leaves to. With reduced motion the
    // shift and the 4.0 are both zero, leaving the last field as the only one that can change.
    const OnboardingPose active{reduced ? 0 : -24 * m_outgoingDirection, 0, reduced ? 0.0 : 4.0, 0};
    const OnboardingPose pose = OnboardingPose::between(identity, active, m_outgoingProgress);
    // The full picture is used while there is no visible blur, because the half-size copy would
    // look soft when drawn sharp.
    pose.paint(painter, pose.blur > 0.01 ? m_outgoingSmall : m_outgoing, m_outgoingAt);
}

} // namespace velm

/*
 * Shows the recorder pill and passes the pointer's actions to its model. Clicks and hovering go to
 * PillViewModel, whose changed signal brings control back to refresh(), which updates the buttons,
 * starts the size motion and lays out the row. Each motion step moves m_shownSize towards
 * m_toSize, and layout, painting and hit tests mostly work from that shown size. paintEvent()
 * draws the capsule through a cache, then the warning or meeting content, then the hint; the
 * buttons and the waveform are child widgets placed by layOutContent().
 */
#include "ui/pill/PillView.h"

#include "ui/kit/AccessibleAnnouncement.h"
#include "ui/kit/AccessibleAnnouncer.h"
#include "ui/pill/MeetingDualWaveformPainter.h"
#include "ui/pill/MeetingPillSource.h"
#include "ui/pill/PillButton.h"
#include "ui/pill/PillViewModel.h"
#include "ui/pill/PillWaveform.h"
#include "ui/pill/RecorderPillState.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

// Gap between the capsule and the window's edge when the pill sits at a top or bottom snap point.
constexpr qreal kCapsuleMargin = 4;

/// The menu draws its items in the text colour on the base colour. A palette
/// that darkens only the window pair (as a partial dark theme does) leaves
/// light text on a white menu; such a menu takes the window pair instead.
class ReadableMenu : public QMenu {
public:
    explicit ReadableMenu(QWidget* parent) : QMenu(parent) { pairTextWithItsSurface(); }

protected:
    void changeEvent(QEvent* event) override
    {
        QMenu::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            pairTextWithItsSurface();
    }

private:
    void pairTextWithItsSurface()
    {
        constexpr qreal kMinimumLightnessGap = 0.4;
        QPalette colours = palette();
        // Lightness runs from 0 to 1: black on white gives 1 and is kept, while text at 0.9 on
        // white gives 0.1 and is replaced.
        const qreal gap =
            std::abs(colours.color(QPalette::Text).lightnessF() - colours.color(QPalette::Base).lightnessF());
        // setPalette() below raises another PaletteChange, which leads back here. Equal pairs end
        // that round trip even when the window pair itself has little contrast.
        const bool alreadyPaired = colours.color(QPalette::Base) == colours.color(QPalette::Window) &&
                                   colours.color(QPalette::Text) == colours.color(QPalette::WindowText);
        if (gap >= kMinimumLightnessGap || alreadyPaired)
            return;
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            colours.setColor(group, QPalette::Base, colours.color(group, QPalette::Window));
            colours.setColor(group, QPalette::Text, colours.color(group, QPalette::WindowText));
        }
        setPalette(colours);
    }
};

// Starts fast and settles slowly. A spline easing curve has to end at (1, 1), as the last point
// here does.
QEasingCurve pillEaseOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({0.215, 0.61}, {0.355, 1}, {1, 1});
    return curve;
}

} // namespace

PillView::PillView(PillViewModel& model, NotificationCenter& bus, QWidget* parent)
    : WidgetBase(parent), m_model(model), m_bus(bus),
      m_mode(new PillButton(PillButton::Glyph::sparkle, tr("Change mode"), this)),
      m_record(new PillButton(PillButton::Glyph::record, tr("Start or stop recording"), this)),
      m_expand(new PillButton(PillButton::Glyph::expand, tr("Expand window"), this)),
      m_waveform(new PillWaveform(model.state(), this)), m_announcer(AccessibleAnnouncement::makeAnnouncer(this))
{
    setObjectName(QStringLiteral("RecorderPill"));
    setAccessibleName(tr("Recorder"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFixedSize(240, 160);
    // The animation runs only from 0 to 1; the handler turns that share into a size. From 40 to
    // 120 wide, a value of 0.5 shows 80. Retargeting therefore needs new end sizes, not new
    // animation values.
    m_sizeMotion.setDuration(300);
    m_sizeMotion.setEasingCurve(pillEaseOut());
    m_sizeMotion.setStartValue(0.0);
    m_sizeMotion.setEndValue(1.0);
    connect(&m_sizeMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        m_shownSize = QSizeF(m_fromSize.width() + (m_toSize.width() - m_fromSize.width()) * t,
                             m_fromSize.height() + (m_toSize.height() - m_fromSize.height()) * t);
        layOutContent();
        update();
    });
    const std::pair<PillButton*, PillViewModel::Button> buttons[] = {{m_mode, PillViewModel::Button::mode},
                                                                     {m_record, PillViewModel::Button::record},
                                                                     {m_expand, PillViewModel::Button::expand}};
    // The view changes nothing itself on a hover or click. The model decides, and the result
    // returns through changed. The filter lets eventFilter() see moves that the buttons receive in
    // the view's place.
    for (auto [button, which] : buttons) {
        connect(button, &PillButton::hoverChanged, this,
                [this, which](bool hovered) { m_model.setButtonHovered(which, hovered); });
        connect(button, &QAbstractButton::clicked, this, [this, which] { m_model.click(which); });
        button->installEventFilter(this);
    }
    connect(&m_model, &PillViewModel::changed, this, &PillView::refresh);
    // New levels change neither sizes nor positions, so a repaint is enough, and it can reuse the
    // cached capsule.
    connect(&m_model.meeting(), &MeetingPillSource::levelsChanged, this, [this] {
        if (m_model.isShownMeetingPeople)
            update();
    });
    // The present state counts as already announced, so a view created during a recording does not
    // report a start.
    m_announcedRecording = m_model.state().recordingState() == RecordingState::recording;
    connect(&m_model.state(), &RecorderPillState::recordingStateChanged, this, &PillView::announceRecordingState);
    // Both sizes are set before the first refresh(), which then finds no new target and starts no
    // motion.
    m_shownSize = m_toSize = m_model.pillSize();
    refresh();
}

void PillView::announceRecordingState()
{
    const RecorderPillState& state = m_model.state();
    const bool recording = state.recordingState() == RecordingState::recording;
    // Changes between states other than recording end here, since only entering or leaving
    // recording is spoken.
    if (recording == m_announcedRecording)
        return;
    // Stored before the minimized check, so a change made while the pill was not the recorder is
    // not announced late.
    m_announcedRecording = recording;
    // The recording window tells it itself unless the pill is the recorder.
    if (!state.isMinimized())
        return;
    AccessibleAnnouncement::announce(m_announcer, recording ? tr("Recording started") : tr("Recording stopped"));
}

// Centres the size in the window unless a snap point pins it to an edge. In the 240 x 160 window a
// 120 x 40 capsule has x 60, and y 4 at the top, 116 at the bottom or 60 otherwise. During a
// motion the pinned edge stays put and the other one moves.
QRectF PillView::capsuleRectFor(QSizeF size) const
{
    const auto point = m_model.state().activeSnapPoint();
    const qreal x = (width() - size.width()) / 2;
    qreal y = (height() - size.height()) / 2;
    if (point && point->yEdge == SnapEdgeYPosition::top)
        y = kCapsuleMargin;
    else if (point && point->yEdge == SnapEdgeYPosition::bottom)
        y = height() - kCapsuleMargin - size.height();
    return {x, y, size.width(), size.height()};
}

QRectF PillView::capsuleRect() const
{
    return capsuleRectFor(m_shownSize);
}

// Where the capsule will be once the motion ends; capsuleRect() is where it is drawn now.
QRectF PillView::targetCapsuleRect() const
{
    return capsuleRectFor(m_model.pillSize());
}

// Jumps to the model's size. The animation stops first, as its next step would overwrite
// m_shownSize.
void PillView::settleMotion()
{
    m_sizeMotion.stop();
    m_shownSize = m_toSize = m_model.pillSize();
    layOutContent();
    update();
}

// Brings the view in line with the model after any change, so it must give the same result when
// nothing relevant has changed.
void PillView::refresh()
{
    const RecordingState recording = m_model.state().recordingState();
    const bool dictating = recording == RecordingState::initializing || recording == RecordingState::recording;
    // Started only on entering dictation. The next paintEvent() logs the time and invalidates the
    // clock, so each start is measured once.
    if (dictating && !m_dictating)
        m_dictationFrameClock.start();
    m_dictating = dictating;
    const QSizeF target = m_model.pillSize();
    // Compared with the motion's target, not the shown size; otherwise an unrelated change during
    // a motion would start it over.
    if (target != m_toSize) {
        // Starts from the size on screen, so a new target during a motion causes no jump.
        m_fromSize = m_shownSize;
        m_toSize = target;
        m_sizeMotion.stop();
        // A hidden pill has no motion to show, so it takes the final size at once, as it does with
        // reduced motion.
        if (m_model.reducedMotion() || !isVisible()) {
            m_shownSize = target;
        } else {
            m_sizeMotion.start();
        }
    }
    const bool revealed = m_model.areControlsRevealed();
    m_mode->setPlate(m_model.isModeChangeShownIcon, false, m_model.suppressModeHoverBackground);
    m_record->setPlate(false, m_model.isRecording, false);
    m_mode->setRevealed(revealed && m_model.isVisibleMode);
    m_record->setRevealed(revealed);
    m_expand->setRevealed(revealed && m_model.isVisibleExpand);
    const bool wide = m_model.isWaveformWide();
    // Goes before layOutContent(), which reads the waveform's width to share out the row.
    m_waveform->configure(m_model.barCount, wide ? 28 : 18, wide ? QSize(80, 30) : QSize(40, 30));
    layOutContent();
    update();
}

// Decides which children fit the model's present state and sets them in a row from left to right.
// It runs on every motion step as well as on refresh(), so it depends only on the shown size and
// the model. The warning and the meeting pill are painted, not built from widgets, so they hide
// the whole row.
void PillView::layOutContent()
{
    const QRectF capsule = capsuleRect();
    const bool warning = m_model.showsSilentMicWarning();
    const bool meetingPill = m_model.showsMeetingPill();
    const bool drawn = m_model.drawsCapsule() && !warning && !capsule.isEmpty();
    const bool showMode = drawn && m_model.isVisibleMode && !meetingPill;
    const bool showRecord = drawn && !meetingPill && (!m_model.isActive || m_model.isPillEngaged());
    // A widget is either shown or hidden here, so the bar opacity acts as a switch: 0.5 hides the
    // waveform, 0.6 shows it.
    const bool showWave = drawn && m_model.isVisibleWaveform && !meetingPill && m_model.barOpacity > 0.5;
    const bool showExpand = drawn && m_model.isVisibleExpand && !meetingPill;
    // The row inside the 6-point padding: spacers share what the items leave.
    const qreal waveWidth = m_waveform->width();
    qreal used = (showMode ? 40 : 0) + (showRecord ? 40 : 0) + (showWave ? waveWidth : 0) + (showExpand ? 40 : 0);
    // One spacer goes before the mode button, one after the record button, and the last is simply
    // the room left at the right. With all items, a 40-point waveform and 188 inside, 28 remain
    // and each gets 9.33. Without the mode button the row starts at the left edge and two share
    // the rest.
    const int spacers = (showMode ? 1 : 0) + 2;
    const QRectF inner = capsule.adjusted(6, 6, -6, -6);
    const qreal spacer = std::max<qreal>(0, (inner.width() - used) / spacers);
    qreal x = inner.left();
    const qreal middle = capsule.center().y();
    const auto place = [&](QWidget* widget, bool shown, qreal w) {
        widget->setVisible(shown);
        // A hidden item does not advance x, so the next one takes its place.
        if (!shown)
            return;
        // Centred on the capsule, but never past the window's edges: at the
        // screen's top the 8-point bar is shorter than a button.
        const int centred = int(std::lround(middle - widget->height() / 2.0));
        widget->move(int(std::lround(x)), std::clamp(centred, 0, std::max(0, height() - widget->height())));
        x += w;
    };
    if (showMode)
        x += spacer;
    place(m_mode, showMode, 40);
    place(m_record, showRecord, 40);
    x += spacer;
    place(m_waveform, showWave, waveWidth);
    place(m_expand, showExpand, 40);
    // Buttons outside the capsule would take clicks from the desktop's
    // view of the window; keep them inside only.
    for (QWidget* button :
         {static_cast<QWidget*>(m_mode), static_cast<QWidget*>(m_record), static_cast<QWidget*>(m_expand)}) {
        // Only the horizontal centre is really tested, because the height passed is the capsule's
        // own middle. A button taller than a thin bar is thus not dropped for its height.
        if (button->isVisible() && !capsule.contains(QPointF(QRectF(button->geometry()).center().x(), middle)))
            button->setVisible(false);
    }
}

void PillView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    if (m_model.drawsCapsule() && !capsule.isEmpty()) {
        painter.save();
        // The drawing still runs at opacity 0, so the cache is already filled when the pill enters
        // with the same look.
        if (!m_model.meetingPillEntered)
            painter.setOpacity(0);
        // Names everything paintCapsule() reads: the size, lit or not, meeting or not. A new input
        // there needs a place in this key, or an old image stays on screen. The position is left
        // out because the cache accounts for it.
        const QByteArray look = QByteArray::number(capsule.width(), 'f', 3) + 'x' +
                                QByteArray::number(capsule.height(), 'f', 3) + (m_model.isLit() ? "-lit" : "") +
                                (m_model.showsMeetingPill() ? "-meeting" : "");
        // The shadow grows by 6 and sits 4 lower, so it reaches 10 below the capsule and 6 to each
        // side. The bounds add 1 to that; smaller ones would cut it off.
        m_capsuleCache.draw(painter, capsule.adjusted(-7, -7, 7, 11), look,
                            [&](QPainter& layer) { paintCapsule(layer, capsule); });
        if (m_model.showsSilentMicWarning())
            paintWarning(painter, capsule);
        else if (m_model.isVisibleMeetingChrome && m_model.showsMeetingPill())
            paintMeetingChrome(painter, capsule);
        painter.restore();
    }
    if (m_model.hintState().isShown())
        paintHint(painter, capsule);
    if (m_dictationFrameClock.isValid()) {
        logDebug(QStringLiteral("[Pill] dictation frame painted %1 ms after the recording state changed")
                     .arg(double(m_dictationFrameClock.nsecsElapsed()) / 1e6, 0, 'f', 2));
        m_dictationFrameClock.invalidate();
    }
}

void PillView::paintCapsule(QPainter& painter, const QRectF& capsule) const
{
    const qreal radius = capsule.height() / 2;
    const bool lit = m_model.isLit();
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    if (lit) {
        // A soft drop shadow below the lit capsule.
        for (int i = 6; i >= 1; --i) {
            QPainterPath shadow;
            shadow.addRoundedRect(capsule.translated(0, 4).adjusted(-i, -i, i, i), radius + i, radius + i);
            painter.fillPath(shadow, QColor(0, 0, 0, int(10 - i)));
        }
    }
    // The dark tinted fill stands in for the translucent material.
    painter.fillPath(shape, QColor(30, 30, 32, 235));
    if (m_model.showsMeetingPill()) {
        // Opaque black hides the tinted fill, and the 7 % white lifts it to a very dark grey. The
        // dark layer below still goes over it.
        painter.fillPath(shape, Qt::black);
        painter.fillPath(shape, QColor(255, 255, 255, 18));
    }
    painter.fillPath(shape, QColor(0, 0, 0, lit ? 178 : 26));
    // A 1-point line is centred on its path, so half a point inwards keeps it inside the capsule.
    const QRectF inner = capsule.adjusted(0.5, 0.5, -0.5, -0.5);
    if (lit) {
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRoundedRect(inner, radius - 0.5, radius - 0.5);
    }
    painter.setPen(QPen(QColor(255, 255, 255, 64), 1));
    painter.setBrush(Qt::NoBrush);
    // When lit, the black line holds the outermost point and the light one moves in by 1 to sit
    // inside it.
    painter.drawRoundedRect(inner.adjusted(lit ? 1 : 0, lit ? 1 : 0, lit ? -1 : 0, lit ? -1 : 0), radius - 1,
                            radius - 1);
}

void PillView::paintWarning(QPainter& painter, const QRectF& capsule) const
{
    // The capsule itself is already painted, so it can change size before the content appears in
    // it.
    if (!m_model.silentMicContentVisible)
        return;
    const QRectF inner = capsule.adjusted(6, 6, -6, -6);
    const QRectF tile(inner.left(), capsule.center().y() - 16, 40, 32);
    const QColor orange(255, 149, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 149, 0, 26));
    painter.drawRoundedRect(tile, 16, 16);
    // A microphone glyph in the tile.
    painter.setBrush(orange);
    const QPointF c = tile.center();
    painter.drawRoundedRect(QRectF(c.x() - 3.5, c.y() - 8, 7, 11), 3.5, 3.5);
    painter.setPen(QPen(orange, 1.6));
    painter.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, counter-clockwise from the right: from 180 over
    // another 180 draws the lower half, the cradle under the microphone.
    painter.drawArc(QRectF(c.x() - 6, c.y() - 4, 12, 10), 180 * 16, 180 * 16);
    painter.drawLine(QPointF(c.x(), c.y() + 6), QPointF(c.x(), c.y() + 8.5));
    QFont title = font();
    title.setPixelSize(11);
    title.setWeight(QFont::DemiBold);
    QFont detail = font();
    detail.setPixelSize(10);
    const QRectF text(tile.right() + 10, capsule.top(), inner.right() - tile.right() - 10, capsule.height());
    painter.setFont(title);
    painter.setPen(Qt::white);
    // The title is aligned to the bottom of its box and the detail to the top of the next. The
    // boxes meet 1 point below the middle, so the two lines stay together at any capsule height.
    painter.drawText(text.adjusted(0, 0, 0, -capsule.height() / 2 + 1), Qt::AlignLeft | Qt::AlignBottom,
                     tr("No Audio"));
    painter.setFont(detail);
    painter.setPen(QColor(255, 255, 255, 128));
    painter.drawText(text.adjusted(0, capsule.height() / 2 + 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, tr("Switch Mic"));
}

void PillView::paintMeetingChrome(QPainter& painter, const QRectF& capsule) const
{
    MeetingPillSource& meeting = m_model.meeting();
    // The bars use the first 30 points and the timer starts at 38, which leaves 8 between them and
    // 40 plus the extra width for the text.
    const QRectF chrome(capsule.left() + 6 + 4.8, capsule.top(), 78 + m_model.meetingTimerExtraWidth, capsule.height());
    if (m_model.isShownMeetingPeople) {
        const MeetingPillSource::Levels levels = meeting.levels();
        MeetingDualWaveformPainter::paint(painter, chrome, levels.microphone, levels.system, 21);
    }
    if (m_model.isShownMeetingTimer) {
        QFont timer = font();
        timer.setPixelSize(13);
        timer.setWeight(QFont::Medium);
        painter.setFont(timer);
        painter.setPen(QColor(255, 255, 255, 230));
        painter.drawText(chrome.adjusted(38, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_model.meetingTimerText());
    }
}

// Measures the hint for both paintHint() and visibleRegion(), so a window cut to the region has
// room for exactly the box that is painted. Changes to fonts or padding belong here.
PillView::HintLayout PillView::hintLayout(const QRectF& capsule) const
{
    const PillHint& hint = m_model.hintState();
    HintLayout layout;
    layout.textFont = font();
    layout.textFont.setPixelSize(12);
    layout.keyFont = font();
    layout.keyFont.setPixelSize(11);
    layout.keyFont.setWeight(QFont::Medium);
    const QFontMetricsF textMetrics(layout.textFont);
    const QFontMetricsF keyMetrics(layout.keyFont);
    const bool hasKey = !hint.keybind().isEmpty();
    layout.textWidth = std::min<qreal>(textMetrics.horizontalAdvance(hint.text()), 200);
    layout.keyWidth = hasKey ? keyMetrics.horizontalAdvance(hint.keybind()) + 12 : 0;
    // An 80-point text alone gives 12 + 80 + 12 = 104. With a 26-point key plate it is 12 + 80 + 8
    // + 26 + 8 = 134.
    const qreal width = 12 + layout.textWidth + (hasKey ? 8 + layout.keyWidth + 8 : 12);
    const qreal height = 8 + textMetrics.height() + 8 + 8;
    // Below the pill at a top point, above it elsewhere.
    const auto point = m_model.state().activeSnapPoint();
    const bool below = point && point->yEdge == SnapEdgeYPosition::top;
    // Half of each height plus a gap of 8: a 40-point pill and a 40-point hint lie 48 apart from
    // centre to centre. The pill's final height counts here, not the one shown during a motion.
    const qreal offset = m_model.pillSize().height() / 2 + height / 2 + 8;
    const QPointF centre(capsule.center().x(), capsule.center().y() + (below ? offset : -offset));
    layout.box = QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
    return layout;
}

// Gives the capsule and the hint as a pixel region, empty when neither is drawn. The soft shadow
// is not part of it.
QRegion PillView::visibleRegion() const
{
    QRegion region;
    // Joins the shown and the final size, so a growing pill already has its full room while the
    // motion runs.
    const QRectF capsule = capsuleRect().united(targetCapsuleRect());
    if (m_model.drawsCapsule() && !capsule.isEmpty()) {
        QPainterPath shape;
        shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        // The pixels whose centre the shape covers: rounding the outline's
        // points instead pushed a half-pixel capsule's end one pixel out,
        // where the cut window showed its dark past the painted pill.
        QBitmap cover(size());
        cover.fill(Qt::color0);
        QPainter painter(&cover);
        painter.fillPath(shape, Qt::color1);
        // The bitmap has to be finished before the region reads it.
        painter.end();
        region = QRegion(cover);
    }
    if (m_model.hintState().isShown())
        region += hintLayout(capsuleRect()).box.toAlignedRect();
    return region;
}

void PillView::paintHint(QPainter& painter, const QRectF& capsule) const
{
    const PillHint& hint = m_model.hintState();
    const HintLayout layout = hintLayout(capsule);
    const QRectF box = layout.box;
    const QFontMetricsF textMetrics(layout.textFont);
    const QFontMetricsF keyMetrics(layout.keyFont);
    const bool hasKey = !hint.keybind().isEmpty();
    const qreal textWidth = layout.textWidth;
    const qreal keyWidth = layout.keyWidth;
    const QFont& textFont = layout.textFont;
    const QFont& keyFont = layout.keyFont;
    painter.save();
    painter.setOpacity(hint.isShownAnimated() ? 1 : 0);
    painter.setPen(QPen(QColor(255, 255, 255, 26), 1));
    painter.setBrush(QColor(22, 22, 24, 240));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.setFont(textFont);
    painter.setPen(Qt::white);
    const QRectF textBox(box.left() + 12, box.top(), textWidth, box.height());
    // hintLayout() caps the width at 200, so longer texts end in an ellipsis here.
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     textMetrics.elidedText(hint.text(), Qt::ElideRight, textWidth));
    if (hasKey) {
        const QRectF key(textBox.right() + 8, box.center().y() - (keyMetrics.height() + 8) / 2, keyWidth,
                         keyMetrics.height() + 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 31));
        painter.drawRoundedRect(key, 4, 4);
        painter.setFont(keyFont);
        painter.setPen(Qt::white);
        painter.drawText(key, Qt::AlignCenter, hint.keybind());
    }
    painter.restore();
}

// Passes only real changes on to the model. The 4 points around the capsule make a thin bar easier
// to hit, and an empty pill is never hovered.
void PillView::updateHover(QPointF position)
{
    const bool inside = !m_model.pillSize().isEmpty() && capsuleRect().adjusted(-4, -4, 4, 4).contains(position);
    if (inside == m_hovering)
        return;
    m_hovering = inside;
    m_model.setHovering(inside);
}

bool PillView::eventFilter(QObject* watched, QEvent* event)
{
    // A revealed button takes the pointer's moves; the pill is hovered still.
    if (event->type() == QEvent::MouseMove) {
        if (auto* child = qobject_cast<QWidget*>(watched))
            updateHover(child->mapTo(this, static_cast<QMouseEvent*>(event)->position()));
    }
    // The event is only observed; the button still receives it.
    return QWidget::eventFilter(watched, event);
}

void PillView::mouseMoveEvent(QMouseEvent* event)
{
    updateHover(event->position());
    QWidget::mouseMoveEvent(event);
}

void PillView::leaveEvent(QEvent* event)
{
    // Entering a button is still inside the pill.
    if (!rect().contains(mapFromGlobal(QCursor::pos())) && m_hovering) {
        m_hovering = false;
        m_model.setHovering(false);
    }
    QWidget::leaveEvent(event);
}

// Acts on the release, and only within the capsule as shown, without the slack that hovering has.
// Hidden buttons let the mouse through, so releases over them arrive here too.
void PillView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && capsuleRect().contains(event->position())) {
        if (m_model.showsSilentMicWarning()) {
            // In the warning state a click toggles the device menu. The release that ends a drag
            // does not count, and without a presenter nothing happens.
            if (!m_model.isDragging && m_inputDevices) {
                if (m_inputDevices->isShown())
                    m_inputDevices->dismiss();
                else
                    m_inputDevices->present(capsuleRect().translated(mapToGlobal(QPointF(0, 0))).toRect());
            }
        } else {
            m_model.clickCapsule();
        }
    }
    QWidget::mouseReleaseEvent(event);
}

// Each action only posts a name on the bus. The connections belong to the menu and capture the
// bus, not the view, so the bus must outlive the menu. The caller decides when the menu is
// deleted.
QMenu* PillView::buildContextMenu(QWidget* parent)
{
    auto* menu = new ReadableMenu(parent);
    menu->setAccessibleName(tr("Recorder menu"));
    NotificationCenter* bus = &m_bus;
    menu->addAction(tr("Expand window"), menu, [bus] { bus->postOnMain(QString(notifications::toggleIsMinimized)); });
    menu->addSeparator();
    menu->addAction(tr("Open Settings..."), menu,
                    [bus] { bus->postOnMain(QString(notifications::openSettingsWindow)); });
    menu->addAction(tr("Open History..."), menu, [bus] { bus->postOnMain(QString(notifications::openHistoryWindow)); });
    return menu;
}

void PillView::contextMenuEvent(QContextMenuEvent* event)
{
    // Tests the final capsule, so a right click works at once while the pill is still growing. An
    // ignored event goes on to the parent widget.
    if (!targetCapsuleRect().adjusted(-4, -4, 4, 4).contains(event->pos())) {
        event->ignore();
        return;
    }
    QMenu* menu = buildContextMenu(this);
    // popup() returns while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace velm

/*
 * Paints a small two-channel waveform for a meeting, from live levels or, for a model that only
 * presents one, from a script. Both kinds pass through shownLevels(), which flattens what is muted
 * or paused. Live repaints are asked for through refresh(), which skips those that would look the
 * same; the scripted kind repaints on its own timer. Each paint records the bars it drew, and
 * refresh() compares against them.
 */
#include "ui/meeting/MiniWaveform.h"

#include "meeting/session/MeetingPillWaveform.h"
#include "ui/meeting/MeetingViewModel.h"

#include "ui/motion/ReducedMotion.h"

#include <QPainter>
#include <QTimer>

#include <tuple>
#include <utility>

namespace velm {

MiniWaveform::MiniWaveform(MeetingViewModel& model, const MeetingPillWaveform& levels, QWidget* parent)
    : WidgetBase(parent), m_model(&model), m_levels(levels)
{
    setFixedSize(30, 18);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString());
    for (auto signal : {&MeetingViewModel::micMutedChanged, &MeetingViewModel::isRecordingPausedChanged})
        connect(&model, signal, this, qOverload<>(&QWidget::update));
    if (model.isPresentationOnly()) {
        // Nothing feeds the scripted levels: the widget repaints about as
        // often as the script steps.
        m_sampleTimer = new QTimer(this);
        // Just above the script's step of 0.099 s, so a tick normally finds a step due.
        m_sampleTimer->setInterval(100);
        connect(m_sampleTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        m_sampleTimer->start();
        connect(&model, &MeetingViewModel::sessionChanged, this, qOverload<>(&QWidget::update));
    }
    // Read once here because the signal only reports later changes.
    m_reducedMotion = ReducedMotion::shared().isOn();
    connect(&ReducedMotion::shared(), &ReducedMotion::changed, this, &MiniWaveform::setReducedMotion);
}

void MiniWaveform::setReducedMotion(bool reduced)
{
    m_reducedMotion = reduced;
    update();
}

qreal MiniWaveform::paintedOpacity() const
{
    return m_model && m_model->micMuted() ? kMutedOpacity : 1.0;
}

std::pair<std::vector<int>, std::vector<int>> MiniWaveform::shownLevels()
{
    const std::vector<int> flat(4, 0);
    std::vector<int> microphone = flat;
    std::vector<int> system = flat;
    if (m_model && m_model->isPresentationOnly()) {
        const auto& segments = m_model->session().segments;
        // The last segment's speaker decides the channel: index 0, or no segments at all, plays on
        // the microphone, any other on the system side.
        const qint64 speaker = segments.empty() ? 0 : segments.back().speaker.index;
        // Paused or with reduced motion, the script returns its fixed shape and does not step.
        const bool active = !m_model->isRecordingPaused() && !m_reducedMotion;
        std::tie(microphone, system) =
            m_sampleLevels.levels(speaker == 0 ? 0 : 1, active, true, m_model->timing().now());
    } else if (m_model && !m_model->isRecordingPaused()) {
        // Muting flattens only the microphone; the other side keeps moving. A paused meeting skips
        // this branch and leaves both flat.
        if (!m_model->micMuted())
            microphone.assign(m_levels.micLevels().begin(), m_levels.micLevels().end());
        system.assign(m_levels.systemLevels().begin(), m_levels.systemLevels().end());
    }
    return {std::move(microphone), std::move(system)};
}

void MiniWaveform::refresh()
{
    // The scripted levels step as they are read: only the paint reads them.
    if (m_model && m_model->isPresentationOnly()) {
        // Calling shownLevels() here could consume a step that the following paint should take.
        update();
        return;
    }
    const auto [microphone, system] = shownLevels();
    const MeetingDualWaveformPainter::BarHeights bars =
        MeetingDualWaveformPainter::barHeights(microphone, system, kBarMaximum);
    // In silence the histories still step, but the bars stay at their floor.
    if (bars == m_shownBars)
        return;
    // Stored before the paint happens, so further calls with equal bars do not ask for it again.
    m_shownBars = bars;
    update();
}

void MiniWaveform::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintedOpacity());
    const auto [microphone, system] = shownLevels();
    // A paint can also come from a mute, a pause or the window system, so the record is renewed
    // here too; otherwise refresh() would compare with bars no longer on screen.
    m_shownBars = MeetingDualWaveformPainter::barHeights(microphone, system, kBarMaximum);
    MeetingDualWaveformPainter::paint(painter, QRectF(0, 0, 30, 18), microphone, system, kBarMaximum);
}

} // namespace velm

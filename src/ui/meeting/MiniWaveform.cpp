#include "ui/meeting/MiniWaveform.h"

#include "meeting/session/MeetingPillWaveform.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/pill/MeetingDualWaveformPainter.h"

#include <QPainter>

namespace velm {

MiniWaveform::MiniWaveform(MeetingViewModel& model, const MeetingPillWaveform& levels, QWidget* parent)
    : QWidget(parent), m_model(&model), m_levels(levels)
{
    setFixedSize(30, 18);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString());
    for (auto signal : {&MeetingViewModel::micMutedChanged, &MeetingViewModel::isRecordingPausedChanged})
        connect(&model, signal, this, qOverload<>(&QWidget::update));
}

qreal MiniWaveform::paintedOpacity() const
{
    return m_model && m_model->micMuted() ? kMutedOpacity : 1.0;
}

void MiniWaveform::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintedOpacity());
    const std::vector<int> flat(4, 0);
    std::vector<int> microphone = flat;
    std::vector<int> system = flat;
    if (m_model && !m_model->isRecordingPaused()) {
        if (!m_model->micMuted())
            microphone.assign(m_levels.micLevels().begin(), m_levels.micLevels().end());
        system.assign(m_levels.systemLevels().begin(), m_levels.systemLevels().end());
    }
    MeetingDualWaveformPainter::paint(painter, QRectF(0, 0, 30, 18), microphone, system, 16);
}

} // namespace velm

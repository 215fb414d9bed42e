// The meeting window's playback pill and level indicator in the gallery.
#include "MeetingPlaybackGallery.h"

#include "meeting/session/MeetingPillWaveform.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/MiniWaveform.h"
#include "ui/meeting/PlaybackPill.h"
#include "ui/meeting/ScrubberWaveform.h"
#include "util/UtcZone.h"

#include <QPainter>
#include <QPainterPath>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace velm::gallery {

namespace {

/// The capsule surface the notes pane gives the pill.
class PillSurface final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The box is inset by half a pixel so that the 1 pixel outline, which is centred on its path,
    // falls on whole pixels and isn't cut at the widget's edge. Half the box's height as the
    // radius makes the ends round: a surface 40 high gives a box of 39 and a radius of 19.5. The
    // order of painting counts: window colour, tint, wash, then the outline on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, palette().window());
        painter.fillPath(capsule, MeetingStyle::color(MeetingStyle::Color::pillTint).resolved(palette()));
        painter.fillPath(capsule, MeetingStyle::color(MeetingStyle::Color::pillWash).resolved(palette()));
        painter.setPen(QPen(MeetingStyle::color(MeetingStyle::Color::separator).resolved(palette()), 1));
        painter.drawPath(capsule);
    }
};

// 200 levels from a formula, with no random part, so the waveform is the same in each run. They
// stay between 0.15 and 0.85: bar 0 has a sine of 0 and gives 0.15, bar 4 gives about 0.78.
std::vector<double> speechBars()
{
    std::vector<double> bars;
    for (int i = 0; i < 200; ++i)
        bars.push_back(0.15 + 0.7 * std::abs(std::sin(i * 0.37) * std::cos(i * 0.11)));
    return bars;
}

// Real timers with a clock stopped at 0, so the playing states do not advance between setup and
// shot.
MeetingTiming playbackStillTiming()
{
    return {DelayScheduler::qtTimers(), [] { return 0.0; }};
}

} // namespace

void shootMeetingPlayback(const Shooter& shoot, ColorScheme scheme)
{
    struct State {
        const char* name;
        double playhead;
        bool playing;
        bool scrubbing;
        int speedSteps;
        bool unavailable;
    };
    // Playheads are positions in the 754 long audio applied below: 226 / 754 is about 30 % and 528
    // / 754 about 70 %, as the names say. A new length needs new playheads.
    const State states[] = {{"playing", 221, true, false, 0, false},     {"paused", 221, false, false, 0, false},
                            {"scrubbing-30", 226, true, true, 0, false}, {"scrubbing-70", 528, true, true, 0, false},
                            {"speed-2x", 221, true, false, 2, false},    {"unavailable", 0, false, false, 0, true}};
    for (const auto& state : states) {
        MeetingViewModel model(false, false, playbackStillTiming());
        // The audio comes before the playhead, which is a position within its length. The
        // unavailable state keeps the length of 754 but gets no bars.
        model.playback().applyPreparedAudio(754, state.unavailable ? std::vector<double>{} : speechBars());
        // The speed is reached by stepping, as there is no direct setting here: two steps from the
        // starting speed give the 2x that the row's name promises.
        for (int i = 0; i < state.speedSteps; ++i)
            model.playback().cycleSpeed();
        model.playback().scrub(state.playhead);
        model.setIsPlaying(state.playing);
        model.setPlaybackUnavailable(state.unavailable);
        // Declared after the model, so the surface and the pill it owns are destroyed while the
        // model they refer to still exists.
        PillSurface surface;
        surface.setPalette(paletteFor(scheme));
        surface.setFixedSize(420, PlaybackPill::kHeight);
        auto* layout = new QVBoxLayout(&surface);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* pill = new PlaybackPill(model, &surface);
        layout->addWidget(pill);
        model.setScrubbing(state.scrubbing); // not shown yet: the lens is at full strength at once
        shoot(QStringLiteral("meeting-playback-pill"), QLatin1String(state.name), surface);
        if (QLatin1String(state.name) == QLatin1String("paused")) {
            // The position slider reached by Tab, with its ring.
            surface.show();
            surface.activateWindow();
            QApplication::setActiveWindow(&surface);
            (void)QTest::qWaitForWindowActive(&surface, 1000);
            // A widget has keyboard focus only while its window is active, hence the activation
            // and the wait first. The wait's result is dropped, so after 1000 ms the shot is taken
            // either way. The reason is given as Tab so that the slider can tell this from a
            // click.
            pill->waveform().setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            shoot(QStringLiteral("meeting-playback-pill"), QStringLiteral("waveform-focused"), surface);
            surface.hide();
        }
    }

    const struct {
        const char* name;
        float mic;
        float system;
        bool muted;
    } channels[] = {{"microphone", 0.3f, 0, false}, {"system", 0, 0.3f, false}, {"muted", 0.3f, 0.3f, true}};
    for (const auto& channel : channels) {
        // Filled by hand with eight updates 100 ms apart, from 0 to 700 ms after a fixed start, so
        // the current time plays no part.
        MeetingPillWaveform levels;
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(0, utcZone());
        for (int step = 0; step < 8; ++step) {
            // Swings between 0.6 and 1 so that the bars differ in height. For a channel at 0.3,
            // step 0 gives 0.18 and step 1 about 0.3.
            const float swing = 0.6f + 0.4f * float(std::abs(std::sin(step * 1.3)));
            levels.update(channel.mic * swing, channel.system * swing, start.addMSecs(step * 100));
        }
        MeetingViewModel model(true, false, playbackStillTiming());
        // Muting is a flag on the model only. The muted row still feeds both channels, so its
        // picture shows what the flag does to live levels and not mere silence.
        model.setMicMuted(channel.muted);
        QWidget host;
        host.setPalette(paletteFor(scheme));
        host.setAutoFillBackground(true);
        host.setFixedSize(46, 30);
        auto* mini = new MiniWaveform(model, levels, &host);
        mini->move(8, 6);
        shoot(QStringLiteral("meeting-mini-waveform"), QLatin1String(channel.name), host);
    }
}

} // namespace velm::gallery

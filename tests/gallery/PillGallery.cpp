// The recorder pill in the gallery: each state settled, with a fake meeting.
#include "PillGallery.h"

#include "meeting/session/MeetingPillWaveform.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/pill/AuxPanel.h"
#include "ui/pill/AuxPanelContent.h"
#include "ui/pill/DynamicRecorder.h"
#include "ui/pill/PillButton.h"
#include "ui/pill/PillView.h"
#include "ui/pill/PillViewModel.h"
#include "ui/pill/PillWaveform.h"
#include "ui/pill/RecorderPillState.h"
#include "ui/pill/SnapIndicatorWindow.h"
#include "ui/recording/ModeSwitchNavigation.h"
#include "ui/recording/ModeSwitchView.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UtcZone.h"

#include <QCoreApplication>
#include <QMenu>

#include <cmath>

namespace velm::gallery {

namespace {

// A meeting source set by hand. Writing `meetingState` notifies nobody, so a caller who changes it
// has to emit stateChanged() itself.
class GalleryMeeting final : public MeetingPillSource {
public:
    State meetingState = State::idle;
    State state() const override { return meetingState; }
    std::optional<QDateTime> recordingStartedAt() const override
    {
        // Counted back from the current moment on each call, so the recording is 272 seconds old,
        // 4:32, whenever the picture is taken.
        return QDateTime::currentDateTimeUtc().addSecs(-(4 * 60 + 32));
    }
    bool discardOnFinish() const override { return false; }
    bool isWindowVisible() const override { return false; }
    bool isWindowFocused() const override { return false; }
    bool isModalPresented() const override { return false; }
    Levels levels() const override
    {
        // Without a waveform each channel gets four fixed bars. With one, the levels are copied
        // from its histories; the pointer is not owned, so the waveform must outlive its use here.
        if (!waveform)
            return {{40, 32, 20, 12}, {22, 30, 14, 6}};
        return {{waveform->micLevels().begin(), waveform->micLevels().end()},
                {waveform->systemLevels().begin(), waveform->systemLevels().end()}};
    }
    /// Set: the bars come from the meeting's level histories.
    const MeetingPillWaveform* waveform = nullptr;
    void expandMeetingWindowFromPill() override {}
    void clearApplicationToRestore() override {}
    void armMeetingGenie(bool) override {}
};

// A made-up voice from two sine waves, the same on each run. The values stay between 8 and 28: for
// i = 1 it is 8 + 5.6 + 5.9, cut to 19.
std::vector<int> voiceLevels()
{
    std::vector<int> levels;
    for (int i = 0; i < 100; ++i)
        levels.push_back(int(8 + 14 * std::abs(std::sin(i * 0.41)) + 6 * std::abs(std::sin(i * 1.7))));
    return levels;
}

/// One pill, arranged by `prepare` and settled.
struct PillRig {
    // The order of these members matters: the recorder is built from those above it, so they must
    // be constructed before it and destroyed after it.
    RecorderPillState state;
    GalleryMeeting meeting;
    NotificationCenter bus;
    test::ManualScheduler time;
    QList<QRectF> screens{QRectF(0, 0, 1440, 875)};
    // The screens function captures `this`, so a rig must stay where it was built and not be
    // copied or moved.
    DynamicRecorder recorder{{state, meeting, bus, time, [this] { return screens; }, nullptr, nullptr}};

    explicit PillRig(qint64 pointId)
    {
        // The state is filled in before setUpPanel(), so the panel is set up with the snap point,
        // levels and hints already in place.
        state.setSnapPointID(pointId);
        state.setLevels(voiceLevels());
        state.setHintLabels({QStringLiteral("Ctrl+Shift+K"), QStringLiteral("Ctrl+Alt+Space"), QStringLiteral("Email"),
                             QStringLiteral("envelope")});
        recorder.setUpPanel();
    }
    // Dereferenced without a check, which relies on the constructor having called setUpPanel().
    PillView& view() { return *recorder.view(); }
    PillViewModel& model() { return *recorder.viewModel(); }
    /// Runs the pending steps (all of them by default: the longest is 3 s).
    void settle(double seconds = 3.5)
    {
        // The order counts: advancing the manual time runs the steps that are due, processEvents()
        // delivers what they posted, and only then are the motions brought to their end.
        time.advance(seconds);
        QCoreApplication::processEvents();
        view().settleMotion();
        // The bars are sampled only when the waveform is on show, which is known once the steps
        // above have run.
        if (model().isVisibleWaveform) {
            for (int i = 0; i < 3; ++i)
                view().waveform().sampleAndSettle();
        }
    }
};

std::vector<ModeSwitchRow> galleryModes(int count)
{
    const std::pair<const char*, const char*> named[] = {{"Voice", "mic.fill"},
                                                         {"Email", "envelope.fill"},
                                                         {"Message", "message.fill"},
                                                         {"Note", "doc.text"},
                                                         {"Meeting notes", "person.2.fill"},
                                                         {"Translate to German", "quote.bubble.fill"},
                                                         {"Code review", "atom"},
                                                         {"Summary", "text.page.fill"},
                                                         {"Formal letter with a very long name", "doc.text.fill"},
                                                         {"Ideas", "lightbulb.fill"},
                                                         {"Journal", "book.fill"},
                                                         {"Support reply", "sparkles"}};
    std::vector<ModeSwitchRow> rows;
    // The names repeat after twelve while the ids go on counting: row 12 would be "mode-12" with
    // the name "Voice" again.
    for (int i = 0; i < count; ++i)
        rows.push_back({QStringLiteral("mode-%1").arg(i), QString::fromUtf8(named[i % 12].first),
                        QString::fromUtf8(named[i % 12].second)});
    return rows;
}

const char* placeName(qint64 id)
{
    // Any id other than 10 and 20 counts as a side; the pictures here use 30.
    switch (id) {
    case 10: return "top";
    case 20: return "bottom";
    default: return "side";
    }
}

/// The aux panel beside the pill: the mode list (hovered row, twelve modes
/// with their numbers, the checkmark moved to a row being chosen) and the
/// result text, short and scrolling, above a bottom pill and below a top one.
void shootAuxPanel(const PillShootFunction& shoot)
{
    // `prepare` sets the content before the panel is fetched and shown. `finish` acts on the mode
    // list once all is settled, just before the picture, and may be left out.
    const auto shootAux = [&](qint64 point, const QString& state, const std::function<void(PillRig&)>& prepare,
                              const std::function<void(ModeSwitchNavigation&)>& finish = {}) {
        PillRig rig(point);
        rig.state.setIsMinimized(true);
        prepare(rig);
        AuxPanel& aux = *rig.recorder.auxPanel();
        // Shown as the program shows it: a hidden scroll area keeps the bar
        // its first layout gave it, which a panel on screen has shed.
        aux.present();
        // One second instead of the default 3.5, followed by a little more time for the text's
        // height.
        rig.settle(1);
        // The result text's height is fitted after its debounce.
        rig.time.advance(0.2);
        QCoreApplication::processEvents();
        if (finish)
            finish(aux.content().modeList().navigation());
        shoot(QStringLiteral("recorder-pill-aux"), QStringLiteral("%1-%2").arg(placeName(point), state), aux);
    };
    const auto modeList = [](int count) {
        // The count is captured by value, because the returned function is called after modeList()
        // has ended.
        return [count](PillRig& rig) {
            // "mode-0" is the id galleryModes() gives its first row, so the current mode is
            // "Voice".
            rig.state.setModes(galleryModes(count), QStringLiteral("mode-0"));
            rig.state.setAuxContent(RecorderPillState::AuxContent::modeSwitch);
        };
    };
    for (qint64 point : {qint64(10), qint64(20)}) {
        // Index 2 is "Message", which keeps the hovered row apart from the current one at index 0.
        shootAux(point, QStringLiteral("modes-hovered"), modeList(5),
                 [](ModeSwitchNavigation& navigation) { navigation.setHoverIndex(2); });
        shootAux(point, QStringLiteral("result-short"), [](PillRig& rig) {
            rig.state.setAuxContent(RecorderPillState::AuxContent::resultText);
            rig.state.setResultText(QStringLiteral("Thanks, I'll send the draft by Friday."));
        });
    }
    shootAux(20, QStringLiteral("modes-twelve"), modeList(12));
    // Chooses row 4, "Meeting notes", while "mode-0" is still the mode set in the state.
    shootAux(20, QStringLiteral("modes-choosing"), modeList(5),
             [](ModeSwitchNavigation& navigation) { navigation.selectRow(4); });
    shootAux(20, QStringLiteral("result-scrolling"), [](PillRig& rig) {
        rig.state.setAuxContent(RecorderPillState::AuxContent::resultText);
        // Twelve copies of a 37-character sentence make 444 characters, enough to scroll. The
        // ending mixes Latin, Japanese and Arabic, so it also shows font fallback and
        // right-to-left text.
        rig.state.setResultText(QStringLiteral("Here is the summary of today's call. ").repeated(12) +
                                QStringLiteral("Ende der Notiz – 終わり – نهاية"));
    });
}

} // namespace

void shootRecorderPill(const PillShootFunction& shoot, ColorScheme scheme)
{
    // Each picture gets its own rig, which lives only during the call. `prepare` runs before
    // settling, so the delayed effects of what it sets are in the picture too.
    const auto shootState = [&](qint64 point, const QString& state, const std::function<void(PillRig&)>& prepare,
                                double settleSeconds = 3.5) {
        PillRig rig(point);
        prepare(rig);
        rig.settle(settleSeconds);
        shoot(QStringLiteral("recorder-pill"), QStringLiteral("%1-%2").arg(placeName(point), state), rig.view());
    };
    for (qint64 point : {qint64(10), qint64(20), qint64(30)}) {
        shootState(point, QStringLiteral("idle"), [](PillRig&) {});
        shootState(point, QStringLiteral("hover"), [](PillRig& rig) { rig.model().setHovering(true); });
        shootState(point, QStringLiteral("recording"),
                   [](PillRig& rig) { rig.state.setRecordingState(RecordingState::recording); });
    }
    // Each button's hover plate.
    const std::pair<const char*, PillButton& (PillView::*)()> buttons[] = {
        {"mode", &PillView::modeButton}, {"record", &PillView::recordButton}, {"expand", &PillView::expandButton}};
    for (const auto& [name, button] : buttons) {
        // Built by hand instead of through shootState(), because the plate is switched on after
        // settling and shootState() takes its picture right then.
        PillRig rig(20);
        rig.model().setHovering(true);
        rig.settle();
        (rig.view().*button)().setHoveredForPicture(true);
        shoot(QStringLiteral("recorder-pill"), QStringLiteral("plate-%1").arg(QLatin1String(name)), rig.view());
    }
    shootState(20, QStringLiteral("initializing"),
               [](PillRig& rig) { rig.state.setRecordingState(RecordingState::initializing); });
    shootState(20, QStringLiteral("recording-wide"), [](PillRig& rig) {
        rig.state.setRecordingState(RecordingState::recording);
        rig.model().setHovering(true);
    });
    shootState(20, QStringLiteral("processing"),
               [](PillRig& rig) { rig.state.setRecordingState(RecordingState::processing); });
    shootState(20, QStringLiteral("meeting"), [](PillRig& rig) {
        // The field is set before the signal, so a listener that asks for state() in answer gets
        // the new value.
        rig.meeting.meetingState = MeetingPillSource::State::recording;
        emit rig.meeting.stateChanged();
    });
    // The meeting form fed by the level histories: silence, speech on the
    // microphone, speech from the call.
    const struct {
        const char* name;
        float mic;
        float system;
    } channels[] = {{"silence", 0, 0}, {"microphone", 0.3f, 0}, {"call", 0, 0.3f}};
    for (const auto& channel : channels) {
        // Declared outside the rig that points to it; shootState() destroys that rig before
        // returning, so the waveform outlives it.
        MeetingPillWaveform waveform;
        // A fixed start makes the eight updates fall at 0 to 700 ms in each run, whatever the real
        // time is.
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(0, utcZone());
        for (int step = 0; step < 8; ++step) {
            // Swings between 0.6 and 1, so a channel at 0.3 gets levels from 0.18 to 0.3 while a
            // channel at 0 stays silent.
            const float swing = 0.6f + 0.4f * float(std::abs(std::sin(step * 1.3)));
            waveform.update(channel.mic * swing, channel.system * swing, start.addMSecs(step * 100));
        }
        shootState(20, QStringLiteral("meeting-%1").arg(QLatin1String(channel.name)), [&waveform](PillRig& rig) {
            rig.meeting.waveform = &waveform;
            rig.meeting.meetingState = MeetingPillSource::State::recording;
            emit rig.meeting.stateChanged();
        });
    }
    shootState(20, QStringLiteral("silent-microphone"), [](PillRig& rig) {
        rig.state.setIsMinimized(true);
        rig.state.setRecordingState(RecordingState::recording);
        rig.state.setPendingSilentMicWarning(SilentMicWarning{});
    });

    // Each hint kind, below the pill at the top and above it at the bottom.
    for (qint64 point : {qint64(10), qint64(20)}) {
        const std::pair<const char*, PillViewModel::Button> hovered[] = {{"mode", PillViewModel::Button::mode},
                                                                         {"start", PillViewModel::Button::record},
                                                                         {"expand", PillViewModel::Button::expand}};
        for (const auto& [name, button] : hovered) {
            // The pill is hovered first and given half a second, so what that starts is under way
            // before the button is hovered. The second half second does the same for the button,
            // and settling then runs what remains.
            shootState(point, QStringLiteral("hint-%1").arg(QLatin1String(name)), [button](PillRig& rig) {
                rig.model().setHovering(true);
                rig.time.advance(0.5);
                rig.model().setButtonHovered(button, true);
                rig.time.advance(0.5);
            });
        }
        // The same button as in "hint-start", but with a recording running, which has to be set
        // before the hover.
        shootState(point, QStringLiteral("hint-stop"), [](PillRig& rig) {
            rig.state.setRecordingState(RecordingState::recording);
            rig.model().setHovering(true);
            rig.time.advance(0.5);
            rig.model().setButtonHovered(PillViewModel::Button::record, true);
            rig.time.advance(0.5);
        });
        // This hint clears itself after 3 s: shot before that.
        shootState(
            point, QStringLiteral("hint-mode-selected"),
            [](PillRig& rig) { rig.bus.post(QString(notifications::modeActiveUpdate)); }, 1);
        // The cancel prompt is raised during a recording, so the recording state comes first.
        shootState(point, QStringLiteral("hint-discard"), [](PillRig& rig) {
            rig.state.setRecordingState(RecordingState::recording);
            rig.state.setCancelPromptShown(true);
        });
    }

    // A separate bus, declared before the two windows that use it so that it outlives them.
    NotificationCenter bus;
    // Copies the point out of the temporary list, on a screen of the same size as the rig's.
    const SnapPoint top = SnapPoints::forScreen(QRectF(0, 0, 1440, 875)).first();
    SnapIndicatorWindow normal(top, bus);
    shoot(QStringLiteral("snap-indicator"), QStringLiteral("normal"), normal);
    SnapIndicatorWindow nearest(top, bus);
    // Posted once the second window exists, so that it can hear it. The first window is on the
    // same bus, which is why its picture is taken before this.
    bus.post(QStringLiteral("DynamicRecorderNearestSnapUpdated"), QVariant::fromValue(top));
    shoot(QStringLiteral("snap-indicator"), QStringLiteral("nearest"), nearest);

    shootAuxPanel(shoot);

    // The menu is the desktop's own, drawn by its style.
    PillRig rig(10);
    // Owned here and declared after the rig, so the menu is deleted before the view that built it.
    std::unique_ptr<QMenu> menu(rig.view().buildContextMenu(nullptr));
    menu->adjustSize();
    shoot(QStringLiteral("recorder-pill-menu"), QStringLiteral("rest"), *menu);
    (void)scheme;
}

} // namespace velm::gallery

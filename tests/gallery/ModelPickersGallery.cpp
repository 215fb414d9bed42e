// The processing switch in the gallery, driven through a real selector whose
// downloads end when the gallery says so.
#include "ModelPickersGallery.h"
#include "ModelPickerViewsGallery.h"

#include "catalog/OrganizationPolicySource.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "shell/StatusMenuSources.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/modelpickers/MicrophoneButton.h"
#include "ui/modelpickers/ProcessingSwitch.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modelpickers/TierModelDownloads.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/panel/Panel.h"
#include "ui/pickers/PickerPressDragTrigger.h"
#include "ui/recording/InputDeviceMenuModel.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <stdexcept>

namespace velm::gallery {

namespace {

/// Downloads that hold at the progress the gallery sets until it ends them.
class HeldDownloads final : public TierModelDownloads {
    Q_OBJECT
public:
    // Ignores its arguments and suspends until ended is emitted. An empty string then completes
    // the task normally; other text is thrown as a runtime_error, so whoever awaits the task sees
    // a failed download.
    QCoro::Task<> ensureDownloaded(QList<Model>, double) override
    {
        auto ending = qCoro(this, &HeldDownloads::ended);
        const QString error = co_await std::move(ending);
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
    }
    QHash<QString, double> downloadState() const override { return state; }
    // Resumes the waiting download, then runs the event loop three times so that follow-up work it
    // queues can finish before the caller takes its next shot. Pass an empty string for success.
    void end(const QString& error)
    {
        emit ended(error);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Progress by model ID, from 0 to 1. Nothing is signalled when it changes, so Row::shoot
    // refreshes the switch before shooting.
    QHash<QString, double> state;

signals:
    void ended(const QString& error);
};

class Policy final : public OrganizationPolicySource {
public:
    std::optional<bool> storedCloudModelsEnabled() const override { return cloudEnabled; }
    std::optional<bool> cloudEnabled;
};

/// The switch at a settings row's width.
struct Row {
    // Member order matters: the switch is a child of frame and is handed selector, downloads and
    // policy, so frame is declared after those three and destroyed before them.
    HeldDownloads downloads;
    ProcessingTierSelector selector;
    Policy policy;
    QWidget frame;
    ProcessingSwitch* row = nullptr;

    explicit Row(ProcessingSwitch::Options options)
    {
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(16, 12, 16, 12);
        row = new ProcessingSwitch({selector, downloads, &policy}, std::move(options), &frame);
        layout->addWidget(row);
        frame.setFixedWidth(420);
    }
    // The members are changed directly between shots, so the switch has to be refreshed first.
    // adjustSize then fits the height to the new content, while the width stays fixed at 420.
    void shoot(const ModelPickersShootFunction& shoot, const QString& state)
    {
        row->refresh();
        frame.adjustSize();
        shoot(QStringLiteral("processing-switch"), state, frame);
    }
    // Hands the selector a two-model offline download that runs through the held downloads, so it
    // stays open until downloads.end() is called. The IDs must match the keys put in
    // downloads.state, or the progress would not belong to these models.
    QCoro::Task<> startOfflineDownload()
    {
        ProcessingTierSelector::Download download;
        download.tier = ProcessingTier::offline;
        Model voice;
        voice.id = QStringLiteral("local-voice");
        Model language;
        language.id = QStringLiteral("local-language");
        download.models = {voice, language};
        return selector.download(std::move(download), downloads);
    }
};

/// Two microphones, the headset chosen.
class MicrophoneDevices final : public StatusMenuAudioDevices {
public:
    std::vector<VLAudioDevice> devices{
        {1, QStringLiteral("Built-in Audio Analog Stereo"), QStringLiteral("pci-0000_00_1f.3")},
        {2, QStringLiteral("USB Headset <Pro> & Co"), QStringLiteral("usb-headset")},
    };
    // Must stay the ID of devices[1], as selectedDeviceDisplayName returns that entry's name
    // without looking here.
    QString selected = QStringLiteral("usb-headset");

    QString selectedDeviceDisplayName() const override { return devices[1].name; }
    std::vector<VLAudioDevice> audioInputDevices() const override { return devices; }
    QString selectedDeviceID() const override { return selected; }
    std::optional<VLAudioDevice> defaultAudioInputDevice() const override { return devices.front(); }
    QString systemDefaultChoiceLabel() const override { return QStringLiteral("Built-in Audio (Default)"); }
    QString audioDeviceSymbolName(const VLAudioDevice& device) const override
    {
        return device.id == 1 ? QStringLiteral("laptopcomputer") : QStringLiteral("headphones");
    }
    void selectDevice(const std::optional<VLAudioDevice>&) override {}
};

/// A scheduler that never runs: the name stays as shot.
class StillScheduler final : public DelayScheduler {
public:
    std::shared_ptr<Handle> schedule(double, std::function<void()>) override { return nullptr; }
};

// Takes the rest, hovered and open shots of one button in that order, undoing the hover before the
// menu opens. The devices, menu model and scheduler are declared before the bar because the
// button, a child of the bar, is built on them and must go first.
void shootMicrophoneButton(const ModelPickersShootFunction& shoot)
{
    MicrophoneDevices devices;
    InputDeviceMenuModel menu(devices);
    StillScheduler time;
    QWidget bar;
    auto* layout = new QHBoxLayout(&bar);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addStretch(1);
    auto* button = new MicrophoneButton({menu, time}, &bar);
    layout->addWidget(button);
    bar.setFixedSize(320, 48);
    bar.show();
    shoot(QStringLiteral("microphone-button"), QStringLiteral("rest"), bar);
    const QPointF centre(14, 14);
    // The event carries the point in the circle's own coordinates and again as a screen position.
    // It is sent directly, so no real pointer has to move.
    QEnterEvent enter(centre, centre, button->circle().mapToGlobal(centre));
    QCoreApplication::sendEvent(&button->circle(), &enter);
    shoot(QStringLiteral("microphone-button"), QStringLiteral("hovered"), bar);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button->circle(), &leave);
    button->trigger().open();
    shoot(QStringLiteral("microphone-button"), QStringLiteral("open"), bar);
    // The menu gets a separate shot of its own; without a panel that shot is skipped.
    if (Panel* panel = button->panel())
        shoot(QStringLiteral("microphone-button"), QStringLiteral("open-menu"), *panel);
    button->trigger().close();
    bar.hide();
}

const QString kInfo =
    QStringLiteral("Cloud is the fastest and most accurate. Offline runs privately on your computer.");

} // namespace

void shootModelPickers(const ModelPickersShootFunction& shoot, ColorScheme)
{
    // The segmented control's thumb jumps to the shown tier instead of sliding.
    ScriptedMotionPreference noAnimations(false);
    // The shared object is given a pointer to this local, so it has to be reset before the
    // function returns.
    ReducedMotion::shared().setSource(&noAnimations);
    {
        Row idle({ProcessingTier::cloud, kInfo, std::nullopt, QFont::Medium});
        idle.shoot(shoot, QStringLiteral("idle"));
    }
    {
        Row downloading({ProcessingTier::cloud, kInfo, std::nullopt, QFont::Medium});
        // The mean of 0.5 and 1.0 is 0.75, the 75 in the state name below.
        downloading.downloads.state = {{"local-voice", 0.5}, {"local-language", 1.0}};
        auto running = downloading.startOfflineDownload();
        downloading.shoot(shoot, QStringLiteral("downloading-75"));
        // A non-empty text makes the awaited download throw, which takes the same row from
        // downloading to failed.
        downloading.downloads.end(QStringLiteral("No space left on the disk"));
        downloading.shoot(shoot, QStringLiteral("failed"));
    }
    {
        Row organization({ProcessingTier::offline, kInfo, std::nullopt, QFont::Medium});
        organization.policy.cloudEnabled = false;
        organization.shoot(shoot, QStringLiteral("organization-disabled"));
    }
    {
        // No tier is chosen here, so the row is given a note to show instead.
        Row custom({std::nullopt, kInfo, QStringLiteral("Custom models, set below"), QFont::Normal});
        custom.shoot(shoot, QStringLiteral("custom-note"));
    }
    shootMicrophoneButton(shoot);
    shootModelAndPresetPickers(shoot);
    ReducedMotion::shared().setSource(nullptr);
}

} // namespace velm::gallery

#include "ModelPickersGallery.moc"

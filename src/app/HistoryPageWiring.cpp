/*
 * Builds the factories for the History page, for single history rows and for the recording
 * details, all over one shared playback state. The closures own that state together: it makes the
 * player and the report uploader when first needed and goes with the last closure. The services
 * are copied into the closures, but the copy holds references and plain pointers, so the real
 * services must outlive the factories.
 */
#include "app/HistoryPageWiring.h"

#include "dictation/ApplicationState.h"
#include "history/RecordingPlaybackManager.h"
#include "history/ReportUploadManager.h"
#include "history/WaveformDataProvider.h"
#include "meeting/RecoveringMeetings.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "ui/history/HistoryListView.h"
#include "ui/history/HistoryListViewItem.h"
#include "ui/history/RecordingDetailsSheet.h"
#include "ui/history/RecordingFolderRevealer.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/SideSheet.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace velm {

namespace {

// Hands out references and pointers to its own members, which stay valid only while some copy of
// the factories keeps this object alive.
struct SharedPlayback {
    std::unique_ptr<PulseAudioPlayback> audio;
    std::unique_ptr<RecordingPlaybackManager> manager;
    WaveformDataProvider waveforms;
    RecordingFolderRevealer revealer;
    std::unique_ptr<ReportUploadManager> reports;
    // Null until the meetings are handed over, and null again once they are destroyed.
    QPointer<const RecoveringMeetings> recovering;

    ~SharedPlayback()
    {
        manager.reset(); // stops the stream before the sound server link goes
    }
    RecordingPlaybackManager& get()
    {
        // The manager works through a reference to the audio object, so the audio is made first.
        if (!manager) {
            audio = std::make_unique<PulseAudioPlayback>();
            manager = std::make_unique<RecordingPlaybackManager>(*audio);
        }
        return *manager;
    }
    /// The details of a row: the recovery state of a cut-off meeting, and the
    /// header, playback bar and sheet when the services allow.
    void addDetails(const HistoryPageServices& services, HistoryListViewItem::Dependencies& row)
    {
        row.recovering = recovering;
        if (!services.modes)
            return;
        row.waveforms = &waveforms;
        row.modes = services.modes;
        row.notifications = &services.bus;
    }
    // Needs both the modes and the network and gives nothing when either is absent. The first call
    // that has both makes the uploader; later calls reuse it.
    std::optional<RecordingDetailsSheet::Dependencies> sheet(const HistoryPageServices& services)
    {
        if (!services.modes || !services.network)
            return std::nullopt;
        if (!reports)
            reports = std::make_unique<ReportUploadManager>(*services.network, services.productAPIBase);
        return RecordingDetailsSheet::Dependencies{
            *services.modes, services.history, services.clipboard, revealer,
            *reports,         services.templates, nullptr,          services.models};
    }
};

} // namespace

// Sharing reaches only as far as one returned set and its copies: a second call makes a separate
// player.
HistoryViewFactories historyViewFactories(HistoryPageServices services)
{
    auto playback = std::make_shared<SharedPlayback>();
    HistoryViewFactories factories;
    factories.page = [services, playback](QWidget* parent) -> SettingsPage* {
        RecordingPlaybackManager& player = playback->get();
        // The tab callback runs long after this call has returned, so it captures the address of
        // the state and no local reference.
        ApplicationState* state = &services.state;
        HistoryPageController::Dependencies page{
            services.history,           player,
            services.clipboard,         services.bus,
            DelayScheduler::qtTimers(), [state](const QString& tab) { state->setPendingSettingsTab(tab); }};
        HistoryListViewItem::Dependencies rows{services.history, player, services.clipboard,
                                               DelayScheduler::qtTimers()};
        playback->addDetails(services, rows);
        return new HistoryListView({page, rows, playback->sheet(services)}, parent);
    };
    factories.row = [services, playback](const Recording& recording, HistoryRow::Actions actions,
                                         QWidget* parent) -> HistoryRow* {
        HistoryListViewItem::Dependencies row{services.history, playback->get(), services.clipboard,
                                              DelayScheduler::qtTimers()};
        playback->addDetails(services, row);
        HistoryRow* made = HistoryListViewItem::factory(row)(recording, std::move(actions), parent);
        // Rows outside the History page (the home page's recent list) open
        // the details sheet over their window.
        auto* item = dynamic_cast<HistoryListViewItem*>(made);
        // The connection needs a row of the class that emits the request as well as the services
        // for a sheet. Failing either, the row is returned as it is.
        if (const auto sheet = playback->sheet(services); item && sheet) {
            // The row is also the context object, so the connection ends with it. The dependencies
            // are copied, as the optional they come from is gone by the time of the request.
            QObject::connect(item, &HistoryListViewItem::showInfoRequested, item,
                             [item, deps = *sheet](const Recording& shown) {
                                 auto* side = new SideSheet(item->window(), [deps, shown]() -> QWidget* {
                                     return new RecordingDetailsSheet(deps, shown);
                                 });
                                 // A dismissed sheet lives for one more second and is then
                                 // deleted. The timer is tied to the sheet, so nothing fires if
                                 // the sheet is destroyed sooner.
                                 QObject::connect(side, &SideSheet::presentedChanged, side, [side](bool presented) {
                                     if (!presented)
                                         QTimer::singleShot(1000, side, &QObject::deleteLater);
                                 });
                                 side->show();
                                 side->setPresented(true);
                             });
        }
        return made;
    };
    factories.useRecoveringMeetings = [playback](const RecoveringMeetings& recovering) {
        playback->recovering = &recovering;
    };
    // Asking for the details may make the uploader, but it does not make the player.
    factories.recordingDetails = [services, playback] { return playback->sheet(services); };
    return factories;
}

} // namespace velm

#include "app/HistoryPageWiring.h"

#include "dictation/ApplicationState.h"
#include "history/RecordingPlaybackManager.h"
#include "platform/linux/PulseAudioPlayback.h"
#include "ui/history/HistoryListView.h"
#include "ui/history/HistoryListViewItem.h"
#include "ui/kit/DelayScheduler.h"

#include <memory>

namespace velm {

namespace {

struct SharedPlayback {
    std::unique_ptr<PulseAudioPlayback> audio;
    std::unique_ptr<RecordingPlaybackManager> manager;

    ~SharedPlayback()
    {
        manager.reset(); // stops the stream before the sound server link goes
    }
    RecordingPlaybackManager& get()
    {
        if (!manager) {
            audio = std::make_unique<PulseAudioPlayback>();
            manager = std::make_unique<RecordingPlaybackManager>(*audio);
        }
        return *manager;
    }
};

} // namespace

HistoryViewFactories historyViewFactories(HistoryPageServices services)
{
    auto playback = std::make_shared<SharedPlayback>();
    HistoryViewFactories factories;
    factories.page = [services, playback](QWidget* parent) -> SettingsPage* {
        RecordingPlaybackManager& player = playback->get();
        ApplicationState* state = &services.state;
        HistoryPageController::Dependencies page{
            services.history,           player,
            services.clipboard,         services.bus,
            DelayScheduler::qtTimers(), [state](const QString& tab) { state->setPendingSettingsTab(tab); }};
        return new HistoryListView({page, {services.history, player, services.clipboard, DelayScheduler::qtTimers()}},
                                   parent);
    };
    factories.row = [services, playback](const Recording& recording, HistoryRow::Actions actions,
                                         QWidget* parent) -> HistoryRow* {
        const HistoryListViewItem::Dependencies row{services.history, playback->get(), services.clipboard,
                                                    DelayScheduler::qtTimers()};
        return HistoryListViewItem::factory(row)(recording, std::move(actions), parent);
    };
    return factories;
}

} // namespace velm

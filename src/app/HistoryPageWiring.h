#pragma once

#include "ui/history/RecordingDetailsSheet.h"
#include "ui/settings/HistoryRow.h"
#include "ui/settings/SettingsPageBuilder.h"
#include "util/http/NetworkAccess.h"

#include <QUrl>

#include <functional>
#include <optional>

namespace velm {

class ApplicationState;
class HistoryManager;
class MeetingTemplateManager;
class ModelManager;
class ModeManager;
class NotificationCenter;
class PasteClipboard;
class RecoveringMeetings;

/// What the History page acts through in the running application.
struct HistoryPageServices {
    ApplicationState& state;
    NotificationCenter& bus;
    HistoryManager& history;
    PasteClipboard& clipboard;
    /// With these, open rows show the details header and the playback bar,
    /// and "Show info" opens the details sheet.
    ModeManager* modes = nullptr;
    std::optional<NetworkAccess> network;
    QUrl productAPIBase;
    MeetingTemplateManager* templates = nullptr;
    /// The details sheet's model logos.
    ModelManager* models = nullptr;
};

/// The settings window's History page and the history row that the home
/// page lists its recent recordings with.
struct HistoryViewFactories {
    SettingsPageBuilder::Factory page;
    HistoryRow::Factory row;
    /// Hands the rows the meeting recovery's state once the meeting services
    /// exist (they are made after the views); rows made from then on show it.
    std::function<void(const RecoveringMeetings&)> useRecoveringMeetings;
    /// The services of the recording-information page (the meeting windows
    /// show it too); none without the modes and the network.
    std::function<std::optional<RecordingDetailsSheet::Dependencies>()> recordingDetails;
};

/// The history views' factories. Their one player (so playback survives
/// leaving the page, and a row on the home page plays through it too) is
/// made when the first of them needs it.
HistoryViewFactories historyViewFactories(HistoryPageServices services);

} // namespace velm

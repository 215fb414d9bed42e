#pragma once

#include "ui/settings/SettingsPageBuilder.h"

namespace velm {

class ApplicationState;
class HistoryManager;
class NotificationCenter;
class PasteClipboard;

/// What the History page acts through in the running application.
struct HistoryPageServices {
    ApplicationState& state;
    NotificationCenter& bus;
    HistoryManager& history;
    PasteClipboard& clipboard;
};

/// The factory of the settings window's History page. The page's player
/// (one for every visit, so playback survives leaving the page) is made at
/// the first visit.
SettingsPageBuilder::Factory historyPageFactory(HistoryPageServices services);

} // namespace velm

#pragma once

#include "ui/stats/DesktopPostAdapters.h"
#include "ui/stats/StatsShareState.h"
#include "ui/windows/NormalWindow.h"

#include <functional>
#include <memory>

class QWidget;

namespace velm {

class DatabaseManager;
class FrontmostApplicationSource;
class NotificationCenter;
class Pasteboard;
class SocialPostSharer;
class StatsQueries;
class UserDefaults;

/// The usage statistics on the settings window: the panel on the home page
/// and the share and typing-test overlays over the window's root view. Owns
/// the two shared states the panel sets and the overlays watch. Main thread.
class UsageStatisticsWiring {
public:
    struct Dependencies {
        UserDefaults& defaults;
        NotificationCenter& bus;
        DatabaseManager& database;
        Pasteboard& pasteboard;
        /// Names the application whose document a composer check reads over
        /// the accessibility bus; null where there is none: no composer is
        /// ever seen.
        FrontmostApplicationSource* frontmost = nullptr;
        /// Sends the paste chord through the key output.
        std::function<bool()> sendPaste;
    };

    explicit UsageStatisticsWiring(Dependencies dependencies);
    ~UsageStatisticsWiring();
    UsageStatisticsWiring(const UsageStatisticsWiring&) = delete;
    UsageStatisticsWiring& operator=(const UsageStatisticsWiring&) = delete;

    /// The home page's statistics slot: a new panel with its own figures.
    std::function<QWidget*(QWidget* parent)> panelFactory();
    /// The settings window's factory with the overlays raised over its root view.
    WindowViewFactory withOverlays(WindowViewFactory settingsFactory);

    StatsShareState& shareState() { return m_shareState; }
    TypingSpeedTestState& typingTestState() { return m_typingTestState; }

private:
    Dependencies m_deps;
    StatsShareState m_shareState;
    TypingSpeedTestState m_typingTestState;
    std::unique_ptr<StatsQueries> m_queries;
    QtWatchTimer m_timer;
    DesktopUrlOpener m_opener;
    PasteboardImage m_image;
    FunctionPasteChord m_keys;
    std::unique_ptr<BrowserDocumentFinder> m_finder;
    std::unique_ptr<SocialPostSharer> m_sharer;
};

} // namespace velm

// The tray menu as a desktop panel reads it: Qt's tray icon publishes a
// StatusNotifierItem with a com.canonical.dbusmenu menu when a
// StatusNotifierWatcher is on the session bus. Runs under Xvfb with the xcb
// platform (whose theme has the D-Bus tray), with a private message bus.
#include "StatusNotifierWatcher.h"
#include "shell/QtStatusTrayView.h"
#include "shell/StatusItemManager.h"
#include "shell/StatusMenuModel.h"
#include "shell/StatusMenuSources.h"
#include "support/DBusMockBus.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QDBusArgument>
#include <QGuiApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace velm;

namespace {

class OneMode final : public StatusMenuModes {
public:
    QList<Mode> modes() const override { return {activeMode()}; }
    Mode activeMode() const override
    {
        Mode mode;
        mode.key = QStringLiteral("voice");
        mode.name = QStringLiteral("Voice");
        mode.type = ModeType::voice;
        return mode;
    }
};

class NoDevices final : public StatusMenuAudioDevices {
public:
    QString selectedDeviceDisplayName() const override { return name; }
    QString name = QStringLiteral("Built-in microphone");
    std::vector<VLAudioDevice> audioInputDevices() const override { return {}; }
    QString selectedDeviceID() const override { return {}; }
    std::optional<VLAudioDevice> defaultAudioInputDevice() const override { return std::nullopt; }
    QString systemDefaultChoiceLabel() const override { return QStringLiteral("System default"); }
    QString audioDeviceSymbolName(const VLAudioDevice&) const override { return QStringLiteral("mic"); }
    void selectDevice(const std::optional<VLAudioDevice>&) override {}
};

/// The watcher answers on a thread of its own: the tray icon asks it,
/// blocking, whether a host is there, and the menu reads block too, while
/// this thread's event loop serves the menu the tray exports.
class WatcherThread {
public:
    explicit WatcherThread(const QString& address)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this, address] {
                m_watcher = std::make_unique<test::StatusNotifierWatcher>(address);
                m_menu = std::make_unique<test::TrayMenuClient>(*m_watcher);
            },
            Qt::BlockingQueuedConnection);
    }
    ~WatcherThread()
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_menu.reset();
                m_watcher.reset();
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool isRunning()
    {
        bool running = false;
        QMetaObject::invokeMethod(
            &m_context, [&] { running = m_watcher->isRunning(); }, Qt::BlockingQueuedConnection);
        return running;
    }

    /// Runs `work` on the watcher's thread while this one keeps its event loop turning.
    bool run(const std::function<void(test::TrayMenuClient&)>& work)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::invokeMethod(&m_context, [this, work, done] {
            work(*m_menu);
            done->store(true);
        });
        return test::waitUntil([&] { return done->load(); }, 30000);
    }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<test::StatusNotifierWatcher> m_watcher;
    std::unique_ptr<test::TrayMenuClient> m_menu;
};

/// A dbusmenu shortcut (aas: key chords of key names) as "Control+Q".
QStringList shortcutOf(const test::TrayMenuClient::Entry& entry)
{
    QStringList chords;
    const QVariant value = entry.properties.value(QStringLiteral("shortcut"));
    if (!value.canConvert<QDBusArgument>())
        return chords;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QStringList keys;
        argument >> keys;
        chords << keys.join(QLatin1Char('+'));
    }
    argument.endArray();
    return chords;
}

const test::TrayMenuClient::Entry* find(const QList<test::TrayMenuClient::Entry>& entries, const QString& label)
{
    for (const test::TrayMenuClient::Entry& entry : entries)
        if (entry.label == label)
            return &entry;
    return nullptr;
}

} // namespace

TEST(X11TrayMenu, ThePanelReadsTheMenuWithItsLabelsAndStatesAndNoShortcuts)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the xcb platform (run by velm_shell_tests_x11)";
    test::DBusMockBus bus;
    if (!bus.isRunning())
        SKIP_OR_FAIL_UNDER_CI("no dbus-daemon");
    // Before anything in this process opens the session bus: the tray's
    // connection is the process's session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    WatcherThread watcher(bus.address());
    ASSERT_TRUE(watcher.isRunning()) << "the watcher's name was not taken";

    OneMode modes;
    NoDevices devices;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter notifications;
    QtStatusTrayView view;
    StatusMenuModel model{modes, devices, QStringLiteral("1.2.3"), std::nullopt};
    StatusItemManager manager{{model, modes, devices, defaults, notifications, view}};
    manager.rebuildMenu();
    EXPECT_TRUE(view.isHostAvailable());

    QList<test::TrayMenuClient::Entry> entries;
    QString error;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            bool ready = false;
            watcher.run([&](test::TrayMenuClient& menu) {
                ready = menu.isReady();
                if (ready)
                    entries = menu.entries();
                error = menu.lastError();
            });
            return ready && !entries.isEmpty();
        },
        20000))
        << "the tray item did not register its menu: " << error.toStdString();

    QStringList labels;
    for (const auto& entry : entries)
        labels << entry.label;
    SCOPED_TRACE(labels.join(QStringLiteral(" | ")).toStdString());
    for (const char* label :
         {"Toggle Recording", "Transcribe File...", "History...", "Settings...", "Version 1.2.3", "Quit"})
        EXPECT_TRUE(find(entries, QString::fromUtf8(label))) << "no entry " << label;
    // Meetings start and end in the meeting window, never in the tray.
    for (const char* label : {"Start Meeting", "Stop Meeting"})
        EXPECT_FALSE(find(entries, QString::fromLatin1(label))) << "the tray offers " << label;
    for (const char* label : {"Toggle Recording", "History...", "Settings...", "Quit"})
        if (const auto* entry = find(entries, QString::fromUtf8(label))) {
            EXPECT_TRUE(entry->enabled) << label;
        }
    if (const auto* version = find(entries, QStringLiteral("Version 1.2.3"))) {
        EXPECT_FALSE(version->enabled);
    }
    // The panel's menu cannot act on shortcuts, so it shows none.
    for (const char* label : {"Quit", "Settings..."})
        if (const auto* entry = find(entries, QString::fromUtf8(label))) {
            EXPECT_TRUE(shortcutOf(*entry).isEmpty()) << label;
        }
    // The microphone choices: a submenu named for them, of radio entries, the chosen one on.
    if (const auto* microphone = find(entries, QStringLiteral("Microphone: Built-in microphone"))) {
        EXPECT_EQ(microphone->properties.value(QStringLiteral("children-display")).toString(), "submenu");
    }
    if (const auto* fallback = find(entries, QStringLiteral("System default"))) {
        EXPECT_EQ(fallback->properties.value(QStringLiteral("toggle-type")).toString(), "radio");
        EXPECT_EQ(fallback->properties.value(QStringLiteral("toggle-state")).toInt(), 1);
    }

    // A change of state reaches the panel with the next layout it reads.
    devices.name = QStringLiteral("USB headset");
    manager.rebuildMenu();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            watcher.run([&](test::TrayMenuClient& menu) { entries = menu.entries(); });
            return find(entries, QStringLiteral("Microphone: USB headset")) != nullptr;
        },
        10000))
        << "the new microphone never reached the panel";
}

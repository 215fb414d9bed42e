// The Grok bot chooser over a stand-in settings window, off screen, on bots
// read from a fixture store.
#include "ui/settings/general/GrokBotChooser.h"

#include "agent/AgentCLIInstaller.h"
#include "agent/AgentMCPManager.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Runs the bot chooser against a store written to a temporary folder, where each file is named by
// the base32 form of its key. The Chooser fixture writes the roster and then creates the manager
// on it; build() adds the overlay to an active window. Tests normally call build() before
// reloadGrokBots(), because the overlay reacts to the manager's flag changing, not to its current
// value. Return pins the marked bot and Escape pins nothing, and both lower the flag, which hides
// the overlay.
QString base32(const QByteArray& bytes)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
    QString text;
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended and overwrite the bits still waiting in the buffer. Used bits are not
        // cleared, as the mask with 31 ignores them.
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            text += QLatin1Char(alphabet[(buffer >> bits) & 31]);
        }
    }
    // Left-over bits are padded with zeros on the right, and no = signs are added. The single byte
    // "a" is 01100001: 01100 is 12, giving m, and the remaining 001 becomes 00100, which is 4,
    // giving e, so the result is "me".
    if (bits > 0)
        text += QLatin1Char(alphabet[(buffer << (5 - bits)) & 31]);
    return text;
}

struct Chooser {
    test::TempDir store;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    AgentCLIInstaller installer;
    std::unique_ptr<AgentMCPManager> manager;
    // Declared after the manager so that it is destroyed before it, taking along the overlay, its
    // child, which refers to the manager.
    QWidget window;
    GrokBotChooserOverlay* overlay = nullptr;

    // The rows go into the file as they are, so they must be a valid JSON array.
    explicit Chooser(const QByteArray& rows)
    {
        // The value is pasted in as raw JSON, which is why a string such as "me" brings its own
        // quotes.
        const auto put = [&](const QString& key, const QByteArray& value) {
            store.write(base32(key.toUtf8()) + QStringLiteral(".blob"), "{\"value\":" + value + "}");
        };
        put(QStringLiteral("sand.client.slice.client-meta.account-slot"), "\"me\"");
        put(QStringLiteral("sand.client.slice.account.me.roster.last-roster"), "{\"rows\":" + rows + "}");
        AgentMCPManager::Options options;
        options.grokBotStore = store.path();
        // Nothing is ever written at this path, so the manager finds no command-line program
        // there.
        options.cliCandidates = {store.filePath(QStringLiteral("none"))};
        options.hasDesktopEntry = [](const QString&) { return false; };
        manager = std::make_unique<AgentMCPManager>(defaults, installer, options);
        window.resize(700, 500);
    }
    void build()
    {
        overlay = new GrokBotChooserOverlay(*manager, &window);
        window.show();
        window.activateWindow();
        // Key presses are sent to the focus widget, and there is none until a window of the
        // application is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

const QByteArray kTwoBots = R"([{"id":"a","name":"Notes"},{"id":"b","name":"Research"}])";

TEST(GrokBotChooser, AChosenBotIsPinnedWithReturn)
{
    Chooser chooser(kTwoBots);
    // The pin names a bot missing from the roster, to check which row is marked in that case.
    chooser.defaults.setValue(QLatin1String(AgentMCPManager::kGrokBotPinnedKey), QStringLiteral("gone"));
    chooser.build();
    chooser.manager->reloadGrokBots();
    ASSERT_TRUE(chooser.overlay->isVisible());
    GrokBotChooserCard* card = chooser.overlay->card();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->choice(), QStringLiteral("a")) << "a pin that is not listed marks the first bot";
    ASSERT_EQ(card->botButtons().size(), 2);
    EXPECT_EQ(card->botButtons().at(1)->accessibleName(), QStringLiteral("Research"));
    EXPECT_TRUE(card->botButtons().at(0)->isChecked());
    card->botButtons().at(1)->click();
    // Sent to whichever widget has the focus, so Return has to confirm the checked bot from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(chooser.manager->grokBotPinnedID(), QStringLiteral("b"));
    EXPECT_FALSE(chooser.manager->showsGrokBotChooser());
    EXPECT_FALSE(chooser.overlay->isVisible());

    // Opened again it starts from the pinned bot.
    chooser.manager->reloadGrokBots();
    ASSERT_TRUE(chooser.overlay->card());
    EXPECT_EQ(chooser.overlay->card()->choice(), QStringLiteral("b"));
}

TEST(GrokBotChooser, EscapeClosesItOnlyFromTheSettingsWindow)
{
    Chooser chooser(kTwoBots);
    chooser.build();
    chooser.manager->reloadGrokBots();
    ASSERT_TRUE(chooser.overlay->isVisible());

    // Another window of the application (the recording window) is active: its Escape is its own.
    QWidget recording;
    recording.resize(200, 100);
    recording.show();
    recording.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&recording));
    // This window has no child to take the focus, so the key goes to the window itself when there
    // is no focus widget.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &recording, Qt::Key_Escape);
    EXPECT_TRUE(chooser.manager->showsGrokBotChooser());

    chooser.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser.window));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(chooser.manager->showsGrokBotChooser());
    EXPECT_FALSE(chooser.overlay->isVisible());
    EXPECT_EQ(chooser.manager->grokBotPinnedID(), std::nullopt) << "closing pins nothing";
}

TEST(GrokBotChooser, AFlagAlreadyUpShowsNothingAndNoBotsMeansCreate)
{
    Chooser chooser(kTwoBots);
    // Raised before the overlay exists, so the overlay never sees the change.
    chooser.manager->setShowsGrokBotChooser(true);
    chooser.build();
    EXPECT_FALSE(chooser.overlay->isVisible()) << "only a change of the flag shows the chooser";

    // A roster emptied while the card is open leaves nothing to confirm.
    chooser.manager->setShowsGrokBotChooser(false);
    chooser.manager->reloadGrokBots();
    ASSERT_TRUE(chooser.overlay->card());
    // Deletes the store under an open card. The refresh finishes later, so the test waits for it
    // before looking at the rows.
    QDir(chooser.store.path()).removeRecursively();
    chooser.manager->refresh();
    ASSERT_TRUE(test::waitUntil([&] { return chooser.manager->hasRefreshed(); }, 30000));
    EXPECT_TRUE(chooser.overlay->card()->botButtons().isEmpty());
    EXPECT_FALSE(chooser.overlay->card()->confirmButton()->isEnabled());

    Chooser empty("[]");
    empty.build();
    empty.manager->reloadGrokBots();
    EXPECT_FALSE(empty.manager->showsGrokBotChooser()) << "no bots: a bot is created instead (Grok Bot is not here)";
    EXPECT_FALSE(empty.overlay->isVisible());
}

TEST(GrokBotChooser, TheCardTakesTheWindowsDarkScheme)
{
    Chooser chooser(kTwoBots);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    dark.setColor(QPalette::Text, Qt::white);
    // Set before build(), so the overlay is created inside a window that is already dark.
    chooser.window.setPalette(dark);
    chooser.build();
    chooser.manager->reloadGrokBots();
    ASSERT_TRUE(chooser.overlay->card());
    const QImage picture = chooser.overlay->card()->grab().toImage();
    // The card's middle, below its title, is dark, and its name rows are drawn light.
    EXPECT_LT(qGray(picture.pixel(picture.width() / 2, picture.height() - 30)), 128) << "the card is light";
    EXPECT_TRUE(chooser.overlay->card()->styleSheet().contains(QStringLiteral("color: white")));
}

} // namespace
} // namespace velm

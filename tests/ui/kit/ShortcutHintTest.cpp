/*
 * Runs a ShortcutHint against a real ShortcutManager whose hot keys, key monitor and keyboard
 * layout are scripted fakes. The tests change shortcuts in the manager only, then look at the
 * hint: which key labels it shows, where its caps sit and whether it is hidden. A last test
 * follows a single KeyView through the animation that each cap plays when it appears.
 */
#include "ui/kit/ShortcutHint.h"

#include "input/KeyboardLayoutManager.h"
#include "input/ModifierFlags.h"
#include "input/ShortcutManager.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "support/EventLoop.h"
#include "ui/kit/KeyView.h"
#include "util/UserDefaults.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velm;
using Name = VLKeyboardShortcutName;

namespace {

constexpr int kKeyK = 40;

// The order of the fields matters: keyboard is initialised from layout, and manager, built from
// the others, comes last so that it is destroyed first.
class ShortcutHintFixture : public ::testing::Test {
protected:
    ShortcutHintFixture()
    {
        // The only key with a text in the scripted layout; it is what lets the shortcut display as
        // K.
        layout.keyTexts = {{kKeyK, QStringLiteral("k")}};
        manager = std::make_unique<ShortcutManager>(ShortcutManager::Environment{
            defaults, keyboard, hotKeys, monitor, [] { return std::make_unique<UnavailableFnComboTap>(); },
            [] { return 100.0; }, false});
    }
    void setKeys(const Name& name, int modifiers)
    {
        manager->applyShortcut(VLKeyboardShortcut::make(name, kKeyK, modifiers));
    }

    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    ScriptedKeyboardLayout layout;
    KeyboardLayoutManager keyboard{layout};
    ScriptedGlobalHotKeys hotKeys;
    ScriptedGlobalKeyMonitor monitor;
    std::unique_ptr<ShortcutManager> manager;
};

} // namespace

TEST_F(ShortcutHintFixture, ShortcutWithoutKeysTakesNoSpace)
{
    // Another shortcut has keys, so the hint has to look up its own name and not merely whether
    // any shortcut exists.
    setKeys(Name::changeMode, CarbonModifiers::control);
    const auto column = [](QWidget* middle) {
        auto page = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(page.get());
        layout->addWidget(new QLabel(QStringLiteral("above")));
        if (middle)
            layout->addWidget(middle);
        layout->addWidget(new QLabel(QStringLiteral("below")));
        return page;
    };
    // Adding the hint to the column hands it to the page, which deletes it at the end of the test
    // while the fixture's manager still lives.
    auto* hint = new ShortcutHint(Name::pushToTalk, QStringLiteral("Hold to speak"), *manager);
    const auto withHint = column(hint);
    const auto without = column(nullptr);
    withHint->show();
    // Showing a page also shows its children, except those hidden explicitly, so this proves that
    // the hint hid itself.
    EXPECT_TRUE(hint->isHidden());
    EXPECT_TRUE(hint->keyLabels().isEmpty());
    // Equal sizes mean that the hidden hint adds neither its own height nor an extra gap between
    // the labels.
    EXPECT_EQ(withHint->sizeHint(), without->sizeHint());
}

TEST_F(ShortcutHintFixture, ShowsTheManagersKeysAndFollowsNewOnes)
{
    ShortcutHint hint(Name::pushToTalk, QStringLiteral("Hold to speak"), *manager);
    hint.show();
    // Without keys even a direct show() leaves the hint hidden.
    ASSERT_TRUE(hint.isHidden());

    // Recorded keys appear without recreating the hint.
    setKeys(Name::pushToTalk, CarbonModifiers::control);
    const QStringList first = manager->displayString(Name::pushToTalk);
    ASSERT_EQ(first, (QStringList{"Ctrl", "K"})); // the desktop's names, never the Mac's glyphs
    EXPECT_EQ(hint.keyLabels(), first);
    EXPECT_TRUE(hint.isVisible());
    // Lays the caps and the caption out at their final size, which the positions below rely on.
    hint.adjustSize();

    // Caps 18 high, 4 apart, the caption 6 after them, margins 12 and 8.
    const QList<KeyView*> keys = hint.keyViews();
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0]->height(), 18);
    EXPECT_EQ(keys[0]->x(), 12);
    // right() is the last pixel inside a widget, hence the extra 1: a cap ending at pixel 41 and a
    // next one starting at 46 are 4 apart.
    EXPECT_EQ(keys[1]->x() - keys[0]->geometry().right() - 1, 4);
    EXPECT_EQ(hint.caption()->x() - keys[1]->geometry().right() - 1, 6);
    EXPECT_EQ(hint.caption()->text(), QStringLiteral("Hold to speak"));
    EXPECT_EQ(hint.width() - hint.caption()->geometry().right() - 1, 12);
    EXPECT_GE(keys[0]->y(), 8);

    // Each cap springs in from nothing and comes to rest.
    ASSERT_TRUE(test::waitUntil([&] { return keys[0]->scale() == 1 && keys[0]->blur() == 0; }));

    // A changed shortcut keeps the caps whose label stays; the new one springs in.
    setKeys(Name::pushToTalk, CarbonModifiers::control | CarbonModifiers::shift);
    const QStringList second = manager->displayString(Name::pushToTalk);
    EXPECT_EQ(second, (QStringList{"Ctrl", "Shift", "K"}));
    EXPECT_EQ(hint.keyLabels(), second);
    ASSERT_EQ(hint.keyViews().size(), 3);
    int kept = 0;
    for (KeyView* key : hint.keyViews()) {
        // Compares pointers with the list taken before the change, so a cap counts as kept only if
        // it is the same widget, not just one with the same label. Ctrl and K stay and Shift is
        // new. No event loop has run since the change, so the new cap has not reached full size
        // yet.
        if (keys.contains(key)) {
            ++kept;
            EXPECT_EQ(key->scale(), 1);
        } else {
            EXPECT_LT(key->scale(), 1);
        }
    }
    EXPECT_EQ(kept, 2);

    // Keys removed: the hint disappears again.
    manager->removeShortcut(manager->shortcuts().front());
    EXPECT_TRUE(manager->displayString(Name::pushToTalk).isEmpty());
    EXPECT_TRUE(hint.isHidden());
    EXPECT_TRUE(hint.keyViews().isEmpty());
}

TEST(KeyView, StartsShrunkAndBlurredAndRestsAfterShowing)
{
    // The last two arguments are the starting scale and blur, here nothing and 10; both come to
    // rest once the cap is shown.
    KeyView key(QStringLiteral("K"), 18, 4, 0, 10);
    EXPECT_EQ(key.scale(), 0);
    EXPECT_EQ(key.blur(), 10);
    EXPECT_EQ(key.sizeHint().height(), 18);
    // A single letter still gets a cap at least as wide as it is high.
    EXPECT_GE(key.sizeHint().width(), 18);
    key.resize(key.sizeHint());
    key.show();
    ASSERT_TRUE(test::waitUntil([&] { return key.scale() == 1 && key.blur() == 0; }));
    // A wide label widens the cap.
    EXPECT_GT(KeyView(QStringLiteral("Scroll Wheel Click"), 18, 4).sizeHint().width(), 60);
}

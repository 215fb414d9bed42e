/*
 * Assembles a real settings controller around collaborators the test can inspect and drive. Stored
 * values and a pending tab are put in place before the controller is built, so they act as state
 * left from an earlier run.
 */
#pragma once

#include "shell/WhatsNewStore.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/settings/SettingsNavigation.h"
#include "ui/settings/SettingsWindowController.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <memory>

namespace velm::test {

/// A settings window's controller on in-memory defaults, a bus of its own
/// and a manual clock.
struct SettingsWindowFixture {
    explicit SettingsWindowFixture(SettingsPageBuilder pages = {}, QVariantMap stored = {}, QString pendingBefore = {})
    {
        navigation.setPendingTab(pendingBefore);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            defaults.setValue(it.key(), it.value());
        // Comes after the stored values are written, so the store can find them when it is built.
        whatsNew = std::make_unique<WhatsNewStore>(defaults);
        controller = std::make_unique<SettingsWindowController>(
            SettingsWindowController::Dependencies{navigation, bus, *whatsNew, std::move(pages), &clock});
    }

    // Members are destroyed in reverse order, so the controller goes before the objects it was
    // handed.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    SettingsNavigation navigation;
    ManualScheduler clock;
    std::unique_ptr<WhatsNewStore> whatsNew;
    std::unique_ptr<SettingsWindowController> controller;
};

} // namespace velm::test

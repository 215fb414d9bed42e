/*
 * Exercises the debug window's other panels on the shared window fixture: suggested modes, the
 * forced host, the scenario tab and finally the root view that holds the tabs. The panels keep
 * lasting choices in the stored defaults, while feedback and typed text live in strings or inputs
 * owned outside them. A typical test therefore acts on a panel and then reads both the store and
 * those strings. Several tests build a second panel or view to tell what survives a reopening from
 * what ends with the window.
 */
#include "DebugWindowFixture.h"

#include "ui/debug/AgentSimulationTab.h"
#include "ui/debug/DebugMuffleTab.h"
#include "ui/debug/DebugWindowManager.h"
#include "ui/debug/ForcedHostPanel.h"
#include "ui/debug/InspectorTab.h"
#include "ui/debug/SuggestedModesPanel.h"
#include "ui/dialogs/SuggestedMode.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velm {
namespace {

using TabsFixture = test::DebugWindowFixture;

// Only builds the mode; it joins the list when the caller passes it to addMode.
Mode modeWith(ModeManager& modes, const QString& name, const QString& voice, const QString& languageModel,
              const QString& language = QStringLiteral("en"))
{
    Mode mode = modes.makeMode(name);
    mode.voiceModelID = voice;
    mode.languageModelID = languageModel;
    mode.language = language;
    return mode;
}

TEST_F(TabsFixture, SuggestedModesPanelChecksTheSuggestionsModelsBeforeItsEligibility)
{
    QString feedback;
    // The panel writes its messages into the string passed here, so the string must outlive the
    // panel.
    SuggestedModesPanel panel({modes, suggestions, &models, folders.applicationSupportFolder()}, feedback);
    const SuggestedMode& local = SuggestedMode::fullyOffline();
    ASSERT_NE(panel.findChild<QPushButton*>(QStringLiteral("suggestion-fully-offline")), nullptr);
    EXPECT_EQ(panel.findChild<QPushButton*>(QStringLiteral("suggestion-fully-offline"))->text(),
              QStringLiteral("Show Local"));
    // Dismissed beforehand, so the check below shows that applying the suggestion lifts the
    // dismissal.
    suggestions.dismiss(local);

    // No mode at all is eligible: one is made and put first.
    panel.applySuggestedMode(local);
    EXPECT_EQ(feedback, QStringLiteral("Local enabled in Modes"));
    ASSERT_FALSE(modes.modes().isEmpty());
    EXPECT_TRUE(modes.modes().first().key.startsWith(QStringLiteral("debug-suggested-mode-fully-offline-")));
    EXPECT_FALSE(suggestions.isDismissed(local));
    // The flag is stored as false, not removed: a missing key would give an invalid QVariant and
    // fail here.
    EXPECT_EQ(defaults.value(local.dismissalKey), QVariant(false));

    // Now an eligible mode is there: nothing more is added.
    const qsizetype count = modes.modes().size();
    // Dismissed again, since the first apply lifted it. This time the list must stay as it is and
    // only the dismissal change.
    suggestions.dismiss(local);
    panel.applySuggestedMode(local);
    EXPECT_EQ(modes.modes().size(), count);
    EXPECT_FALSE(suggestions.isDismissed(local));

    // A mode with the suggestion's own models stops it, dismissal kept.
    modes.addMode(modeWith(modes, "Mine", local.voiceModelID, local.languageModelID, "de"));
    // The eligible mode from the first step is still in the list and would be enough by itself.
    // The refusal therefore shows that the check for the suggestion's own models comes first, and
    // the different language "de" does not get around it.
    suggestions.dismiss(local);
    panel.applySuggestedMode(local);
    EXPECT_EQ(feedback, QStringLiteral("Delete the existing Local mode first"));
    EXPECT_TRUE(suggestions.isDismissed(local));
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("modeUpdateFeedback"))->text(), feedback);
}

TEST_F(TabsFixture, SuggestedModesPanelReportsAnEligibilityNoModeCanMeet)
{
    QString feedback;
    SuggestedModesPanel panel({modes, suggestions, &models, folders.applicationSupportFolder()}, feedback);
    SuggestedMode impossible = SuggestedMode::fullyOffline();
    // With no voice model accepted, even a mode made for this suggestion cannot qualify.
    impossible.eligibility.voiceModelIDs = ModeUpdateAcceptance<QString>::of({}); // accepts nothing
    modes.addMode(modeWith(modes, "Other", "whisper-base", QString()));
    suggestions.dismiss(impossible);
    const qsizetype count = modes.modes().size();
    panel.applySuggestedMode(impossible);
    EXPECT_EQ(feedback, QStringLiteral("Could not satisfy Local eligibility"));
    // The failed attempt leaves no mode behind, and the dismissal is kept because nothing was
    // enabled.
    EXPECT_EQ(modes.modes().size(), count);
    EXPECT_TRUE(suggestions.isDismissed(impossible));
}

TEST(ForcedHostPanelRules, CustomHostsGetASchemeAndLoseTrailingSlashes)
{
    struct Case {
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {"  k4.example.com/// ", "https://k4.example.com"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"https://k4.example.com", "https://k4.example.com"},
        {"HTTPS://k4.example.com", "https://HTTPS://k4.example.com"},
        {" \n ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForcedHostPanel::normalizedCustomHost(QString::fromUtf8(c.typed)), QString::fromUtf8(c.expected))
            << c.typed;
}

// Adds a region configuration to the fixture: two regions, with euw1 as the default. It is stored
// in the constructor, before a test builds its panel, so the panel finds the regions when it
// loads.
struct ForcedHostFixture : TabsFixture {
    ForcedHostFixture()
    {
        const K4RegionConfig config{{{QStringLiteral("use1"), QStringLiteral("https://use1.k4.example.com")},
                                     {QStringLiteral("euw1"), QStringLiteral("https://euw1.k4.example.com")}},
                                    QStringLiteral("euw1")};
        defaults.setValue(K4Cloud::kRegionConfigKey, config.toJson());
    }
    // The panel writes into these three strings. They belong to the fixture, so they outlive a
    // panel made inside a test.
    QString selection, customHost, feedback;
};

TEST_F(ForcedHostFixture, ACustomHostIsStoredAndAKnownOneSelectsItsRow)
{
    ForcedHostPanel panel(k4, selection, customHost, feedback);
    panel.loadStoredHost();
    EXPECT_EQ(panel.activeHost(), QStringLiteral("https://euw1.k4.example.com")) << "the default region's host";
    EXPECT_EQ(panel.checkedChoice(), QStringLiteral("Automatic (region routing)"));

    panel.setCustomHostText(QStringLiteral("  k4.self.example.org///"));
    panel.applyCustomHost();
    EXPECT_EQ(defaults.stringValue(K4Cloud::kForcedHostKey), QStringLiteral("https://k4.self.example.org"));
    EXPECT_EQ(feedback, QStringLiteral("Forcing https://k4.self.example.org"));
    EXPECT_EQ(panel.checkedChoice(), QString::fromUtf8("custom \xE2\x80\x94 https://k4.self.example.org"));
    EXPECT_EQ(panel.activeHost(), QStringLiteral("https://k4.self.example.org"));

    // Once normalised, this is the host of region use1. That region's row is checked and the
    // custom row disappears.
    panel.setCustomHostText(QStringLiteral("use1.k4.example.com/"));
    panel.applyCustomHost();
    EXPECT_EQ(panel.checkedChoice(), QString::fromUtf8("use1 \xE2\x80\x94 https://use1.k4.example.com"));
    EXPECT_FALSE(panel.choiceTitles().join('|').contains(QStringLiteral("custom")));

    // A new window reads the stored host back.
    QString otherSelection, otherCustom, otherFeedback;
    ForcedHostPanel reopened(k4, otherSelection, otherCustom, otherFeedback);
    // The second panel starts with empty strings and fills them from the stored host, feedback
    // included.
    reopened.loadStoredHost();
    EXPECT_EQ(otherSelection, QStringLiteral("https://use1.k4.example.com"));
    EXPECT_EQ(otherFeedback, QStringLiteral("Forcing https://use1.k4.example.com"));

    // An empty selection stands for automatic routing. The key is removed, not stored empty, and
    // the active host falls back to the default region's.
    panel.select(QString());
    EXPECT_EQ(feedback, QStringLiteral("Override cleared"));
    EXPECT_FALSE(defaults.contains(K4Cloud::kForcedHostKey));
    EXPECT_EQ(panel.activeHost(), QStringLiteral("https://euw1.k4.example.com"));
}

TEST_F(ForcedHostFixture, PlainHttpToAnotherMachineIsRefusedAndNothingStored)
{
    ForcedHostPanel panel(k4, selection, customHost, feedback);
    panel.loadStoredHost();
    // The scheme is kept as typed, so this remains plain http to another machine. The refusal
    // leaves both the store and the selection as they were.
    panel.setCustomHostText(QStringLiteral("http://k4.example.net"));
    panel.applyCustomHost();
    EXPECT_FALSE(defaults.contains(K4Cloud::kForcedHostKey));
    EXPECT_TRUE(feedback.startsWith(QStringLiteral("Refused http://k4.example.net"))) << feedback.toStdString();
    EXPECT_EQ(selection, QString());
    EXPECT_EQ(panel.checkedChoice(), QStringLiteral("Automatic (region routing)"));

    // Plain http is accepted for the loopback address, so the refusal above depends on the host
    // and not on the scheme alone.
    panel.setCustomHostText(QStringLiteral("http://127.0.0.1:9000"));
    panel.applyCustomHost();
    EXPECT_EQ(defaults.stringValue(K4Cloud::kForcedHostKey), QStringLiteral("http://127.0.0.1:9000"));
}

TEST_F(TabsFixture, TheZuruveTabStoresTheChosenScenario)
{
    {
        // The inner block destroys this tab before the next one is built, so the second can know
        // the choice only from the stored defaults.
        DebugMuffleTab tab(defaults);
        EXPECT_EQ(tab.checkedScenario(), QStringLiteral("off"));
        tab.choose(TapMixerDebugScenario::soundSourceSetup);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("debugTapMixerScenario")), QStringLiteral("soundSourceSetup"));
        // A click on the row stores the scenario just as choose does.
        tab.findChild<QAbstractButton*>(QStringLiteral("scenario-untested"))->click();
        EXPECT_EQ(defaults.stringValue(QStringLiteral("debugTapMixerScenario")), QStringLiteral("untested"));
    }
    DebugMuffleTab reopened(defaults);
    EXPECT_EQ(reopened.checkedScenario(), QStringLiteral("untested"));
    // The value is changed behind the open tab, and the tab has to follow it without being
    // rebuilt.
    defaults.setValue(QStringLiteral("debugTapMixerScenario"), QStringLiteral("somethingOld"));
    EXPECT_EQ(reopened.checkedScenario(), QString()) << "an unknown value checks no row";
    EXPECT_EQ(tapmixer::allScenarios().size(), 7);
    EXPECT_EQ(tapmixer::title(TapMixerDebugScenario::unsupported), QStringLiteral("Unsupported (Background Music)"));
}

TEST_F(TabsFixture, TheRootViewOpensOnAgentUiAndLeavingTheInspectorStopsMonitoring)
{
    auto view = std::make_unique<DebugTextSelectionView>(services());
    EXPECT_EQ(view->selectedTab(), DebugPanelTab::agentUI);
    EXPECT_FALSE(view->manager().isEnabled());
    view->selectTab(DebugPanelTab::inspector);
    // Monitoring is off when the view opens, so it has to be started before leaving the tab can be
    // seen to stop it.
    view->inspector().startStopButton().click();
    EXPECT_TRUE(view->manager().isEnabled());
    view->findChild<QAbstractButton*>(QStringLiteral("tab-K4 Host"))->click();
    EXPECT_EQ(view->selectedTab(), DebugPanelTab::k4);
    EXPECT_FALSE(view->manager().isEnabled());
    view->selectTab(DebugPanelTab::inspector);
    // On return the button offers a start again, in step with the stopped monitoring.
    EXPECT_EQ(view->inspector().startStopButton().text(), QStringLiteral("Start"));

    // The tabs' state outlives a tab switch, not the window.
    view->agentTab().queueMessage();
    view->selectTab(DebugPanelTab::muffle);
    view->selectTab(DebugPanelTab::agentUI);
    EXPECT_TRUE(view->agentInputs().agentActionFeedback.startsWith(QStringLiteral("Queued session debug-msg-")));
    EXPECT_EQ(agents->simulatedSessionIds().size(), 1);
    view.reset();
    EXPECT_TRUE(agents->simulatedSessionIds().isEmpty()) << "closing the window ends the simulation";
    // A new view begins with fresh inputs: the feedback is back at its initial text, not the one
    // from the closed view.
    DebugTextSelectionView fresh(services());
    EXPECT_EQ(fresh.agentInputs().agentActionFeedback, QStringLiteral("Ready"));
    EXPECT_EQ(debugtab::title(DebugPanelTab::muffle), QStringLiteral("Zuruve"));
    EXPECT_EQ(debugtab::fromRaw(QStringLiteral("K4 Host")), DebugPanelTab::k4);
    // The lookup wants the exact raw text "K4 Host"; the enumerator's name does not match.
    EXPECT_FALSE(debugtab::fromRaw(QStringLiteral("k4")));
}

} // namespace
} // namespace velm

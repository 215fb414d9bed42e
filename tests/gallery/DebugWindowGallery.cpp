/*
 * Drives the debug window through its tabs and through chosen inspector, agent and forced-host
 * states, passing the view to the shoot callback for each. Every picture has its own DebugStage,
 * so no input or queue carries over. For the inspector the scripted reader is filled first, then
 * the tab is shown, and then a snapshot brings the reader's data into the view. Event loop turns
 * before a picture let the layouts catch up with new texts.
 */
#include "DebugWindowGallery.h"

#include "ui/debug/AgentSimulationTab.h"
#include "ui/debug/DebugWindowFixture.h"
#include "ui/debug/DebugWindowManager.h"
#include "ui/debug/ForcedHostPanel.h"
#include "ui/debug/InspectorTab.h"

#include <QApplication>
#include <QTest>

namespace velm::gallery {

namespace {

// The view is a member of the derived struct, so it is destroyed before the fixture in the base
// whose services it uses.
struct DebugStage : test::DebugWindowStage {
    std::unique_ptr<DebugTextSelectionView> view;

    DebugStage()
    {
        view = std::make_unique<DebugTextSelectionView>(services());
        view->resize(DebugTextSelectionView::kContentSize);
    }
    void show(DebugPanelTab tab)
    {
        view->selectTab(tab);
        view->show();
        QApplication::processEvents();
    }
    // Fills the scripted reader and nothing else: the view does not take the data over until
    // snapshot() is called. A length of 0 gives a short ordinary selection, a positive one a
    // selection of that many characters.
    void fullSnapshot(qsizetype selectionLength)
    {
        DebugFocusedElement element;
        element.role = QStringLiteral("AXTextArea");
        element.title = QStringLiteral("Message");
        element.value = QString(QStringLiteral("Dear team, the build is green again. ")).repeated(3);
        element.description = QStringLiteral("Compose a reply");
        element.isTextInput = true;
        element.frame = QRectF(412.6, 318.2, 640, 180);
        // Copied before a long selection replaces the value. With a length of 10001 the value and
        // the selection hold 10001 characters, while the text keeps the 111 of the repeated
        // sentence.
        element.text = element.value;
        element.selectionLocation = 5;
        if (selectionLength > 0) {
            element.value = QString(QStringLiteral("x")).repeated(selectionLength);
            reader.selection = element.value;
        } else {
            reader.selection = QStringLiteral("the build is green");
        }
        reader.element = element;
        reader.application =
            WorkspaceApplication::make(QStringLiteral("Firefox"), QStringLiteral("https://mail.example.org/inbox/42"));
        reader.record = DebugApplicationRecord{QStringLiteral("Browser"), QStringLiteral("Web browser"),
                                               QStringLiteral("plain text")};
        reader.pid = 4242;
    }
    // Monitoring is started before the snapshot is taken, and the layouts settle last. Reader data
    // must be in place before this call to appear in the picture.
    void snapshot()
    {
        view->manager().startMonitoring();
        test::takeSnapshot(view->manager());
        settle();
    }
    /// The layouts follow the new texts before the picture is taken.
    static void settle()
    {
        // Laying out one widget can post new layout requests for others, so a single turn may
        // leave some of them at their old size.
        for (int turn = 0; turn < 3; ++turn)
            QApplication::processEvents();
    }
};

} // namespace

void shootDebugWindow(const DebugShootFunction& shoot, ColorScheme)
{
    for (DebugPanelTab tab : debugtab::allTabs()) {
        DebugStage stage;
        stage.show(tab);
        // The state name comes from the tab's title in lower case with hyphens for spaces, so
        // renaming a tab also renames its picture.
        shoot(QStringLiteral("debug-window"), debugtab::title(tab).toLower().replace(u' ', u'-'), *stage.view);
    }
    {
        DebugStage stage;
        // Switched off before the snapshot, so the snapshot itself runs into the missing
        // accessibility.
        stage.reader.enabled = false;
        stage.show(DebugPanelTab::inspector);
        stage.snapshot();
        shoot(QStringLiteral("debug-inspector"), QStringLiteral("no-accessibility"), *stage.view);
    }
    {
        DebugStage stage;
        stage.fullSnapshot(0);
        stage.show(DebugPanelTab::inspector);
        stage.snapshot();
        shoot(QStringLiteral("debug-inspector"), QStringLiteral("full-snapshot"), *stage.view);
    }
    {
        DebugStage stage;
        stage.fullSnapshot(10001);
        stage.show(DebugPanelTab::inspector);
        stage.snapshot();
        shoot(QStringLiteral("debug-inspector"), QStringLiteral("oversized-selection"), *stage.view);
    }
    {
        DebugStage stage;
        QApplication::processEvents();
        stage.reader.copyElsewhere(QStringLiteral("A copied paragraph from the release notes."));
        // Polled by hand so that the copied text is noticed at once, without waiting for a timer.
        // This happens before the tab is shown and the snapshot taken.
        stage.reader.clipboard.poll();
        QApplication::processEvents();
        stage.show(DebugPanelTab::inspector);
        stage.snapshot();
        shoot(QStringLiteral("debug-inspector"), QStringLiteral("clipboard"), *stage.view);
    }
    for (DebugAgentPreset preset : {DebugAgentPreset::permission, DebugAgentPreset::questionMulti}) {
        DebugStage stage;
        stage.show(DebugPanelTab::agentUI);
        stage.view->agentTab().loadPreset(preset);
        // Queued on top of the loaded preset, so the preset must be loaded first. The same steps
        // run for a permission and for a question with several choices.
        stage.view->agentTab().queueThree();
        DebugStage::settle();
        shoot(QStringLiteral("debug-agent"), debugagent::rawValue(preset) + QStringLiteral("-queue-of-three"),
              *stage.view);
    }
    {
        DebugStage stage;
        stage.show(DebugPanelTab::k4);
        // The text must be entered before it is applied, because applying takes no argument of its
        // own. The picture shows the panel's answer to this address.
        stage.view->forcedHost().setCustomHostText(QStringLiteral("http://k4.example.net"));
        stage.view->forcedHost().applyCustomHost();
        DebugStage::settle();
        shoot(QStringLiteral("debug-forced-host"), QStringLiteral("refused"), *stage.view);
    }
}

} // namespace velm::gallery

// The share sheet hosted in the meeting window through its card factory.
#include "../MeetingViewModelFixture.h"
#include "ShareSheetTestSupport.h"

#include "platform/ApplicationLauncher.h"
#include "platform/linux/DesktopFileApplications.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "ui/activation/ActivationAppSource.h"
#include "ui/kit/MeetingModalCloseButton.h"
#include "ui/meeting/share/MeetingShareCardFactory.h"
#include "ui/meeting/share/MeetingShareSheet.h"
#include "ui/meeting/share/NoteExportPanel.h"
#include "ui/meeting/share/ShareDestinationRow.h"
#include "ui/meeting/share/ShareLinkSection.h"
#include "ui/meeting/share/ShareLinkSegment.h"
#include "ui/meeting/toolbar/MeetingShareButton.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"
#include "ui/meeting/window/MeetingModalBackdrop.h"
#include "ui/meeting/window/MeetingWindowView.h"

#include <gtest/gtest.h>

namespace velm::test {
namespace {

// Reports every launch as a success without starting a process or writing the error string, and
// names no default handler, so going through it opens no real program.
class NoLauncher final : public ApplicationLauncher {
public:
    bool launch(const QString&, QString*) override { return true; }
    QString defaultHandler(const QString&) override { return {}; }
};

class MeetingShareCardFactoryTest : public MeetingViewModelFixture {
protected:
    // Wires the fixture's fakes into the services. They hold addresses of members and a lambda
    // that captures this, so neither the factory nor a window built from it may outlive the
    // fixture.
    MeetingShareCardFactory factory()
    {
        MeetingShareCardFactory::Services services{controllers};
        services.panel.pasteboard = &clipboard;
        services.panel.exportRoot = exports.path();
        services.destinations = &apps;
        services.installedApps = &installedSource;
        // Ignores the requested count and gives an empty list, so this source adds no application
        // from the machine the test runs on.
        services.topApplications = [](int) { return QStringList(); };
        services.reduceMotion = [] { return true; };
        services.warmPaper = [this] { ++warmUps; };
        return MeetingShareCardFactory(std::move(services));
    }

    // Members are built top to bottom and torn down in reverse, and later ones take earlier ones
    // as constructor arguments: controllers needs client, store and clipboard, and apps needs
    // installed and launcher. Moving one above what it uses would hand over an object that is not
    // yet constructed.
    SheetShareClient client;
    SheetLinkStore store;
    InMemoryPasteboard clipboard;
    ShareLinkControllerFactory controllers{client, store, clipboard};
    TempDir exports;
    DesktopFileApplications installed{QStringList{}};
    NoLauncher launcher;
    MeetingNoteApps apps{installed, {}, launcher};
    ActivationAppSource installedSource{ActivationAppSource::Readers{}};
    int warmUps = 0;
};

TEST_F(MeetingShareCardFactoryTest, ShareInTheMeetingWindowOpensTheSheetAroundTheNote)
{
    MeetingViewModel& model = reviewModel();
    model.setSummaryStatus(SummaryStatus::ready);
    const MeetingShareCardFactory cards = factory();
    MeetingWindowView::Dependencies deps;
    deps.split.reduceMotion = true;
    deps.makeShareCard = cards.cardFactory();
    MeetingWindowView view(model, std::move(deps));
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(view.toolbar().shareButton()->isVisible());

    MeetingShareDraft draft;
    draft.recording = *model.reviewRecording();
    // A title of blanks only; the panel is expected to show "Meeting" in its place further down.
    draft.content.meetingTitle = QStringLiteral("  ");
    draft.content.summary = QStringLiteral("## Decisions\n- Ship");
    model.setShareDraft(draft);
    // The sheet appears once the model holds a draft. The cast gives null both for no card and for
    // a card of another type, so the wait covers either.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MeetingShareSheet*>(view.shareLayer().card()) != nullptr; }));
    auto* sheet = qobject_cast<MeetingShareSheet*>(view.shareLayer().card());
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    auto* panel = sheet->findChild<NoteExportPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->note().title, QStringLiteral("Meeting"));
    EXPECT_EQ(panel->linkSection(), &sheet->linkSection());
    EXPECT_NE(qobject_cast<ShareDestinationRow*>(panel->destinationRow()), nullptr);
    ASSERT_TRUE(waitUntil([&] { return warmUps == 1; })) << warmUps;
    // The policy arrives and the link row offers a link; it fits the window.
    ASSERT_TRUE(waitUntil([&] { return sheet->linkSection().linkSegment().isEnabled(); }));
    // The window is 700 high, so the sheet may take at most 660.
    EXPECT_LE(sheet->height(), view.height() - 40);

    // While the note panel holds the sheet open (its app search), a click beside the card does nothing.
    panel->setShowingAppSearch(true);
    // The sheet states the hold as a property on itself, under a name the layer defines. While it
    // is true, the backdrop click below must leave the draft in place.
    EXPECT_TRUE(sheet->property(MeetingShareLayer::kOutsideDismissalSuspended).toBool());
    emit view.shareLayer().backdrop()->clicked();
    EXPECT_TRUE(model.shareDraft().has_value());
    panel->setShowingAppSearch(false);
    EXPECT_FALSE(sheet->property(MeetingShareLayer::kOutsideDismissalSuspended).toBool());

    // The sheet's close button drops the draft.
    sheet->closeButton().click();
    ASSERT_TRUE(waitUntil([&] { return !model.shareDraft().has_value(); }));
}

} // namespace
} // namespace velm::test

#include "ui/meeting/share/NoteExportPanel.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/meeting/share/FloatingNotePanel.h"
#include "ui/meeting/share/FloatingNotePanelController.h"
#include "ui/meeting/share/NoteCardBitmapCache.h"
#include "ui/meeting/share/NoteCardView.h"

#include "platform/fake/InMemoryPasteboard.h"
#include "shell/AppearanceService.h"
#include "support/EventLoop.h"
#include "support/GlyphContrast.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::waitUntil;

struct ExportFixture {
    ExportFixture()
    {
        FloatingNotePanelController::Services floatingServices;
        floatingServices.bitmaps = &bitmaps;
        floatingServices.scheduler = &clock;
        // One fixed screen, whose second rectangle leaves out the top 25 points, keeps placement
        // independent of the real monitor. The pop-out test passes the same pair to
        // FloatingNotePlacement::frame, so the two must change together.
        floatingServices.screens = [] {
            return QList<FloatingNotePlacement::Screen>{{QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)}};
        };
        floating = std::make_unique<FloatingNotePanelController>(std::move(floatingServices));

        NoteExportPanel::Services services;
        services.pasteboard = &pasteboard;
        services.exportRoot = exportRoot.path();
        services.bitmaps = &bitmaps;
        services.floating = floating.get();
        services.scheduler = &clock;
        panel = new NoteExportPanel(std::move(services), &host);
        panel->setNote(QStringLiteral("Weekly sync"), QStringLiteral("## Decisions\n- Ship it"),
                       QStringLiteral("2 people"));
        auto* layout = new QVBoxLayout(&host);
        layout->addWidget(panel);
        // Records each change in order, so a test can check the number of signals as well as the
        // last value.
        QObject::connect(panel, &NoteExportPanel::outsideDismissalGuardChanged,
                         [this](bool guarded) { guards.append(guarded); });
        host.setGeometry(300, 150, 400, 700); // room above the card for the floating panel
        host.show();
        host.activateWindow();
        // A constructor cannot use ASSERT_TRUE, which returns from a void function, so a timeout
        // here is reported and the test body still runs.
        EXPECT_TRUE(waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }))
            << "the application never became active";
    }
    // Emits the signal without changing applicationState(), which stays active. Callers check the
    // result on the next line without running the event loop, so the pop-out has to happen inside
    // the emit.
    void leaveApplication() { emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive); }

    QWidget host;
    QTemporaryDir exportRoot;
    InMemoryPasteboard pasteboard;
    NoteCardBitmapCache bitmaps;
    test::ManualScheduler clock;
    std::unique_ptr<FloatingNotePanelController> floating;
    NoteExportPanel* panel = nullptr;
    QList<bool> guards;
};

TEST(NoteExportPanelTest, CopyingPutsTheFileOnTheClipboardAndConfirmsForTwoSecondsAfterTheLatestCopy)
{
    ExportFixture f;
    EXPECT_TRUE(f.panel->copyNoteFile());
    ASSERT_EQ(f.pasteboard.items().size(), 1u);
    // The payload is a URI list: trimmed() drops the line ending, and fromEncoded() turns the
    // escaped space in the file name back into "Weekly sync.md".
    const QByteArray uris = f.pasteboard.items().front().formats.front().second;
    const QString path = QUrl::fromEncoded(uris.trimmed()).toLocalFile();
    EXPECT_TRUE(path.startsWith(f.exportRoot.path()));
    EXPECT_TRUE(path.endsWith(QStringLiteral("Weekly sync.md")));
    EXPECT_TRUE(f.panel->isCopyConfirmationActive());
    EXPECT_TRUE(f.panel->card()->isCopied());
    EXPECT_EQ(f.panel->captionText(), QStringLiteral("Copied to clipboard"));

    // The second copy comes at 1 s and restarts the two seconds. At 2.5 s the confirmation must
    // still stand, and at 3 s it ends; a timer left over from the first copy would have ended it
    // at 2 s.
    f.clock.advance(1);
    EXPECT_TRUE(f.panel->copyNoteFile());
    f.clock.advance(1.5);
    EXPECT_TRUE(f.panel->isCopyConfirmationActive()); // 2.5 s after the first
    f.clock.advance(0.5);
    EXPECT_FALSE(f.panel->isCopyConfirmationActive());
    EXPECT_EQ(f.panel->captionText(), QStringLiteral("Drag the note into any app,\nor copy a link to share it."));

    // Copying the link ends the confirmation at once.
    EXPECT_TRUE(f.panel->copyNoteFile());
    f.panel->linkCopied();
    EXPECT_FALSE(f.panel->isCopyConfirmationActive());
    EXPECT_FALSE(f.panel->card()->isCopied());
}

TEST(NoteExportPanelTest, AFailedCopyShowsTheErrorUntilTheNextCopy)
{
    ExportFixture f;
    f.pasteboard.failWrites = true;
    EXPECT_FALSE(f.panel->copyNoteFile());
    EXPECT_EQ(f.panel->exportError(), QStringLiteral("Couldn't copy the note. Please try again."));
    EXPECT_FALSE(f.panel->isCopyConfirmationActive());
    // The refused file's folder is gone again.
    EXPECT_TRUE(QDir(f.exportRoot.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // The same panel recovers without being rebuilt: a successful copy resets the error to
    // nullopt.
    f.pasteboard.failWrites = false;
    EXPECT_TRUE(f.panel->copyNoteFile());
    EXPECT_EQ(f.panel->exportError(), std::nullopt);

    // A root that cannot be written: the same error, nothing thrown.
    NoteExportPanel::Services services;
    services.pasteboard = &f.pasteboard;
    // Neither "missing" nor "deeper" exists under the temporary root, so the copy has no folder to
    // write into.
    services.exportRoot = f.exportRoot.filePath(QStringLiteral("missing/deeper"));
    services.scheduler = &f.clock;
    NoteExportPanel broken(std::move(services));
    broken.setNote(QStringLiteral("T"), QStringLiteral("x"), std::nullopt);
    EXPECT_FALSE(broken.copyNoteFile());
    EXPECT_TRUE(broken.exportError().has_value());
}

TEST(NoteExportPanelTest, ARefusedExportFolderIsNamedAndTheNextCopyMakesItAgain)
{
    ExportFixture f;
    QTemporaryDir runtime;
    // Owner-only access is what the XDG convention asks of a runtime folder, so the parent gives
    // no reason for a refusal and the entry placed inside it is the sole cause.
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    NoteExportPanel::Services services; // no root given: the session's runtime folder
    services.pasteboard = &f.pasteboard;
    services.scheduler = &f.clock;
    NoteExportPanel panel(std::move(services));
    panel.setNote(QStringLiteral("T"), QStringLiteral("x"), std::nullopt);
    const QString folder = QDir(runtime.path()).filePath(QStringLiteral("meeting-notes"));

    // The first pass puts an empty plain file where the folder belongs. The second puts a symbolic
    // link there that leads to a real, owner-only folder, so a check that merely followed the link
    // would accept it.
    for (const bool asLink : {false, true}) {
        if (asLink)
            ASSERT_TRUE(QFile::link(runtime.path(), folder));
        else
            ASSERT_TRUE(QFile(folder).open(QIODevice::WriteOnly));
        EXPECT_FALSE(panel.copyNoteFile());
        // value_or keeps a missing error from ending the test run: an empty string fails both
        // contains() checks instead.
        const QString error = panel.exportError().value_or(QString());
        EXPECT_TRUE(error.contains(folder)) << error.toStdString();
        EXPECT_TRUE(error.contains(asLink ? u"symbolic link" : u"not a folder")) << error.toStdString();

        // Removing a symbolic link deletes the link and leaves its target, so the runtime folder
        // survives the second pass.
        ASSERT_TRUE(QFile::remove(folder));
        EXPECT_TRUE(panel.copyNoteFile()) << "the folder is made again once it is out of the way";
        EXPECT_EQ(panel.exportError(), std::nullopt);
        // The copy has just made a real folder at this path. It must go before the next pass,
        // since QFile::link fails when the name is taken.
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }
    qputenv("XDG_RUNTIME_DIR", previous);
}

TEST(NoteExportPanelTest, LeavingTheApplicationPopsTheNoteOutUnlessTheLinkWasCopiedOrTheCardIsDragged)
{
    ExportFixture f;
    f.panel->linkCopied();
    f.leaveApplication();
    EXPECT_EQ(f.floating->panel(), nullptr);

    // The drag is now what holds the note back. Copying the file follows the earlier link copy, so
    // by the last leave neither the link nor a drag stands in the way.
    emit f.panel->dragSource()->draggingChanged(true);
    f.panel->copyNoteFile();
    f.leaveApplication();
    EXPECT_EQ(f.floating->panel(), nullptr);
    emit f.panel->dragSource()->draggingChanged(false);

    f.leaveApplication();
    FloatingNotePanel* popped = f.floating->panel();
    ASSERT_TRUE(popped);
    EXPECT_EQ(popped->destinationName(), QStringLiteral("any app"));
    // The clock has not been advanced since the panel appeared, so this opacity must be set on
    // leaving and not reached by an animation step.
    EXPECT_EQ(popped->chromeOpacity(), 0.55); // revealed at once
    const QRectF card = *f.panel->cardScreenRect();
    EXPECT_EQ(popped->geometry(),
              FloatingNotePlacement::frame(card, {{QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)}}));
    EXPECT_NEAR(QRectF(popped->geometry()).center().x(), card.center().x(), 1);
    // QRect::bottom() is top + height - 1, so a rectangle from 100 with height 50 reports 149;
    // adding 1 gives the true edge. The floating panel's edge lies 12 points below the card's.
    EXPECT_NEAR(popped->geometry().bottom() + 1, card.bottom() + 12, 1);

    // A panel already shown stays as it is and starts its reveal.
    f.floating->show(f.panel->note(), QStringLiteral("Slack"), std::nullopt, {}, false, MeetingNoteTransferStyle::file);
    FloatingNotePanel* opened = f.floating->panel();
    f.leaveApplication();
    EXPECT_EQ(f.floating->panel(), opened);
    EXPECT_EQ(opened->destinationName(), QStringLiteral("Slack"));
    EXPECT_EQ(opened->chromeOpacity(), 0.55);
}

TEST(NoteExportPanelTest, AHiddenCardPopsNothingOut)
{
    ExportFixture f;
    // Hiding the host hides the card with it, so there is no screen rectangle to place a floating
    // panel against.
    f.host.hide();
    f.leaveApplication();
    EXPECT_EQ(f.floating->panel(), nullptr);
    EXPECT_EQ(f.panel->cardScreenRect(), std::nullopt);
}

TEST(NoteExportPanelTest, OnePaperRenderPerKey)
{
    ExportFixture f;
    const QImage first = f.panel->paperImage(2);
    EXPECT_EQ(first.devicePixelRatio(), 2);
    // Same scale and same palette: the cached image is used and the count stays at 1.
    f.panel->paperImage(2);
    EXPECT_EQ(f.bitmaps.renderCount(), 1);
    f.panel->paperImage(1);
    EXPECT_EQ(f.bitmaps.renderCount(), 2);
    // Scale 1 was rendered a moment ago, so the third render can come from the changed colours
    // alone. The palette is therefore part of the key.
    QPalette dark = f.panel->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    f.panel->setPalette(dark);
    f.panel->paperImage(1);
    EXPECT_EQ(f.bitmaps.renderCount(), 3);
}

TEST(NoteExportPanelTest, TheOutsideGuardRisesWithADragOrTheSearchAndFallsWhenBothAreOver)
{
    ExportFixture f;
    EXPECT_TRUE(f.guards.isEmpty());
    emit f.panel->dragSource()->draggingChanged(true);
    EXPECT_FALSE(f.panel->card()->isVisible());
    // The search opens before the drag ends, so the two reasons overlap and the guard must not
    // drop in between.
    f.panel->setShowingAppSearch(true);
    emit f.panel->dragSource()->draggingChanged(false);
    EXPECT_TRUE(f.panel->card()->isVisible());
    f.panel->setShowingAppSearch(false);
    // Four state changes give two signals. A signal for each change, or a repeated value, would
    // make the list longer.
    EXPECT_EQ(f.guards, (QList<bool>{true, false}));
}

TEST(NoteExportPanelTest, TheSlotsSitUnderTheCaptionAndTheRowIsDisabledWhileOpening)
{
    ExportFixture f;
    auto* link = new QLabel(QStringLiteral("link"));
    auto* row = new QLabel(QStringLiteral("row"));
    // The row is set before the link section on purpose: their order on screen must come from the
    // slots and not from the order of the calls.
    f.panel->setDestinationRow(row);
    f.panel->setLinkSection(link);
    ASSERT_TRUE(waitUntil([&] { return link->isVisible() && row->isVisible(); }));
    f.panel->setExportError(QStringLiteral("Couldn't open Slack."));
    // The error text changes the layout. Positions are valid once the pending layout has been
    // applied, so this has to come before top() is used.
    f.host.layout()->activate();
    QCoreApplication::processEvents();
    // mapTo() needs the panel to be an ancestor of the widget, so this relies on both slots having
    // been taken into the panel's widget tree.
    auto top = [&](QWidget* w) { return w->mapTo(f.panel, QPoint(0, 0)).y(); };
    EXPECT_LT(top(f.panel->card()), top(link));
    EXPECT_LT(top(link), top(row));
    // A new link section replaces the old one in its place.
    QPointer<QLabel> oldLink = link;
    link = new QLabel(QStringLiteral("link 2"));
    f.panel->setLinkSection(link);
    // QPointer turns null when its object is destroyed. No event loop runs after the call, so the
    // old section must be deleted at once and not through deleteLater(). The plain pointer to it
    // was reassigned above.
    EXPECT_TRUE(oldLink.isNull());
    ASSERT_TRUE(waitUntil([&] { return link->isVisible(); }));
    EXPECT_LT(top(link), top(row));
    f.panel->setOpeningApp(true);
    EXPECT_FALSE(row->isEnabled());
    f.panel->setOpeningApp(false);
    EXPECT_TRUE(row->isEnabled());
    // The card's context menu copies the file too.
    const QList<QAction*> menu = f.panel->dragSource()->actions();
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu.front()->text(), QStringLiteral("Copy file"));
    // Under this policy Qt builds the context menu from the widget's own actions, which is why the
    // list is checked through actions().
    EXPECT_EQ(f.panel->dragSource()->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(f.panel->card()->accessibleActionNames(), QStringList{QStringLiteral("Copy Markdown file")});
    // Assistive technology takes this route to the same copy; the confirmation proves that it
    // reached the panel.
    f.panel->card()->runAccessibleAction(QStringLiteral("Copy Markdown file"));
    EXPECT_TRUE(f.panel->isCopyConfirmationActive());
    EXPECT_EQ(f.panel->exportError(), std::nullopt); // a copy clears the row's error
}

} // namespace
} // namespace velm

namespace velm {
namespace {

// The caption under the card reads at 4.5:1 as drawn on the share sheet's
// surface, light and dark.
TEST(NoteExportPanelTest, TheCaptionReadsAtFourAndAHalfToOneOnTheSheet)
{
    struct Case {
        const char* name;
        QPalette palette;
        QColor sheet; // the share sheet's own surface
    };
    for (const Case& c : {Case{"light", AppearanceService::lightPalette(), QColor(0xF5, 0xF5, 0xF5)},
                          Case{"dark", AppearanceService::darkPalette(), QColor(0x29, 0x2A, 0x2B)}}) {
        SCOPED_TRACE(c.name);
        // A new fixture for each palette, so nothing drawn or cached in the light pass reaches the
        // dark one.
        ExportFixture f;
        QPalette palette = c.palette;
        // The sheet's colour replaces the palette's Window colour, which the host paints behind
        // the caption.
        palette.setColor(QPalette::Window, c.sheet);
        f.host.setPalette(palette);
        f.host.setAutoFillBackground(true);
        QLabel* caption = nullptr;
        // The caption is found by its text among the panel's labels, so the search must run while
        // captionText() is what the label shows.
        for (QLabel* label : f.panel->findChildren<QLabel*>()) {
            if (label->text() == f.panel->captionText())
                caption = label;
        }
        ASSERT_NE(caption, nullptr);
        ASSERT_TRUE(waitUntil([&] { return caption->isVisible(); }));
        // Contrast is measured on the rendered pixels, so the result covers the colours as drawn
        // and not just the palette entries. The caption's rectangle is mapped into the host
        // because the picture starts at the host's corner.
        const QImage picture = f.host.grab().toImage();
        EXPECT_GE(test::glyphContrast(picture, QRect(caption->mapTo(&f.host, QPoint()), caption->size())), 4.5);
    }
}

} // namespace
} // namespace velm

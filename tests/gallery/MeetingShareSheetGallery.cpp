// The share sheet, its link reveal, the application search and the destination row in the gallery.
#include "MeetingShareSheetGallery.h"

#include "history/RecordingMetadata.h"
#include "meeting/share/MeetingShareService.h"
#include "meeting/share/ShareLinkController.h"
#include "platform/ApplicationLauncher.h"
#include "platform/fake/InMemoryPasteboard.h"
#include "platform/linux/DesktopFileApplications.h"
#include "ui/activation/ActivationAppSource.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/share/MeetingShareCardFactory.h"
#include "ui/meeting/share/MeetingShareSheet.h"
#include "ui/meeting/share/ShareAccessSegment.h"
#include "ui/meeting/share/ShareAppSearch.h"
#include "ui/meeting/share/ShareDestinationRow.h"
#include "ui/meeting/share/ShareFrameClock.h"
#include "ui/meeting/share/ShareGlyphSwap.h"
#include "ui/meeting/share/ShareLinkSection.h"
#include "ui/meeting/share/ShareLinkSegment.h"
#include "ui/panel/Panel.h"
#include "util/UtcZone.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace velm::gallery {

namespace {

// The zero point of the frame clock; the reveal's times are offsets from it. It lies between the
// two expiry stamps used in the table of states, so by this clock one link has run out and the
// others are still valid.
const QDateTime kStart = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, utcZone());
const QString kAddress = QStringLiteral("https://app.velmorandine.example/share/7d3f9a2c");

// The same id, address and access for each link, so only the expiry tells them apart. The stamp is
// passed on as text, and the table uses it both with and without milliseconds.
MeetingShareLink galleryLink(const char* expiresAt)
{
    return {QUuid::fromString(QStringLiteral("{7d3f9a2c-1b4e-4c5d-9e6f-0a1b2c3d4e5f}")), kAddress,
            QString::fromLatin1(expiresAt), QStringLiteral("public")};
}

/// The share API answering at once, or never for a held create.
class GalleryShareClient final : public MeetingShareClient {
public:
    // When false, accountStored says no and fetchPolicy fails with accountRequired, so the two
    // answers agree on a signed-out user.
    bool account = true;
    bool failPolicy = false;
    MeetingSharePolicy policy;

    QCoro::Task<bool> accountStored() override { co_return account; }
    // Ignores what is shared and returns a link that expires far in the future. As with the
    // client's other methods, nothing is awaited, so the answer needs no network and no timer.
    QCoro::Task<MeetingShareLink> createShare(MeetingShareContent, std::optional<MeetingShareAccess>) override
    {
        co_return galleryLink("2099-01-01T00:00:00.000Z");
    }
    // Hands the requested access straight back, as if the server had accepted it; no access in
    // gives none out.
    QCoro::Task<std::optional<MeetingShareAccess>> updateShare(MeetingShareLink, MeetingShareContent,
                                                               std::optional<MeetingShareAccess> access) override
    {
        co_return access;
    }
    // The account is checked first, so a signed-out client reports the missing account even if
    // failPolicy is set too. The second failure is a general exception and not one of the
    // MeetingShareError cases, standing for a server that can't be reached.
    QCoro::Task<MeetingSharePolicy> fetchPolicy() override
    {
        if (!account)
            throw MeetingShareError(MeetingShareError::Case::accountRequired);
        if (failPolicy)
            throw std::runtime_error("policy endpoint down");
        co_return policy;
    }
};

// Accepts a new link and drops it, so no recording on disk is touched.
class GalleryLinkStore final : public MeetingShareLinkStore {
public:
    QCoro::Task<void> storeShare(Recording, std::optional<QString>, MeetingShareLink) override { co_return; }
};

// Reports success without starting anything, and knows no default handler, so the shots neither
// open applications nor depend on this machine's settings.
class GalleryLauncher final : public ApplicationLauncher {
public:
    bool launch(const QString&, QString*) override { return true; }
    QString defaultHandler(const QString&) override { return {}; }
};

// The date and duration texts are typed in and not worked out from the metadata, so keep them in
// step by hand: 32 * 60'000 ms is the "32 min" shown. The link is moved into the draft, and
// nullopt stands for a meeting that has not been shared.
MeetingShareDraft galleryDraft(std::optional<MeetingShareLink> link)
{
    MeetingShareDraft draft;
    draft.recording.dateString = QStringLiteral("Oct 12, 2026");
    draft.recording.durationString = QStringLiteral("32 min");
    // Has to come before the lines that write through this pointer.
    draft.recording.metadata = std::make_shared<RecordingMetadata>();
    draft.recording.metadata->duration = 32 * 60'000;
    draft.recording.metadata->attendees =
        QStringList{QStringLiteral("Ana"), QStringLiteral("Bo"), QStringLiteral("Cy")};
    draft.content.meetingTitle = QStringLiteral("Weekly planning");
    draft.content.summary =
        QStringLiteral("## Decisions\n- Ship the beta on Friday\n- Keep the old importer one more week\n"
                       "## Action items\n- [ ] Ana: release notes\n- [x] Bo: fix the crash on resume\n");
    draft.existingLink = std::move(link);
    return draft;
}

/// A desktop with Slack and two other applications installed.
struct GalleryDesktop {
    QTemporaryDir home;
    // Given no folders to search, so this machine's applications stay out; the note apps get the
    // temporary folder separately.
    DesktopFileApplications installed{QStringList{}};
    GalleryLauncher launcher;
    std::unique_ptr<MeetingNoteApps> apps;
    ActivationAppSource source{ActivationAppSource::Readers{}};

    // Describes the same applications twice: as .desktop files for the note apps, which work from
    // a folder, and as a list published to the source, which the search reads. The shared file
    // path ties the two together, so an application has to be added to both, as the loop does.
    GalleryDesktop()
    {
        QDir(home.path()).mkpath(QStringLiteral("applications"));
        QList<ActivationApp> list;
        for (const auto& [id, name] : {std::pair{"com.slack.Slack", "Slack"},
                                       {"org.gnome.TextEditor", "Text Editor"},
                                       {"org.gnome.Maps", "Maps"},
                                       {"dev.zed.Zed", "Zed"}}) {
            const QString path = home.filePath(QStringLiteral("applications/%1.desktop").arg(QLatin1String(id)));
            // Closed and flushed when it leaves scope at the end of the pass, so the entries are
            // complete on disk before the note apps are made.
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("[Desktop Entry]\nType=Application\nName=" + QByteArray(name) + "\nExec=true\n");
            ActivationApp app;
            app.id = QUuid::createUuid();
            app.name = QString::fromLatin1(name);
            app.displayName = app.name;
            app.desktopFilePath = path;
            list.append(app);
        }
        // Made after the loop, so the files are found whether the folder is read now or later.
        apps = std::make_unique<MeetingNoteApps>(installed, QStringList{home.filePath(QStringLiteral("applications"))},
                                                 launcher);
        source.publish(list, {}, {});
    }
};

// What one sheet works with. Client, store and pasteboard come before the controller factory that
// is built from them. A new setup for each row keeps a copied link or a changed draft from showing
// up in the next shot.
struct SheetSetup {
    GalleryShareClient client;
    GalleryLinkStore store;
    InMemoryPasteboard pasteboard;
    ShareLinkControllerFactory controllers{client, store, pasteboard};
    MeetingViewModel model{false, false, MeetingTiming{DelayScheduler::qtTimers(), [] { return 0.0; }}};
};

// Handling one event can post others, such as a new layout after a text change, so a single pass
// may stop too early. The count is fixed so that a running animation can't keep the loop going.
void settleShareSheet()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Takes the sheet through its states, then the application search and the destination row. The
// fake desktop is shared by all three; the rest is made anew for each sheet. The scheme is used
// only for the access menu.
void shootMeetingShareSheet(const Shooter& shoot, ColorScheme scheme)
{
    GalleryDesktop desktop;
    const MeetingSharePolicy organisation{
        MeetingSharePolicy::Policy::publicAccess,
        MeetingSharePolicy::Organization{QStringLiteral("o1"), QStringLiteral("Acme"), {}}};
    enum class Act { none, copy, openMenu, revealWaiting, revealLate, revealEnd };
    // A row says which link the meeting already has, how the client answers and what is done to
    // the sheet before the shot. Adding a state needs a new row, and new code below only if it
    // needs a new act.
    const struct {
        const char* state;
        std::optional<MeetingShareLink> link;
        bool account;
        bool failPolicy;
        Act act;
    } rows[] = {
        {"no-link", std::nullopt, true, false, Act::none},
        {"signed-out", std::nullopt, false, false, Act::none},
        {"creating-0.2s", std::nullopt, true, false, Act::revealWaiting},
        {"creating-1.19s", std::nullopt, true, false, Act::revealLate},
        {"creating-1.4s", std::nullopt, true, false, Act::revealEnd},
        {"live-link-copied", galleryLink("2099-01-01T00:00:00.000Z"), true, false, Act::copy},
        {"expired-link", galleryLink("2020-01-01T00:00:00Z"), true, false, Act::none},
        {"policy-error", galleryLink("2099-01-01T00:00:00.000Z"), true, true, Act::none},
        {"access-menu-open", galleryLink("2099-01-01T00:00:00.000Z"), true, false, Act::openMenu},
    };
    for (const auto& row : rows) {
        SheetSetup setup;
        // The client's answers are fixed before the card is made, since the sheet may ask for the
        // account and the policy as soon as it exists.
        setup.client.account = row.account;
        setup.client.failPolicy = row.failPolicy;
        setup.client.policy = organisation;
        // The sheet's clock, read through the reference in services.now. It is declared before the
        // sheet so that it outlives it, and assigning to it moves the reveal to an exact frame.
        QDateTime frameTime = kStart;
        MeetingShareCardFactory::Services services{setup.controllers};
        services.panel.pasteboard = &setup.pasteboard;
        services.destinations = desktop.apps.get();
        services.installedApps = &desktop.source;
        // One fixed application in place of the user's own habits.
        services.topApplications = [](int) { return QStringList{QStringLiteral("Zed")}; };
        services.reduceMotion = [] { return false; };
        services.warmPaper = [] {};
        services.now = [&frameTime] { return frameTime; };
        MeetingShareCardFactory factory(std::move(services));
        // The draft must be on the model first, as makeCard gets the meeting from the model alone.
        setup.model.setShareDraft(galleryDraft(row.link));
        // Made without a parent, so this pointer owns the sheet. It is destroyed before the
        // factory, the clock and the setup declared above.
        std::unique_ptr<MeetingShareSheet> sheet(factory.makeCard(nullptr, setup.model, [] {}));
        sheet->resize(sheet->sizeHint());
        sheet->show();
        // Drawn as the active window, whatever the access menu before it left active.
        sheet->activateWindow();
        // If the window system never activates the sheet, the wait ends with a warning and the
        // shot is still taken.
        if (!QTest::qWaitFor([&] { return sheet->isActiveWindow(); }))
            qWarning("gallery: the share sheet never became the active window");
        settleShareSheet();
        ShareLinkSegment& link = sheet->linkSection().linkSegment();
        if (row.act == Act::copy)
            sheet->controller().copyShareLink();
        // These rows bypass the controller: a copy of the sheet's snapshot is altered and given to
        // the link segment, so no share is created and no real time has to pass.
        if (row.act == Act::revealWaiting || row.act == Act::revealLate || row.act == Act::revealEnd) {
            // The reveal at a fixed frame time: 0.2 s into the wait, or with
            // the link resolved 0.8 s in and 1.19 s or 1.4 s into the final run.
            ShareSheetSnapshot state = sheet->snapshot();
            ShareLinkRevealTiming timing{kStart, std::nullopt};
            if (row.act == Act::revealWaiting) {
                state.isCopying = true;
                frameTime = kStart.addMSecs(200);
            } else {
                // The times in the names count from here and not from the start. With the link
                // resolved 800 ms in, "creating-1.19s" is drawn 800 + 1190 = 1990 ms after the
                // start and "creating-1.4s" 2200 ms after it.
                timing.resolvedAt = kStart.addMSecs(800);
                state.liveLink = true;
                state.linkAddress = kAddress;
                frameTime = kStart.addMSecs(800 + (row.act == Act::revealLate ? 1190 : 1400));
            }
            state.revealing = true;
            link.setState(state, timing, false);
            // The access choice is off only while the link is still awaited; in the two later
            // frames the link exists and can be changed.
            sheet->linkSection().accessSegment().setEnabled(row.act != Act::revealWaiting);
        }
        settleShareSheet();
        // The act may have changed the sheet's contents and with them its size hint, so the size
        // from before the first show is no longer enough.
        sheet->resize(sheet->sizeHint());
        // Puts the glyph's swap at its end, so the shot does not catch it halfway.
        link.glyph().setProgress(1);
        shoot(QStringLiteral("meeting-share-sheet"), QString::fromLatin1(row.state), *sheet);
        if (row.act == Act::openMenu) {
            ShareAccessSegment& access = sheet->linkSection().accessSegment();
            access.openPanel();
            settleShareSheet();
            // The panel can be null, in which case only this extra shot is left out. It is drawn
            // as a widget of its own, so it gets the scheme's palette here.
            if (Panel* panel = access.panel()) {
                panel->setPalette(paletteFor(scheme));
                shoot(QStringLiteral("meeting-share-sheet"), QStringLiteral("access-menu"), *panel);
            }
            access.closePanel();
        }
        sheet->hide();
        // Gives the link segment the sheet's real state again, without reveal times, so the reveal
        // set by hand does not go on until the sheet is destroyed.
        link.setState(sheet->snapshot(), std::nullopt, true);
    }

    // The application search over the installed applications, with results and with none.
    for (const char* query : {"", "e", "zzz"}) {
        ShareAppSearch search(desktop.source, *desktop.apps, {QStringLiteral("preset:slack")});
        search.show();
        // Typed after the search is shown, as a user would. An "e" occurs in Text Editor and Zed
        // but not in Slack or Maps, and "zzz" in none of them.
        search.field().setText(QString::fromLatin1(query));
        settleShareSheet();
        // An empty query has 0 as its first character and gives "all"; "zzz" gives "no-results"
        // and "e" gives "filtered". The QByteArray is needed because == on two char pointers would
        // compare addresses and not text.
        const QString state =
            QString::fromLatin1(*query ? (QByteArray(query) == "zzz" ? "no-results" : "filtered") : "all");
        shoot(QStringLiteral("meeting-share-app-search"), state, search);
    }

    // The destination row, and the menu of its notes slot, whose applications are not installed.
    ShareDestinationRow destinations({*desktop.apps, desktop.source});
    // The note goes in before the size is taken, so the row is measured with it.
    destinations.setNote({QStringLiteral("Weekly planning"), QStringLiteral("## Notes"), std::nullopt});
    destinations.resize(destinations.sizeHint());
    settleShareSheet();
    shoot(QStringLiteral("meeting-share-destinations"), QStringLiteral("row"), destinations);
    // Rebuilt from the row's own list of texts and enabled flags, so the picture shows what that
    // slot offers without a click on it.
    QMenu menu;
    for (const auto& [text, enabled] : destinations.slotMenuRows(2))
        menu.addAction(text)->setEnabled(enabled);
    // popup returns at once, while exec would wait in its own event loop until someone closed the
    // menu.
    menu.popup(QPoint(0, 0));
    settleShareSheet();
    shoot(QStringLiteral("meeting-share-destinations"), QStringLiteral("slot-menu-not-installed"), menu);
}

} // namespace velm::gallery

// The meeting window's toolbar in the gallery.
#include "MeetingToolbarGallery.h"

#include "history/RecordingMetadata.h"
#include "meeting/session/MeetingPillWaveform.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/toolbar/MeetingActionsButton.h"
#include "ui/meeting/toolbar/MeetingMenuContent.h"
#include "ui/meeting/toolbar/MeetingMenuPlacement.h"
#include "ui/meeting/toolbar/MeetingTemplateButton.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"
#include "ui/pickers/PickerDragState.h"
#include "util/UtcZone.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QResizeEvent>

#include <cmath>
#include <memory>

namespace velm::gallery {

namespace {

// Delays run on real Qt timers, but the clock handed to the model always reads 0, so time measured
// with it never advances.
MeetingTiming stillTiming()
{
    return {DelayScheduler::qtTimers(), [] { return 0.0; }};
}

// A recording with a fixed id and default metadata, so review states have something attached and
// the metadata pointer isn't null.
Recording savedMeeting()
{
    Recording recording;
    recording.id = QUuid::fromString(QStringLiteral("{4a7c7f0e-3d8b-4b9e-9a55-5b0f5e7b2c11}"));
    recording.metadata = std::make_shared<RecordingMetadata>();
    return recording;
}

} // namespace

// Works in four passes: the whole bar in five states at two widths, the menus alone, the menus
// placed under their buttons, and last the two questions. The template list made for the second
// pass is used again in the third, and each pass sets up its own models or widgets.
void shootMeetingToolbar(const Shooter& shoot, ColorScheme scheme)
{
    // Fixed instant from which the waveform samples and the recording's start are counted, so
    // elapsed time doesn't depend on the day of the run.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, utcZone());
    MeetingPillWaveform levels;
    // Feeds eight samples, 100 ms apart, that vary without being random. Step 0 gives 0.3 × 0.6 =
    // 0.18; step 1, where the sine is about 0.96, gives about 0.296. The level stays between 0.18
    // and 0.3.
    for (int step = 0; step < 8; ++step)
        levels.update(0.3f * float(0.6 + 0.4 * std::abs(std::sin(step * 1.3))), 0.1f, now.addMSecs(step * 100));

    // The name becomes the first part of the picture's state. "processing" and "review" share the
    // same phase; they differ in the live flag, in the attached recording and in the ready
    // summary.
    const struct {
        const char* name;
        bool live;
        MeetingPhase phase;
        bool paused;
        bool recording;
        bool summaryReady;
        const char* title;
    } states[] = {
        {"idle", true, MeetingPhase::idle, false, false, false, ""},
        {"recording", true, MeetingPhase::recording, false, false, false, ""},
        {"paused", true, MeetingPhase::recording, true, false, false, ""},
        {"processing", true, MeetingPhase::review, false, false, false, "Weekly planning"},
        {"review", false, MeetingPhase::review, false, true, true, "Weekly planning with the design team"},
    };
    // Each of the five states is shot at both widths, ten pictures in all, with names such as
    // "idle-900" and "idle-440".
    for (const int width : {900, 440}) {
        for (const auto& state : states) {
            // A new model for each picture, so a recording or a summary status set for one state
            // can't leak into the next.
            MeetingViewModel model(state.live, false, stillTiming());
            MeetingSession session;
            session.name = QString::fromUtf8(state.title);
            // 754 seconds are 12 minutes and 34 seconds. The recording's start below lies the same
            // 754 seconds before the fixed clock, so the live time and the saved duration agree.
            session.duration = 754;
            session.summaryBody = QStringLiteral("- first point");
            model.setSession(session);
            model.setPhase(state.phase);
            model.setRecordingStartedAt(now.addSecs(-754));
            model.setIsRecordingPaused(state.paused);
            if (state.recording)
                model.setReviewRecording(savedMeeting());
            if (state.summaryReady)
                model.setSummaryStatus(SummaryStatus::ready);
            MeetingToolbarPorts ports;
            // Copies the fixed instant into the port, so the bar counts from it and not from the
            // system clock.
            ports.now = [now] { return now; };
            ports.hasSummaryMode = [] { return true; };
            ports.showsShareSheet = true;
            // Declared after the model, so it is destroyed first, together with the toolbar that
            // was given the model and the levels.
            QWidget host;
            host.setPalette(paletteFor(scheme));
            host.setAutoFillBackground(true);
            host.setFixedSize(width, 47);
            auto* toolbar = new MeetingToolbar(model, ports, nullptr, &levels, &host);
            toolbar->setGeometry(0, 0, width, 47);
            shoot(QStringLiteral("meeting-toolbar"), QStringLiteral("%1-%2").arg(QLatin1String(state.name)).arg(width),
                  host);
        }
    }

    // The menus: the template menu with no and with four starred templates
    // (the window offers Regenerate; All and New templates come with the
    // templates editor), and the actions menu with and without an agent and
    // with an empty summary.
    const auto shootMenu = [&](const QString& state, const QList<MeetingMenuContent::Entry>& entries,
                               std::optional<int> focused = std::nullopt) {
        // The drag state is declared before the backdrop because the menu, a child of the
        // backdrop, is given it and must go first.
        PickerDragState drag;
        QWidget backdrop;
        backdrop.setPalette(paletteFor(scheme));
        backdrop.setAutoFillBackground(true);
        auto* menu = new MeetingMenuContent(entries, drag, QStringLiteral("Menu"), std::nullopt,
                                            MeetingMenuContent::kMargin, &backdrop);
        menu->setPalette(paletteFor(scheme));
        // The backdrop takes its size from the menu, which has one as soon as it is built.
        backdrop.setFixedSize(menu->size());
        // Moves the focus one entry at a time, index plus one times: 0 takes one step and 1 takes
        // two. With no index the loop doesn't run and no entry is focused.
        for (int step = 0; focused && step <= *focused; ++step)
            menu->moveFocus(1);
        shoot(QStringLiteral("meeting-toolbar-menu"), state, backdrop);
    };
    // The last name is joined from two literals and is longer than a menu row is meant to hold, so
    // the picture shows how such a name is cut.
    QList<MeetingTemplate> starred;
    for (const char* name : {"Action items", "Email follow up", "One-on-one",
                             "Customer interview with a very long "
                             "name that does not fit"}) {
        MeetingTemplate entry;
        // The key is the name in lower case, "Email follow up" becoming "email follow up"; it only
        // has to be distinct within this list.
        entry.key = QString::fromUtf8(name).toLower();
        entry.name = QString::fromUtf8(name);
        starred.append(entry);
    }
    shootMenu(QStringLiteral("templates-0"),
              MeetingMenuContent::entries(MeetingTemplateMenu::rows({}, std::nullopt, {false, false, true})));
    // Passes the key of the second starred template as the chosen one, where the other template
    // menus pass none.
    shootMenu(QStringLiteral("templates-4"),
              MeetingMenuContent::entries(MeetingTemplateMenu::rows(starred, starred[1].key, {false, false, true})));
    // All three optional commands are on here, against only the last in the two menus above, and
    // the focus goes to the entry at index 1.
    shootMenu(QStringLiteral("templates-all-commands"),
              MeetingMenuContent::entries(MeetingTemplateMenu::rows(starred, std::nullopt, {true, true, true})), 1);
    shootMenu(QStringLiteral("actions-agent"),
              MeetingMenuContent::entries(MeetingActionsMenu::rows(AgentMCPClient::claudeDesktop, true, true)), 0);
    // The client's logo key goes into the state's name, so the three pictures don't share one
    // name.
    for (const auto client : {AgentMCPClient::grokBot, AgentMCPClient::codex, AgentMCPClient::cursor})
        shootMenu(QStringLiteral("actions-agent-") + MeetingActionsMenu::logoKey(client),
                  MeetingMenuContent::entries(MeetingActionsMenu::rows(client, false, true)));
    shootMenu(QStringLiteral("actions-no-agent"),
              MeetingMenuContent::entries(MeetingActionsMenu::rows(std::nullopt, false, true)));
    // Differs from the picture before only in the last flag, which is false for an empty summary.
    shootMenu(QStringLiteral("actions-empty-summary"),
              MeetingMenuContent::entries(MeetingActionsMenu::rows(std::nullopt, false, false)));

    // The menus open under their buttons in a review window, as the panel
    // places them (the window stands for the screen).
    for (const bool actions : {false, true}) {
        MeetingViewModel model(false, false, stillTiming());
        MeetingSession session;
        session.name = QStringLiteral("Weekly planning with the design team");
        session.summaryBody = QStringLiteral("- first point");
        model.setSession(session);
        model.setReviewRecording(savedMeeting());
        model.setSummaryStatus(SummaryStatus::ready);
        model.setPhase(MeetingPhase::review);
        MeetingToolbarPorts ports;
        ports.hasSummaryMode = [] { return true; };
        ports.showsShareSheet = true;
        QWidget host;
        host.setPalette(paletteFor(scheme));
        host.setAutoFillBackground(true);
        host.setFixedSize(900, 300);
        auto* toolbar = new MeetingToolbar(model, ports, nullptr, nullptr, &host);
        // The bar takes the top 47 of the host's 300 pixels, which leaves 253 below it for the
        // open menu.
        toolbar->setGeometry(0, 0, 900, 47);
        // Off screen the bar is laid out at its first resize: lay it out now
        // to read where its buttons are.
        QResizeEvent laidOut(toolbar->size(), QSize());
        // sendEvent is handled before it returns, so the button geometry read below is already the
        // laid out one.
        QCoreApplication::sendEvent(toolbar, &laidOut);
        PickerDragState drag;
        const auto entries =
            actions
                ? MeetingMenuContent::entries(MeetingActionsMenu::rows(AgentMCPClient::claudeDesktop, false, true))
                : MeetingMenuContent::entries(MeetingTemplateMenu::rows(starred, std::nullopt, {false, false, true}));
        auto* menu = new MeetingMenuContent(entries, drag, QStringLiteral("Menu"), std::nullopt,
                                            MeetingMenuContent::kMargin, &host);
        menu->setPalette(paletteFor(scheme));
        // The same margin the menu was built with. The placement needs it because the menu widget
        // is positioned by its outer corner, margin included.
        const qreal inset = MeetingMenuContent::kMargin;
        QPointF topLeft;
        if (actions) {
            // A button's geometry is relative to the toolbar. The toolbar stands at (0, 0) in the
            // host, so the values hold for the host too; moving the bar would need a mapping here.
            const QRect button = toolbar->actionsButton()->geometry();
            // Takes 6 pixels off each side, so the menu is placed against the circle inside the
            // button and not against its whole area.
            const QRectF circle = QRectF(button).adjusted(6, 6, -6, -6);
            topLeft =
                MeetingMenuPlacement::actionsMenuTopLeft(circle, QSizeF(menu->size()), inset, QRectF(host.rect()));
        } else {
            topLeft = MeetingMenuPlacement::templateMenuTopLeft(QRectF(toolbar->templateButton()->geometry()), inset);
        }
        menu->move(topLeft.toPoint());
        toolbar->show();
        // Keeps the menu above the toolbar where the two overlap.
        menu->raise();
        shoot(QStringLiteral("meeting-toolbar-open-menu"),
              actions ? QStringLiteral("actions") : QStringLiteral("templates"), host);
    }

    // The questions before ending and discarding.
    MeetingViewModel model(true, false, stillTiming());
    // The questions are asked of a live meeting that is being recorded.
    model.setPhase(MeetingPhase::recording);
    QWidget host;
    host.setPalette(paletteFor(scheme));
    auto* toolbar = new MeetingToolbar(model, {}, nullptr, nullptr, &host);
    toolbar->setGeometry(0, 0, 900, 47);
    // The request returns while its box is still open, so the box can be fetched, coloured and
    // shot right after it.
    toolbar->requestStopConfirmation();
    if (QMessageBox* box = toolbar->openDialogue()) {
        box->setPalette(paletteFor(scheme));
        // Sizes the box to its content, as it is shot on its own and not inside a host.
        box->adjustSize();
        shoot(QStringLiteral("meeting-toolbar-dialogue"), QStringLiteral("end"), *box);
        // Dismisses the first question before the second is asked, so that openDialogue() gives
        // the discard box next.
        box->reject();
    }
    toolbar->requestDiscardConfirmation();
    if (QMessageBox* box = toolbar->openDialogue()) {
        box->setPalette(paletteFor(scheme));
        box->adjustSize();
        shoot(QStringLiteral("meeting-toolbar-dialogue"), QStringLiteral("discard"), *box);
        box->reject();
    }
}

} // namespace velm::gallery

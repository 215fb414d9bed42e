// The meeting window's notes panes in the gallery.
#include "MeetingNotesGallery.h"

#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/AppendedTextFade.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"
#include "ui/meeting/notes/MeetingSummaryPane.h"

#include "velmomarkdown/MarkdownEditorBus.h"

#include <QCoreApplication>
#include <QLayout>

namespace velm::gallery {

namespace {

MeetingTiming stillTiming()
{
    return {DelayScheduler::qtTimers(), [] { return 0.0; }};
}

void fill(MeetingViewModel& model, const QString& name, const QString& body, const QString& notes)
{
    auto session = model.session();
    session.name = name;
    session.summaryBody = body;
    session.privateNotes = notes;
    model.setSession(session);
}

const QString kNotes = QStringLiteral("Ask about the **launch date**\n\n- budget for Q3\n- hiring plan");
const QString kSummary = QStringLiteral(
    "## Decisions\n\n- Launch moves to *June 4*\n- Budget stays as planned\n\n## Tasks\n\n"
    "- [x] Send the draft to legal\n- [ ] Book the venue\n- [x] Share the slides");

} // namespace

void shootMeetingNotes(const Shooter& shoot, ColorScheme scheme)
{
    velmomarkdown::LocalCommandBus bus;
    const QPalette palette = paletteFor(scheme);
    {
        const struct {
            const char* name;
            bool locked;
            bool pulse;
        } states[] = {{"open", false, false}, {"locked", true, false}, {"flash-peak", true, true}};
        for (const auto& state : states) {
            MeetingViewModel model(true, false, stillTiming());
            double now = 0;
            MeetingPrivateNotesLayout layout;
            layout.columnWidth = 420;
            layout.reduceMotion = true;
            MeetingPrivateNotesPane pane(model, bus, layout, nullptr, [&now] { return now; });
            pane.setPalette(palette);
            pane.resize(500, 360);
            fill(model, QStringLiteral("Weekly planning"), {}, kNotes);
            model.setLocked(state.locked);
            if (state.pulse) {
                model.setLockPulse(1);
                now = 0.12;
            }
            pane.layout()->activate();
            shoot(QStringLiteral("meeting-private-notes"), QLatin1String(state.name), pane);
        }
    }
    {
        const struct {
            const char* name;
            QString body;
            bool locked;
            bool streaming;
        } states[] = {{"placeholder", {}, true, false},
                      {"streaming", QStringLiteral("## Decisions\n\n- Launch moves to *June 4*"), true, true},
                      {"ready", kSummary, false, false}};
        for (const auto& state : states) {
            MeetingViewModel model(false, false, stillTiming());
            double now = 0;
            MeetingSummaryPane pane(model, bus, 420, true, nullptr, [&now] { return now; });
            pane.setPalette(palette);
            pane.resize(500, 520);
            model.setLocked(state.locked);
            model.setIsStreamingSummary(state.streaming);
            fill(model, QStringLiteral("Weekly planning"), state.body, state.streaming ? QString() : kNotes);
            if (state.streaming) {
                // The first lines have landed and faded in; more are to come.
                QCoreApplication::processEvents();
                now = 1;
                pane.summaryEditor().appendedTextFade().tick();
                QCoreApplication::processEvents();
            }
            pane.layout()->activate();
            shoot(QStringLiteral("meeting-summary"), QLatin1String(state.name), pane);
        }
    }
}

} // namespace velm::gallery

/*
 * Poses the meeting note widgets with fixed sample data and hands each one to a shoot callback
 * under a component name and a state name. The entry point sets a motion preference for the whole
 * run, calls one function per widget family in turn, then clears the preference. Most widgets are
 * children of a backdrop that lives for one picture and deletes them with it, so the clocks,
 * caches and services they point at are declared before it. Animated states are reached by
 * stepping a manual clock, not by waiting.
 */
#include "NoteCardGallery.h"

#include "platform/fake/InMemoryPasteboard.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/meeting/share/FloatingNotePanel.h"
#include "ui/meeting/share/NoteAppButton.h"
#include "ui/meeting/share/NoteCardBitmapCache.h"
#include "ui/meeting/share/NoteCardView.h"
#include "ui/meeting/share/NoteExportPanel.h"
#include "ui/motion/ReducedMotion.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTemporaryDir>

namespace velm::gallery {

namespace {

const QString kTitle = QStringLiteral("Quarterly roadmap review with design and platform teams");
// One sample for several kinds of Markdown: headings, bullets with bold text, an open and a done
// task, a numbered item, a fenced block and a long paragraph. The first heading repeats kTitle
// word for word, so a change to one belongs in the other as well.
const QString kMarkdown = QStringLiteral(
    "# Quarterly roadmap review with design and platform teams\n"
    "## Decisions\n"
    "- Ship the new onboarding in the **March** release\n"
    "- Keep the legacy export for one more quarter\n"
    "## Action items\n"
    "- [ ] Ana: draft the migration guide\n"
    "- [x] Tom: book the usability sessions for week 12\n"
    "1. Review the metrics dashboard together\n"
    "```\nnot shown\n```\n"
    "The team agreed to revisit the pricing page after the launch and to collect feedback from the first "
    "fifty customers before deciding on the trial length.\n"
    "## Risks\n"
    "- Hiring for the platform team is behind plan\n");
const QString kSubtitle = QStringLiteral("Tue 14 Oct 2026 · 45 min · 6 people");

/// Something to sit on: the window colour the views sit on in their sheet.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QSize size) { resize(size); }

protected:
    // The temporary painter ends with the statement, so painting is finished before the handler
    // returns.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), palette().color(QPalette::Window)); }
};

MeetingNoteDestination preset(MeetingNoteApp app, const char* name, const char* asset)
{
    MeetingNoteDestination destination;
    destination.name = QString::fromLatin1(name);
    destination.assetName = QString::fromLatin1(asset);
    destination.knownApp = app;
    return destination;
}

// With a null parent the row belongs to nobody until the caller hands it on, as shootExportPanel
// does; shootButtons passes its backdrop instead.
QWidget* destinationRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const MeetingNoteDestination apps[] = {
        preset(MeetingNoteApp::slack, "Slack", "shareSlack"),
        preset(MeetingNoteApp::chatGPT, "ChatGPT", "shareChatGPT"),
        preset(MeetingNoteApp::notion, "Notion", "shareNotion"),
        preset(MeetingNoteApp::gmail, "Gmail", "shareGmail"),
    };
    for (const MeetingNoteDestination& app : apps) {
        auto* button = new NoteAppButton(row);
        button->setDestination(app);
        layout->addWidget(button);
    }
    auto* more = new NoteAppButton(row);
    more->setSymbol(QStringLiteral("magnifyingglass"));
    layout->addWidget(more);
    return row;
}

void shootNoteCards(const ShootFunction& shoot)
{
    // Declared outside the loop so that it is still alive when each backdrop deletes its card.
    test::ManualScheduler clock;
    const struct {
        const char* state;
        bool hovered;
        bool copied;
        bool dark;
    } states[] = {{"rest", false, false, false}, {"lifted", true, false, false}, {"copied", false, true, false}};
    for (const auto& s : states) {
        // A throwaway card supplies the size hint, which makes the backdrop as large as the card
        // wants to be.
        Backdrop backdrop(QSize(NoteCardView().sizeHint()));
        auto* card = new NoteCardView(&backdrop, clock);
        card->setNote(kTitle, kMarkdown, kSubtitle);
        card->setCopiedFilename(MeetingNoteExport::fileName(kTitle));
        card->setHovered(s.hovered);
        card->setCopied(s.copied);
        clock.advance(1); // the bounce is over
        shoot(QStringLiteral("note-card"), QString::fromLatin1(s.state), backdrop);
    }
    {
        // A note without headings, and a title that fits.
        Backdrop backdrop(QSize(NoteCardView().sizeHint()));
        auto* card = new NoteCardView(&backdrop, clock);
        // The missing subtitle is part of this case, next to the short title and the body without
        // headings.
        card->setNote(QStringLiteral("Standup"), QStringLiteral("Short sync.\n- Nothing blocking\n- [ ] Demo Friday"),
                      std::nullopt);
        shoot(QStringLiteral("note-card"), QStringLiteral("short"), backdrop);
    }
}

void shootButtons(const ShootFunction& shoot)
{
    Backdrop backdrop(QSize(300, 60));
    auto* row = destinationRow(&backdrop);
    row->move(6, 6);
    // No layout manages the row inside the backdrop, so it takes its size from its own layout
    // here: five buttons with four gaps of 6.
    row->adjustSize();
    shoot(QStringLiteral("note-app-buttons"), QStringLiteral("rest"), backdrop);
}

void shootExportPanel(const ShootFunction& shoot)
{
    QTemporaryDir folder;
    InMemoryPasteboard pasteboard;
    NoteCardBitmapCache bitmaps;
    test::ManualScheduler clock;
    // "rest" goes first, so its picture is taken before copyNoteFile has run on the pasteboard,
    // folder and clock that both passes share.
    for (const char* state : {"rest", "copied-error"}) {
        Backdrop backdrop(QSize(380, 520));
        NoteExportPanel::Services services;
        services.pasteboard = &pasteboard;
        services.exportRoot = folder.path();
        services.bitmaps = &bitmaps;
        services.scheduler = &clock;
        auto* panel = new NoteExportPanel(std::move(services), &backdrop);
        panel->setNote(kTitle, kMarkdown, kSubtitle);
        panel->setDestinationRow(destinationRow(nullptr));
        if (QLatin1String(state) == QLatin1String("copied-error")) {
            // The copy comes first and the clock moves on before the error is set, so both are in
            // place when the picture is taken.
            panel->copyNoteFile();
            clock.advance(1);
            panel->setExportError(QStringLiteral("Couldn't open Slack."));
        }
        // Leaves 10 pixels of backdrop above and below the panel: 520 - 500 = 20, split evenly.
        panel->setGeometry(0, 10, 380, 500);
        shoot(QStringLiteral("note-export-panel"), QString::fromLatin1(state), backdrop);
    }
}

void shootFloatingPanel(const ShootFunction& shoot)
{
    NoteCardBitmapCache bitmaps;
    for (const char* state : {"shown", "revealed"}) {
        FloatingNotePanel::Setup setup;
        setup.note = {kTitle, kMarkdown, kSubtitle};
        setup.destinationName = QStringLiteral("Slack");
        setup.bitmaps = &bitmaps;
        FloatingNotePanel panel(std::move(setup));
        // The panel lives on the stack, so a close must not make Qt delete it.
        panel.setAttribute(Qt::WA_DeleteOnClose, false);
        if (QLatin1String(state) == QLatin1String("revealed"))
            panel.setChromeOpacity(1);
        shoot(QStringLiteral("floating-note-panel"), QString::fromLatin1(state), panel);
    }
}

} // namespace

void shootNoteCard(const ShootFunction& shoot, ColorScheme)
{
    // Springs land at once: the pictures show where the motion ends.
    ScriptedMotionPreference motion(false);
    ReducedMotion::shared().setSource(&motion);
    shootNoteCards(shoot);
    shootButtons(shoot);
    shootExportPanel(shoot);
    shootFloatingPanel(shoot);
    // The source is a local of this function; without this the shared object would keep a pointer
    // to it after the return.
    ReducedMotion::shared().setSource(nullptr);
}

} // namespace velm::gallery

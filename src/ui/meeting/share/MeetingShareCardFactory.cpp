/*
 * Assembles the share card from a view model's draft. makeCard() builds the optional destination
 * row, fills the sheet's dependencies and creates the sheet, whose constructor calls back into the
 * makePanel function set here; that is where panel, link section and row are joined by signals.
 * The sheet owns the link controller, while the panel code only borrows it. One close callback is
 * shared by the sheet, the panel and the row, so a drop accepted by either of the latter also ends
 * the card.
 */
#include "ui/meeting/share/MeetingShareCardFactory.h"

#include "meeting/share/ShareLinkController.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/share/MeetingShareSheet.h"
#include "ui/meeting/share/NoteCardView.h"
#include "ui/meeting/share/ShareAppSearch.h"
#include "ui/meeting/share/ShareDestinationRow.h"
#include "ui/meeting/share/ShareSheetRules.h"
#include "ui/motion/ReducedMotion.h"

namespace velm {

MeetingShareCardFactory::MeetingShareCardFactory(Services services) : m_services(std::move(services)) {}

MeetingShareLayer::CardFactory MeetingShareCardFactory::cardFactory() const
{
    return [this](QWidget* parent, MeetingViewModel& model, std::function<void()> close) -> QWidget* {
        return makeCard(parent, model, std::move(close));
    };
}

MeetingShareSheet* MeetingShareCardFactory::makeCard(QWidget* parent, MeetingViewModel& model,
                                                     std::function<void()> close) const
{
    const std::optional<MeetingShareDraft> draft = model.shareDraft();
    if (!draft)
        return nullptr;
    // Read once per card and given to both the controller and the sheet, so the two agree; a
    // change of the setting counts from the next card.
    const bool reduceMotion =
        m_services.reduceMotion ? m_services.reduceMotion() : ReducedMotion::shared().isOn();

    ShareDestinationRow* row = nullptr;
    // Both are needed because the row's dependencies are built by dereferencing them; with either
    // one null the card has no row.
    if (m_services.destinations && m_services.installedApps) {
        ShareDestinationRow::Dependencies rowDeps{*m_services.destinations, *m_services.installedApps};
        rowDeps.floating = m_services.panel.floating;
        rowDeps.topApplications = m_services.topApplications;
        rowDeps.category = m_services.category;
        row = new ShareDestinationRow(std::move(rowDeps));
    }

    MeetingShareSheet::Dependencies deps;
    deps.controller = m_services.controllers.create(*draft, reduceMotion);
    // Copied, not moved: the panel function below captures the same callback.
    deps.dismiss = close;
    deps.destinationRow = row;
    deps.warmPaper = m_services.warmPaper;
    deps.now = m_services.now;
    deps.reduceMotion = reduceMotion;
    deps.panels = m_services.panels;
    deps.webAddress = m_services.webAddress;
    // Taken before deps is moved into the sheet. Moving the unique_ptr leaves the controller at
    // its address, so the pointer still holds when makePanel runs.
    const ShareLinkController* controller = deps.controller.get();
    NoteExportPanel::Services panelServices = m_services.panel;
    // The row parameter goes unnamed because the captured pointer has the concrete type, whose
    // setters and signals are needed here.
    deps.makePanel = [panelServices, controller, row, close](QWidget* linkSection, QWidget*,
                                                                        QWidget* parentWidget) -> QWidget* {
        auto* panel = new NoteExportPanel(panelServices, parentWidget);
        const MeetingShareDraft& shared = controller->draft();
        panel->setNote(ShareSheetRules::cardTitle(shared.content), shared.content.summary,
                       ShareSheetRules::cardSubtitle(shared.recording));
        panel->setLinkSection(linkSection);
        QObject::connect(panel, &NoteExportPanel::dropAccepted, panel, [close] {
            if (close)
                close();
        });
        // Each successful link copy ends the panel's own copy caption.
        auto lastCopy = std::make_shared<QUuid>(controller->copyConfirmationID());
        // A state change alone does not mean a copy, so the ID is compared with the last one seen.
        // Seeded with A, a change that still reads A does nothing; the first that reads B calls
        // linkCopied() once.
        QObject::connect(controller, &ShareLinkController::stateChanged, panel, [panel, controller, lastCopy] {
            if (controller->copyConfirmationID() != *lastCopy) {
                *lastCopy = controller->copyConfirmationID();
                panel->linkCopied();
            }
        });
        if (row) {
            panel->setDestinationRow(row);
            // Read back from the panel, so the panel's setNote() above has to run first.
            row->setNote(panel->note());
            row->setAnchor(panel->card());
            row->setOnDropAccepted([close] {
                if (close)
                    close();
            });
            QObject::connect(row, &ShareDestinationRow::openStarted, panel,
                             [panel] { panel->noteOpenedInApplication(); });
            QObject::connect(row, &ShareDestinationRow::openFailed, panel,
                             [panel](const QString& message) { panel->setExportError(message); });
            QObject::connect(row, &ShareDestinationRow::openingChanged, panel, &NoteExportPanel::setOpeningApp);
            QObject::connect(row, &ShareDestinationRow::searchShownChanged, panel,
                             &NoteExportPanel::setShowingAppSearch);
            QObject::connect(panel, &NoteExportPanel::draggingNoteChanged, row, &ShareDestinationRow::setDraggingNote);
        }
        return panel;
    };

    auto* sheet = new MeetingShareSheet(std::move(deps), parent);
    // The panel already exists here, since the sheet's constructor ran makePanel; the search finds
    // it nested inside the scrolled content.
    if (auto* panel = sheet->findChild<NoteExportPanel*>()) {
        // Clicks beside the card are ignored while the note is dragged or the search is open.
        QObject::connect(panel, &NoteExportPanel::outsideDismissalGuardChanged, sheet, [sheet](bool guarded) {
            sheet->setProperty(MeetingShareLayer::kOutsideDismissalSuspended, guarded);
        });
    }
    return sheet;
}

} // namespace velm

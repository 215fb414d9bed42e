/*
 * Builds what every share sheet has in common and hands out the factory that makes the cards. The
 * pointer query and the picture cache come first, then the floating note panel, then the card
 * factory, which keeps plain pointers to them. The header declares them in that order, so the
 * factory is destroyed first.
 */
#include "app/MeetingShareSheetWiring.h"

#include "app/MeetingShareServices.h"
#include "app/ModeActivationWiring.h"
#include "platform/linux/X11PointerQuery.h"
#include "ui/kit/CompositorStatus.h"
#include "ui/meeting/share/FloatingNotePanelController.h"
#include "ui/meeting/share/MeetingShareCardFactory.h"
#include "ui/meeting/share/NoteCardBitmapCache.h"

#include <QGuiApplication>

namespace velm {

MeetingShareSheetWiring::MeetingShareSheetWiring(Dependencies dependencies)
    : m_pointer(std::make_unique<X11PointerQuery>()), m_bitmaps(std::make_unique<NoteCardBitmapCache>())
{
    // One set of drag services, copied into both the floating panel and the cards, so both follow
    // the same pointer and compositing status.
    MeetingNoteDragSource::Services drag;
    drag.pointer = m_pointer.get();
    drag.compositing = &CompositorStatus::shared();

    FloatingNotePanelController::Services floating;
    floating.drag = drag;
    floating.bitmaps = m_bitmaps.get();
    floating.compositing = &CompositorStatus::shared();
    m_floating = std::make_unique<FloatingNotePanelController>(std::move(floating));
    // Coming back to this application closes the floating note.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, m_floating.get(),
                     &FloatingNotePanelController::applicationStateChanged);

    MeetingShareCardFactory::Services services{*dependencies.share.controllers};
    services.panel.pasteboard = &dependencies.pasteboard;
    services.panel.bitmaps = m_bitmaps.get();
    services.panel.floating = m_floating.get();
    services.panel.drag = drag;
    services.destinations = dependencies.share.destinations.get();
    services.installedApps = dependencies.installedApps;
    // Without a database topApplications stays unset, which is different from a function returning
    // an empty list.
    if (DatabaseManager* database = dependencies.database) {
        services.topApplications = [database](int limit) {
            QStringList names = ModeActivationWiring::topAppNames(*database);
            // A negative limit means no limit. With 8 names, a limit of 5 keeps the first 5 and 0
            // keeps none; 3 names stay 3.
            if (limit >= 0 && names.size() > limit)
                names.resize(limit);
            return names;
        };
    }
    services.category = [&share = dependencies.share](const QString& lowerName) {
        return share.catalogueCategory(lowerName);
    };
    m_cards = std::make_unique<MeetingShareCardFactory>(std::move(services));
}

MeetingShareSheetWiring::~MeetingShareSheetWiring() = default;

MeetingShareLayer::CardFactory MeetingShareSheetWiring::cardFactory() const
{
    return m_cards->cardFactory();
}

} // namespace velm

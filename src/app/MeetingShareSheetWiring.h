#pragma once

#include "ui/meeting/window/MeetingShareLayer.h"

#include <memory>

namespace velm {

class ActivationAppSource;
class DatabaseManager;
class FloatingNotePanelController;
class MeetingShareCardFactory;
class NoteCardBitmapCache;
class Pasteboard;
class PointerQuery;
struct MeetingShareServices;

/// The meeting windows' share sheet in the running application: one
/// floating note panel and one card picture cache for every sheet, the
/// pointer the note's drag follows, and the factory the windows' share
/// slot is given. Built with the meeting views and kept as long as the
/// windows. Main thread only.
class MeetingShareSheetWiring {
public:
    struct Dependencies {
        MeetingShareServices& share;
        Pasteboard& pasteboard;
        /// The installed applications the sheet's search offers; none: no destination row.
        ActivationAppSource* installedApps = nullptr;
        /// Where the applications most dictated into are read; none: no such list.
        DatabaseManager* database = nullptr;
    };

    explicit MeetingShareSheetWiring(Dependencies dependencies);
    ~MeetingShareSheetWiring();
    MeetingShareSheetWiring(const MeetingShareSheetWiring&) = delete;
    MeetingShareSheetWiring& operator=(const MeetingShareSheetWiring&) = delete;

    /// For the meeting windows' share slot; valid while this lives.
    MeetingShareLayer::CardFactory cardFactory() const;

private:
    std::unique_ptr<PointerQuery> m_pointer;
    std::unique_ptr<NoteCardBitmapCache> m_bitmaps;
    std::unique_ptr<FloatingNotePanelController> m_floating;
    std::unique_ptr<MeetingShareCardFactory> m_cards;
};

} // namespace velm

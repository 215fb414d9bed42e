#pragma once

#include "ui/meeting/share/NoteExportPanel.h"
#include "ui/meeting/window/MeetingShareLayer.h"

#include <QString>

#include <functional>
#include <optional>

namespace velm {

class ActivationAppSource;
class MeetingNoteApps;
class MeetingShareSheet;
class MeetingViewModel;
class PanelEnvironment;
class ShareLinkControllerFactory;

/// Makes the share sheet for a meeting window's share draft: its link
/// controller, the note export panel around the link section, and the
/// destination row, wired to one another. The composition root builds one
/// from the share services and hands `cardFactory()` to the meeting
/// windows. Main thread only.
class MeetingShareCardFactory {
public:
    struct Services {
        ShareLinkControllerFactory& controllers;
        NoteExportPanel::Services panel;
        /// The destinations; none: the row is left out.
        const MeetingNoteApps* destinations = nullptr;
        ActivationAppSource* installedApps = nullptr;
        /// Worker thread: the applications most dictated into, most first.
        std::function<QStringList(int limit)> topApplications;
        std::function<std::optional<QString>(const QString&)> category;
        PanelEnvironment* panels = nullptr;
        /// Empty: the desktop's reduce-motion setting.
        std::function<bool()> reduceMotion;
        /// Empty: the paper renderer's warm-up.
        std::function<void()> warmPaper;
        /// The reveal's clock; empty: the system clock.
        std::function<QDateTime()> now;
        QString webAddress;
    };

    explicit MeetingShareCardFactory(Services services);

    MeetingShareSheet* makeCard(QWidget* parent, MeetingViewModel& model, std::function<void()> close) const;
    /// For MeetingWindowView's dependencies; the factory must outlive the windows.
    MeetingShareLayer::CardFactory cardFactory() const;

private:
    Services m_services;
};

} // namespace velm

#pragma once

#include "history/MeetingSummaryOutput.h"
#include "history/Recording.h"

#include <QString>

#include <optional>

namespace velm {

class MeetingViewModel;
struct MeetingViewModelServices;

/// Keeps the published links of one window's meeting up to date with what
/// the user does to it: the name and the notes are sent again in the
/// background. Main thread only.
class MeetingShare {
public:
    /// The services the links are published through.
    class Port {
    public:
        virtual const MeetingViewModelServices& services() const = 0;

    protected:
        ~Port() = default;
    };

    MeetingShare(MeetingViewModel& model, Port& port);
    MeetingShare(const MeetingShare&) = delete;
    MeetingShare& operator=(const MeetingShare&) = delete;

    /// Brings the published link of the shown notes up to date: after
    /// 0.8 s of quiet for edits, at once for regenerated notes. Failures are
    /// logged; a link the service no longer knows is removed.
    void scheduleShareUpdate(const Recording& recording, const std::optional<QString>& templateKey,
                             const std::optional<MeetingSummaryOutput>& output, bool debounced);
    std::optional<QString> shareTemplateName(const QString& key, const Recording& recording) const;

private:
    MeetingViewModel& m_model;
    Port& m_port;
};

} // namespace velm

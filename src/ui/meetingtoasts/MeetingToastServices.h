#pragma once

#include "cloud/MeetingLinks.h"
#include "ui/meetingtoasts/MeetingToastMenu.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

namespace velm {

class DelayScheduler;

/// The meeting notes templates the record menu offers. Main thread only.
class MeetingTemplateSource {
public:
    virtual ~MeetingTemplateSource() = default;
    /// Every template but the built-in default one, in the store's order.
    virtual QList<MeetingTemplateInfo> customTemplates() const = 0;
};

/// The meeting session's choice of notes template. Main thread only.
class MeetingTemplateSelection {
public:
    virtual ~MeetingTemplateSelection() = default;
    /// None chooses the default template.
    virtual void setSelectedTemplateKey(const std::optional<QString>& key) = 0;
};

/// The call meeting detection confirmed as joined. Main thread only.
class ConfirmedCallSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<ConfirmedCallSignal> confirmedCall() const = 0;

signals:
    void confirmedCallChanged();
};

/// What the toast views and the window controller take from outside: the
/// clock and timers (tests step them by hand) and the template services,
/// either of which may be missing (no templates offered, no choice kept).
struct MeetingToastEnvironment {
    DelayScheduler* scheduler = nullptr; ///< null: Qt timers
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    const MeetingTemplateSource* templates = nullptr;
    MeetingTemplateSelection* templateSelection = nullptr;

    DelayScheduler& delays() const;
};

} // namespace velm

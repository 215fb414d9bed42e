#pragma once

#include "ui/settings/SettingsCard.h"

#include <QPointer>

class QLabel;

namespace velm {

class CalendarServiceSource;
class ConfigurationToggle;
class UserDefaults;
class VelmoSegmentedPicker;

/// The meeting settings sheet's "Notifications" card: what happens when a
/// meeting is detected (off, a prompt, automatic recording), stored under
/// "meetingDetectionMode" as it is chosen, and the calendar switch, which
/// asks the calendar service for access. Linux asks nobody for calendar
/// access: a refused switch goes back off and says that no calendar was
/// found and where calendars are read from. Main thread only.
class MeetingsConfigurationView : public SettingsGroup {
    Q_OBJECT
public:
    /// Both outlive the view.
    struct Dependencies {
        UserDefaults& defaults;
        CalendarServiceSource& calendar;
    };

    explicit MeetingsConfigurationView(Dependencies dependencies, QWidget* parent = nullptr);
    ~MeetingsConfigurationView() override;

    VelmoSegmentedPicker* detectionPicker() const { return m_picker; }
    ConfigurationToggle* calendarToggle() const { return m_toggle; }
    /// The "no calendar found" line; shown after a refused switch.
    QLabel* deniedLabel() const { return m_denied; }

    bool calendarEnabled() const;
    bool calendarDenied() const { return m_calendarDenied; }
    /// An enable request is under way.
    bool isAskingCalendar() const { return m_asking > 0; }

    static QString recordingSuggestionHelp();
    static QString calendarHelp();
    static QString deniedText(const QString& folder);

signals:
    /// The switch's request finished (granted or not).
    void calendarRequestFinished(bool granted);

private:
    void calendarToggled(bool on);
    void turnCalendarOn();
    void switchCalendarOff();
    void showStoredMode();
    void setCalendarDenied(bool denied);

    Dependencies m_deps;
    VelmoSegmentedPicker* m_picker = nullptr;
    ConfigurationToggle* m_toggle = nullptr;
    QLabel* m_denied = nullptr;
    bool m_calendarDenied = false;
    bool m_suppressNextCalendarToggleChange = false;
    int m_asking = 0;
};

} // namespace velm

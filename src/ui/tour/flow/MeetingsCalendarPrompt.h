#pragma once

#include "ui/onboarding/kit/OnboardingPermissionCard.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class MeetingsCalendarConnection;
class OnboardingKnobs;
class UserDefaults;

/// The calendar row of the meetings tour: the onboarding permission card
/// filled for the calendar, at most 400 points wide. It shows the
/// connection's state (its own button is never shown: the tour's main
/// button asks), its detail follows the detection mode live, and while it
/// is on screen the connection watches for a calendar becoming available.
/// Main thread only.
class MeetingsCalendarPrompt : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kMaximumWidth = 400;

    /// Everything outlives the row.
    MeetingsCalendarPrompt(MeetingsCalendarConnection& connection, UserDefaults& defaults, OnboardingKnobs& knobs,
                           QWidget* parent = nullptr);
    ~MeetingsCalendarPrompt() override;

    OnboardingPermissionCard* card() const { return m_card; }
    /// The card's content for the connection's state and the stored mode.
    static OnboardingPermissionRow rowFor(bool connected, bool requested, const QString& storedMode);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    MeetingsCalendarConnection& m_connection;
    UserDefaults& m_defaults;
    OnboardingPermissionCard* m_card;
};

} // namespace velm

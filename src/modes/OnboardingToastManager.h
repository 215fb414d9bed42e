#pragma once

#include "modes/Mode.h"
#include "modes/OnboardingToastItem.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>

namespace velm {

class NotificationCenter;
class OnboardingToastStore;
class UserDefaults;

/// Decides which onboarding toasts a page shows and dismisses those whose
/// suggestion the user has already followed. Started once at launch, it
/// re-applies its rules on every "modesUpdated" and "settingsUpdated".
/// Main thread only.
class OnboardingToastManager : public QObject {
    Q_OBJECT
public:
    static constexpr auto kFirstLaunchKey = "onboardingFirstLaunchDate";

    struct Dependencies {
        UserDefaults& defaults;
        NotificationCenter& notifications;
        OnboardingToastStore& store;
        /// The mode manager's modes.
        std::function<QList<Mode>()> modes;
        /// The current time; null: the system clock.
        std::function<QDateTime()> now;
    };

    /// A toast the user has made pointless.
    struct AutoDismissRule {
        QString toastID;
        std::function<bool(const QList<Mode>& modes)> shouldDismiss;
    };

    explicit OnboardingToastManager(Dependencies dependencies, QObject* parent = nullptr);

    OnboardingToastStore& store() const { return m_deps.store; }
    /// Records the first-launch date, applies the rules and starts
    /// following mode and settings changes. Runs once; later calls do nothing.
    void start();
    /// The items not dismissed and not newer than the user's first launch.
    QList<OnboardingToastItem> visibleToasts(const QList<OnboardingToastItem>& items);
    /// The recorded first-launch date; recorded as now when missing or unreadable.
    QDateTime firstLaunchDate();
    void applyAutoDismissRules();

    static const QList<AutoDismissRule>& autoDismissRules();

signals:
    /// The dismissed set changed; sent one main-loop turn after the store's.
    void changed();

private:
    QDateTime now() const;

    Dependencies m_deps;
    bool m_started = false;
};

} // namespace velm

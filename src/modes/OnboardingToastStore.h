#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

namespace velm {

class UserDefaults;

/// The onboarding toasts the user has dismissed, kept under
/// "dismissedOnboardingToasts" as the ids sorted and joined with commas. The
/// set follows that value both ways: each change is saved at once, and a
/// value stored by another writer is read back and published on the next
/// main-loop turn. Main thread only.
class OnboardingToastStore : public QObject {
    Q_OBJECT
public:
    static constexpr auto kDismissedKey = "dismissedOnboardingToasts";

    explicit OnboardingToastStore(UserDefaults& defaults, QObject* parent = nullptr);

    const QSet<QString>& dismissed() const { return m_dismissed; }
    bool isDismissed(const QString& id) const { return m_dismissed.contains(id); }
    /// Records a dismissal; an id already dismissed writes nothing.
    void dismiss(const QString& id);
    /// Brings every toast back; an empty set writes nothing.
    void reset();

    /// The ids of a stored value: split at commas, empty pieces dropped;
    /// anything but text reads as none.
    static QSet<QString> parse(const QVariant& stored);
    /// The stored form: sorted, joined with single commas.
    static QString format(const QSet<QString>& ids);

signals:
    void dismissedChanged();

private:
    void save();

    UserDefaults& m_defaults;
    QSet<QString> m_dismissed;
};

} // namespace velm

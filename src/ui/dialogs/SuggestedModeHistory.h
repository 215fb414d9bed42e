#pragma once

#include "ui/dialogs/SuggestedMode.h"

#include <QObject>
#include <QSet>

namespace velm {

class UserDefaults;

/// Which mode offers the user dismissed, kept across launches as one Boolean
/// per offer under its dismissal key. Main thread only.
class SuggestedModeHistory : public QObject {
    Q_OBJECT
public:
    /// `defaults` must outlive this.
    SuggestedModeHistory(UserDefaults& defaults, const QList<SuggestedMode>& suggestions = SuggestedMode::all(),
                         QObject* parent = nullptr);

    const QSet<QString>& dismissedIDs() const { return m_dismissedIDs; }
    bool isDismissed(const SuggestedMode& suggestion) const { return m_dismissedIDs.contains(suggestion.id); }
    /// Stores the dismissal first, then publishes it.
    void dismiss(const SuggestedMode& suggestion);
    void restore(const SuggestedMode& suggestion);

signals:
    void dismissedIDsChanged();

private:
    UserDefaults& m_defaults;
    QSet<QString> m_dismissedIDs;
};

} // namespace velm

#pragma once

#include "shell/WhatsNewItem.h"

#include <QObject>
#include <QSet>

namespace velm {

class UserDefaults;

/// Which feature cards the user has closed, kept in the user defaults under
/// "whatsNewDismissedIDs" (a sorted array of ids) and followed when another
/// writer changes that value. Main thread only.
class WhatsNewStore : public QObject {
    Q_OBJECT
public:
    static constexpr auto kDismissedIDsKey = "whatsNewDismissedIDs";
    static constexpr int kMaxVisible = 3;

    explicit WhatsNewStore(UserDefaults& defaults, QObject* parent = nullptr);

    const QSet<QString>& dismissedIDs() const { return m_dismissedIDs; }
    /// The newest three items less the dismissed ones; the fourth never moves up.
    QList<WhatsNewItem> visibleItems() const;
    void dismiss(const WhatsNewItem& item);

signals:
    void dismissedIDsChanged();

private:
    QSet<QString> readStored() const;

    UserDefaults& m_defaults;
    QSet<QString> m_dismissedIDs;
};

} // namespace velm

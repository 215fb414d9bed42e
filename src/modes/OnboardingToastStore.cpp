/*
 * Keeps a set of dismissed ids in memory and mirrors it to one user-defaults value. An edit
 * changes the set, saves it and then emits dismissedChanged. A value arriving from the defaults
 * takes a queued path and emits only when it differs from the set. parse and format translate
 * between the set and its text.
 */
#include "modes/OnboardingToastStore.h"

#include "util/UserDefaults.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace velm {

OnboardingToastStore::OnboardingToastStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_dismissed(parse(defaults.value(QLatin1String(kDismissedKey))))
{
    defaults.observe(QLatin1String(kDismissedKey), this, [this](const QVariant& value) {
        // Our own saves come back here too; they find equal sets.
        const QSet<QString> stored = parse(value);
        QMetaObject::invokeMethod(
            this,
            [this, stored] {
                // Compared when the queued call runs, not when the value arrived, so an edit made
                // in between counts.
                if (stored == m_dismissed)
                    return;
                m_dismissed = stored;
                emit dismissedChanged();
            },
            Qt::QueuedConnection);
    });
}

QSet<QString> OnboardingToastStore::parse(const QVariant& stored)
{
    QString text;
    if (stored.typeId() == QMetaType::QString)
        text = stored.toString();
    else if (stored.typeId() == QMetaType::QStringList)
        text = stored.toStringList().join(QLatin1Char(',')); // how a settings file reads unquoted commas
    else
        return {};
    QSet<QString> ids;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.insert(piece);
    return ids;
}

QString OnboardingToastStore::format(const QSet<QString>& ids)
{
    // A QSet has no fixed order; sorting gives equal sets the same text, so "b,a" is saved again
    // as "a,b".
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(QLatin1Char(','));
}

void OnboardingToastStore::dismiss(const QString& id)
{
    if (m_dismissed.contains(id))
        return;
    m_dismissed.insert(id);
    save();
    emit dismissedChanged();
}

void OnboardingToastStore::reset()
{
    if (m_dismissed.isEmpty())
        return;
    m_dismissed.clear();
    save();
    emit dismissedChanged();
}

void OnboardingToastStore::save()
{
    m_defaults.setValue(QLatin1String(kDismissedKey), format(m_dismissed));
}

} // namespace velm

#include "modes/FeatureAnnouncement.h"

#include "util/UserDefaults.h"

namespace velm {

QString FeatureAnnouncement::seenDefaultsKey() const
{
    return QLatin1String(kSeenKeyPrefix) + seenGroup.value_or(id);
}

bool FeatureAnnouncement::isSeen(const UserDefaults& defaults) const
{
    // Settings files give texts back for booleans; only a true (or its text
    // form "true") counts, never a number or another word.
    const QVariant value = defaults.value(seenDefaultsKey());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString)
        return value.toString() == QLatin1String("true");
    return false;
}

void FeatureAnnouncement::markSeen(UserDefaults& defaults) const
{
    defaults.setValue(seenDefaultsKey(), true);
}

} // namespace velm

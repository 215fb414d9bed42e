/*
 * Reads identifiers by the exact type stored in the variant, without conversion, so text spelling
 * an identifier gives nullopt, while an empty list gives an empty list.
 */
#include "ui/meeting/window/MeetingRecordingDeletion.h"

namespace velm {

std::optional<QList<QUuid>> deletedRecordingIDs(const QVariant& object)
{
    if (object.metaType() == QMetaType::fromType<QUuid>())
        return QList<QUuid>{object.value<QUuid>()};
    if (object.metaType() == QMetaType::fromType<QList<QUuid>>())
        return object.value<QList<QUuid>>();
    if (object.metaType() == QMetaType::fromType<QVariantList>()) {
        QList<QUuid> ids;
        for (const QVariant& item : object.toList()) {
            // One item of another type voids the whole list, not just itself.
            if (item.metaType() != QMetaType::fromType<QUuid>())
                return std::nullopt;
            ids.append(item.value<QUuid>());
        }
        return ids;
    }
    return std::nullopt;
}

} // namespace velm

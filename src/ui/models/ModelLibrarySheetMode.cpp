/*
 * Builds a sheet's id from its kind and model, such as "detail-a" for model id "a".
 */
#include "ui/models/ModelLibrarySheetMode.h"

namespace velm {

QString ModelLibrarySheetMode::id() const
{
    switch (m_kind) {
    // The factory functions give both of these kinds a model, so m_model holds one here.
    case Kind::detail: return QStringLiteral("detail-") + m_model->id;
    case Kind::editCustom: return QStringLiteral("editCustom-") + m_model->id;
    case Kind::createCustom: break;
    }
    return QStringLiteral("createCustom");
}

} // namespace velm

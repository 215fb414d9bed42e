/*
 * Feeds the search list from a plain list of applications that is replaced as a whole on each
 * refilter, and looks up a row's icon when the view asks for it.
 */
#include "ui/meeting/share/ShareAppSearchModel.h"

#include "ui/content/InstalledAppIconIndex.h"
#include "ui/meeting/share/NoteAppIcon.h"

namespace velm {

void ShareAppSearchModel::setApps(QList<ActivationApp> apps)
{
    beginResetModel();
    m_apps = std::move(apps);
    endResetModel();
}

int ShareAppSearchModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_apps.size());
}

// Icons are cached by desktop file path and outlive setApps(), so typing does not read them again.
// The generic fallback is cached too, so a failed read is not repeated.
QVariant ShareAppSearchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_apps.size())
        return {};
    const ActivationApp& app = m_apps.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return app.displayName.isEmpty() ? app.name : app.displayName;
    case Qt::DecorationRole: {
        auto found = m_icons.find(app.desktopFilePath);
        if (found == m_icons.end()) {
            QIcon icon = NoteAppIcon::entryIcon(app.desktopFilePath);
            // An entry without a readable icon gets the generic application icon.
            found = m_icons.insert(app.desktopFilePath, icon.isNull() ? InstalledAppIconIndex::genericIcon() : icon);
        }
        return *found;
    }
    default:
        return {};
    }
}

} // namespace velm

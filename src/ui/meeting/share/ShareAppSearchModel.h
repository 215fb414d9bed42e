#pragma once

#include "ui/activation/ActivationApp.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>

namespace velm {

/// The rows of the application search: one application each, with its
/// desktop entry's icon read when the row is first drawn. Main thread only.
class ShareAppSearchModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setApps(QList<ActivationApp> apps);
    const QList<ActivationApp>& apps() const { return m_apps; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<ActivationApp> m_apps;
    mutable QHash<QString, QIcon> m_icons;
};

} // namespace velm

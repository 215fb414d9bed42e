#pragma once

#include "ui/activation/ActivationApp.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velm {

/// A built-in group of applications and sites that the picker adds at once.
struct ActivationCategory {
    QString id;
    /// The English label; shown through name().
    const char* englishName = "";
    QString symbol;
    QSet<QString> appInfoCategories;
    /// Query domains, in order.
    QStringList sites;

    /// The label in the user's language.
    QString name() const;

    /// The applications of `apps` (in order) whose catalogue entry, looked up
    /// by catalogue key, has a category of this one's set.
    QList<ActivationApp> matchingApps(const QList<ActivationApp>& apps, const ActivationCatalogue& catalogue) const;

    /// The ten categories, in order; built once.
    static const QList<ActivationCategory>& builtIn();
    /// The catalogue categories of text-editing applications.
    static const QSet<QString>& textEditingAppCategories();
    /// The built-in category with `id`, or null.
    static const ActivationCategory* withId(const QString& id);
};

} // namespace velm

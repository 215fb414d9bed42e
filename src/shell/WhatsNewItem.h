#pragma once

#include "catalog/IntelligenceProvider.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace velm {

/// One feature announcement. The settings page a card opens is named by its
/// tab key ("meetings", "audio", "modelLibrary", "modes", "history",
/// "configuration").
struct WhatsNewItem {
    QString id;
    QDateTime date;
    QString title;
    QString description;
    IntelligenceProvider provider;
    std::optional<QString> actionTab;
    std::optional<QUrl> actionURL;

    bool operator==(const WhatsNewItem&) const = default;

    /// Every item, newest first; equal dates keep their declared order. Built
    /// once, thread-safe.
    static const QList<WhatsNewItem>& all();

    /// The date line the cards print: "October 15, 2026" for English, else
    /// the language's own long date without the weekday.
    static QString formattedDate(const QDateTime& date, const QString& languageCode);
};

} // namespace velm

#pragma once

#include "modes/Settings.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velm {

/// What the vocabulary list needs from one state of the settings: the rows
/// in store order, the visit's order, the rows in that order and those the
/// query keeps. Plain data and pure functions, so that a list of tens of
/// thousands of rows can be worked out on a worker thread and handed to the
/// page whole.
struct VocabularyListBuild {
    struct Input {
        QStringList vocabulary;
        QList<Replacement> replacements;
        /// The rows the page shows now, in store order.
        QList<SettingsTextItem> previousRows;
        QStringList sessionOrder;
        /// Whether the page is visited: new rows then go on top.
        bool onScreen = false;
        QString query;
    };

    /// False when the rows are the ones the page has: nothing else is set.
    bool changed = false;
    QList<SettingsTextItem> storeRows;
    QStringList sessionOrder;
    QList<SettingsTextItem> orderedItems;
    QList<SettingsTextItem> filteredItems;

    static VocabularyListBuild make(const Input& input);
};

} // namespace velm

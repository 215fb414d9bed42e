#pragma once

#include "meeting/notes/MeetingTemplate.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

namespace velm {

/// The rows of the template menu and the template button's display, as
/// plain values: the widgets draw them, tests read them.
struct MeetingTemplateMenu {
    enum class RowKind { defaultSummary, starredTemplate, allTemplates, newTemplate, regenerate };

    struct Row {
        RowKind kind = RowKind::defaultSummary;
        /// The hover and press-and-drag key; the default summary's is empty.
        QString key;
        QString label;
        QString icon;
        bool checked = false;
        /// Only the default summary and template rows can be chosen by press-and-drag.
        bool registersFrame = false;
        /// The row opens the second section, under the separator.
        bool secondSection = false;
    };

    /// Which of the optional commands the window offers.
    struct Commands {
        bool viewTemplates = false;
        bool newTemplate = false;
        bool regenerate = false;
    };

    static constexpr auto kViewTemplatesKey = "__manage.view";
    static constexpr auto kNewTemplateKey = "__manage.new";
    static constexpr auto kRegenerateKey = "__manage.regenerate";
    static constexpr qreal kRowHeight = 31;
    static constexpr qreal kWidth = 200;

    static QList<Row> rows(const QList<MeetingTemplate>& starred, const std::optional<QString>& selectedKey,
                           Commands commands);

    /// The menu content's size for those rows: 31 points a row, 5 of padding
    /// per section and 1 for the separator.
    static QSizeF contentSize(const QList<Row>& rows);

    /// The press-and-drag key turned into a template choice: the empty key
    /// is the default summary (none).
    static std::optional<QString> choiceForKey(const QString& key);

    struct Display {
        QString icon;
        QString name;
    };

    /// The template the window shows: the template found for the key, else
    /// the name stored with the recording, else "Summary".
    static Display display(const std::optional<QString>& displayedKey, const std::optional<MeetingTemplate>& found,
                           const QString& storedTemplateName);

    static QString accessibleName(const QString& displayName);
    static QString toolTip(const QString& displayName, bool summaryBusy);
};

} // namespace velm

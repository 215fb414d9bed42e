#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velm {

/// What choosing a toast menu entry means.
struct MeetingToastMenuKind {
    enum class Type { summaryTemplate, recordWithoutJoining, keepRecording, separator };
    Type type = Type::summaryTemplate;
    std::optional<QString> templateKey; ///< summaryTemplate: none is the default template

    friend bool operator==(const MeetingToastMenuKind&, const MeetingToastMenuKind&) = default;
};

/// One entry of a toast's pop-up menu; `symbol` names its image (empty: none).
struct MeetingToastMenuOption {
    QString title;
    QString symbol;
    MeetingToastMenuKind kind;
};

/// A meeting notes template as the record menu reads it.
struct MeetingTemplateInfo {
    QString key;
    QString name;
    QString iconName; ///< may be empty
    QString prompt;
};

/// The menus of the meeting toast. Pure functions.
namespace MeetingToastMenu {

/// The display name of a template: the stock names localised, others as they are.
QString templateDisplayName(const QString& name, const std::optional<QString>& key);

/// The record menu: "Record" and a separator only when the toast offers to
/// join and can record without joining, then "Summary", then each custom
/// template whose prompt is not blank.
QList<MeetingToastMenuOption> recordOptions(bool showsJoinAndRecord, bool canRecordWithoutJoining,
                                            const QList<MeetingTemplateInfo>& customTemplates);
/// The ended toast's menu: "Keep recording".
QList<MeetingToastMenuOption> endedOptions();

} // namespace MeetingToastMenu

} // namespace velm

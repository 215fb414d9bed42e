/*
 * Builds the option lists for a toast's menus: what to record with, and what to do once a meeting
 * has ended. Each option joins a translated title, an icon name and a kind, which may carry a
 * template key.
 */
#include "ui/meetingtoasts/MeetingToastMenu.h"

#include "ui/meetingtoasts/MeetingToastTexts.h"

#include <QCoreApplication>

namespace velm::MeetingToastMenu {

QString templateDisplayName(const QString& name, const std::optional<QString>& key)
{
    // A missing key counts as a match. With the name "Summary" and a key other than "default", the
    // name is returned as written, untranslated.
    auto keyIs = [&key](const char* stock) { return !key || *key == QLatin1String(stock); };
    if (name == QLatin1String("Summary") && keyIs("default"))
        return QCoreApplication::translate("MeetingTemplate", "Summary");
    if (name == QLatin1String("Email follow up") && keyIs("starter.email-follow-up"))
        return QCoreApplication::translate("MeetingTemplate", "Email follow up");
    if (name == QLatin1String("Action items") && keyIs("starter.action-items"))
        return QCoreApplication::translate("MeetingTemplate", "Action items");
    // Matched by name alone, whatever the key.
    if (name == QLatin1String("New template"))
        return QCoreApplication::translate("MeetingTemplate", "New template");
    return name;
}

QList<MeetingToastMenuOption> recordOptions(bool showsJoinAndRecord, bool canRecordWithoutJoining,
                                            const QList<MeetingTemplateInfo>& customTemplates)
{
    using Type = MeetingToastMenuKind::Type;
    QList<MeetingToastMenuOption> options;
    // The separator is added together with the entry above it, so the list never opens with a lone
    // line.
    if (showsJoinAndRecord && canRecordWithoutJoining) {
        options.append({QCoreApplication::translate("MeetingToast", "Record"),
                        QStringLiteral("record.circle"),
                        {Type::recordWithoutJoining, std::nullopt}});
        options.append({QString(), QString(), {Type::separator, std::nullopt}});
    }
    // This entry is present even without custom templates and carries no key, while those below
    // pass on their own.
    options.append({QCoreApplication::translate("MeetingToast", "Summary"),
                    QStringLiteral("doc.text.fill"),
                    {Type::summaryTemplate, std::nullopt}});
    for (const MeetingTemplateInfo& info : customTemplates) {
        if (info.prompt.trimmed().isEmpty())
            continue; // nothing to write notes with
        // The name is translated first and then put through oneLine. A template without an icon
        // gets the one the summary uses.
        options.append({MeetingToastTexts::oneLine(templateDisplayName(info.name, info.key)),
                        info.iconName.isEmpty() ? QStringLiteral("doc.text.fill") : info.iconName,
                        {Type::summaryTemplate, info.key}});
    }
    return options;
}

QList<MeetingToastMenuOption> endedOptions()
{
    return {{QCoreApplication::translate("MeetingToast", "Keep recording"),
             QStringLiteral("record.circle"),
             {MeetingToastMenuKind::Type::keepRecording, std::nullopt}}};
}

} // namespace velm::MeetingToastMenu

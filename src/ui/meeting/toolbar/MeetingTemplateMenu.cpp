/*
 * Works out what the template menu lists and what the template button shows, as values without
 * widgets. rows builds the entries from top to bottom, contentSize takes the height from those
 * same rows, and choiceForKey turns a picked key back into a template choice. display,
 * accessibleName and toolTip serve the button.
 */
#include "ui/meeting/toolbar/MeetingTemplateMenu.h"

#include "ui/kit/SymbolIcons.h"

#include <QCoreApplication>

namespace velm {

namespace {

// There is no tr() here because the struct is not a QObject, so the translation context is named
// by hand.
QString menuText(const char* text)
{
    return QCoreApplication::translate("MeetingTemplateMenu", text);
}

QString templateIconOrDefault(const QString& icon)
{
    // A template may name a symbol this build does not draw (templates sync
    // between machines): it gets the document symbol, so no row stands
    // without an icon among rows that have one.
    return icon.isEmpty() || SymbolIcons::resourcePath(icon).isEmpty() ? QStringLiteral("doc.text") : icon;
}

} // namespace

QList<MeetingTemplateMenu::Row> MeetingTemplateMenu::rows(const QList<MeetingTemplate>& starred,
                                                          const std::optional<QString>& selectedKey, Commands commands)
{
    QList<Row> result;
    // The last three values in each of these braces are checked, registersFrame and secondSection,
    // in Row's field order.
    result.append({RowKind::defaultSummary, QString(), menuText("Summary"), QStringLiteral("doc.text"),
                   !selectedKey.has_value(), true, false});
    for (const MeetingTemplate& entry : starred) {
        result.append({RowKind::starredTemplate, entry.key, MeetingTemplate::localizedName(entry.name, entry.key),
                       templateIconOrDefault(entry.iconName), selectedKey && *selectedKey == entry.key, true, false});
    }
    if (commands.viewTemplates)
        result.append({RowKind::allTemplates, QLatin1String(kViewTemplatesKey), menuText("All templates"),
                       QStringLiteral("rectangle.stack"), false, false, false});
    // Whichever command row comes first after the templates opens the second section, so just one
    // row carries the separator. Regenerate does so when New template is not offered.
    bool second = false;
    if (commands.newTemplate) {
        result.append({RowKind::newTemplate, QLatin1String(kNewTemplateKey), menuText("New template"),
                       QStringLiteral("plus"), false, false, true});
        second = true;
    }
    if (commands.regenerate)
        result.append({RowKind::regenerate, QLatin1String(kRegenerateKey), menuText("Regenerate"),
                       QStringLiteral("arrow.clockwise"), false, false, !second});
    return result;
}

QSizeF MeetingTemplateMenu::contentSize(const QList<Row>& rows)
{
    // The first section's padding is counted up front. The default row, two starred ones, New
    // template and Regenerate give 5 + 5 × 31 + 6 = 166.
    qreal height = 5;
    for (const Row& row : rows) {
        height += kRowHeight;
        if (row.secondSection)
            height += 5 + 1;
    }
    return {kWidth, height};
}

std::optional<QString> MeetingTemplateMenu::choiceForKey(const QString& key)
{
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

MeetingTemplateMenu::Display MeetingTemplateMenu::display(const std::optional<QString>& displayedKey,
                                                          const std::optional<MeetingTemplate>& found,
                                                          const QString& storedTemplateName)
{
    // An absent and an empty key both mean the default summary, and then neither the found
    // template nor the stored name counts.
    if (displayedKey && !displayedKey->isEmpty()) {
        if (found)
            return {templateIconOrDefault(found->iconName), MeetingTemplate::localizedName(found->name, found->key)};
        // Only a name is at hand for a template that was not found, so it is shown with the
        // document symbol.
        if (!storedTemplateName.isEmpty())
            return {QStringLiteral("doc.text"), MeetingTemplate::localizedName(storedTemplateName)};
    }
    return {QStringLiteral("doc.text"), menuText("Summary")};
}

QString MeetingTemplateMenu::accessibleName(const QString& displayName)
{
    return QCoreApplication::translate("MeetingTemplateMenu", "Change template, %1 selected").arg(displayName);
}

QString MeetingTemplateMenu::toolTip(const QString& displayName, bool summaryBusy)
{
    // The busy text replaces the hint about switching; the name goes in after translation, so a
    // language can put it anywhere in the sentence.
    if (summaryBusy)
        return QCoreApplication::translate("MeetingTemplateMenu", "Generating %1…").arg(displayName);
    return QCoreApplication::translate("MeetingTemplateMenu",
                                       "Showing %1 — switch, regenerate, or edit the summary templates")
        .arg(displayName);
}

} // namespace velm

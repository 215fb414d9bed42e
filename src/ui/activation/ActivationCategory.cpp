/*
 * Holds the fixed table of built-in categories and matches installed applications to them.
 * Matching takes two steps: an application's catalogue key leads to a category string, and that
 * string has to be in the set of the built-in entry. The table and the text-editing set are
 * function-local statics, built on first use and then shared by reference.
 */
#include "ui/activation/ActivationCategory.h"

#include <QCoreApplication>

namespace velm {

// Translated at each call, not when the table is built, so a translator installed later still
// takes effect. The context has to equal the one in the QT_TRANSLATE_NOOP marks below, or the
// lookup finds nothing and returns the English text.
QString ActivationCategory::name() const
{
    return QCoreApplication::translate("ActivationCategory", englishName);
}

QList<ActivationApp> ActivationCategory::matchingApps(const QList<ActivationApp>& apps,
                                                      const ActivationCatalogue& catalogue) const
{
    QList<ActivationApp> matching;
    // A category that lists only sites, such as "ai-chat", leaves here without applications.
    if (catalogue.isEmpty() || appInfoCategories.isEmpty())
        return matching;
    for (const ActivationApp& app : apps) {
        const auto entry = catalogue.constFind(app.catalogueKey);
        // An application without a catalogue entry is left out. One filed under "Text Editor
        // (Code)" matches both "text-editing" and "coding", since both sets hold that string.
        if (entry != catalogue.constEnd() && appInfoCategories.contains(*entry))
            matching.append(app);
    }
    return matching;
}

const QSet<QString>& ActivationCategory::textEditingAppCategories()
{
    static const QSet<QString> categories{QStringLiteral("Text Editor (Plain)"), QStringLiteral("Text Editor (Code)"),
                                          QStringLiteral("Document Editor"), QStringLiteral("Note Taking")};
    return categories;
}

const QList<ActivationCategory>& ActivationCategory::builtIn()
{
    // The values follow the member order of the struct: id, English label, symbol, catalogue
    // categories, sites. Empty braces in the last two places mean no applications or no sites. Set
    // strings are compared exactly, case included, with those of the catalogue.
    static const QList<ActivationCategory> table{
        {QStringLiteral("mail"),
         QT_TRANSLATE_NOOP("ActivationCategory", "Mail"),
         QStringLiteral("envelope.fill"),
         {QStringLiteral("Email")},
         {QStringLiteral("mail.google.com"), QStringLiteral("outlook.live.com"), QStringLiteral("mail.proton.me")}},
        {QStringLiteral("messaging"),
         QT_TRANSLATE_NOOP("ActivationCategory", "Messaging"),
         QStringLiteral("bubble.left.fill"),
         {QStringLiteral("Messaging (Work)"), QStringLiteral("Messaging (Personal)")},
         {}},
        {QStringLiteral("meetings"),
         QT_TRANSLATE_NOOP("ActivationCategory", "Meetings"),
         QStringLiteral("video.fill"),
         {QStringLiteral("Video Conferencing")},
         {}},
        {QStringLiteral("ai-chat"),
         QT_TRANSLATE_NOOP("ActivationCategory", "AI chat"),
         QStringLiteral("sparkles"),
         {},
         {QStringLiteral("chatgpt.com"), QStringLiteral("claude.ai"), QStringLiteral("gemini.google.com"),
          QStringLiteral("perplexity.ai")}},
        {QStringLiteral("text-editing"),
         QT_TRANSLATE_NOOP("ActivationCategory", "Text editing"),
         QStringLiteral("doc.text.fill"),
         textEditingAppCategories(),
         {QStringLiteral("docs.google.com"), QStringLiteral("notion.so")}},
        {QStringLiteral("coding"),
         QT_TRANSLATE_NOOP("ActivationCategory", "Coding"),
         QStringLiteral("chevron.left.forwardslash.chevron.right"),
         {QStringLiteral("Text Editor (Code)"), QStringLiteral("Development Tools"),
          QStringLiteral("Mobile Development")},
         {}},
        {QStringLiteral("terminal"),
         QT_TRANSLATE_NOOP("ActivationCategory", "Terminal"),
         QStringLiteral("terminal.fill"),
         {QStringLiteral("Terminal")},
         {}},
        {QStringLiteral("browsers"),
         QT_TRANSLATE_NOOP("ActivationCategory", "Browsers"),
         QStringLiteral("safari.fill"),
         {QStringLiteral("Web Browser")},
         {}},
        {QStringLiteral("social"),
         QT_TRANSLATE_NOOP("ActivationCategory", "Social media"),
         QStringLiteral("person.2.fill"),
         {QStringLiteral("Social Media")},
         {QStringLiteral("x.com"), QStringLiteral("linkedin.com"), QStringLiteral("facebook.com"),
          QStringLiteral("reddit.com")}},
        {QStringLiteral("design"),
         QT_TRANSLATE_NOOP("ActivationCategory", "Design"),
         QStringLiteral("paintpalette.fill"),
         {QStringLiteral("Design (UI/UX)"), QStringLiteral("Design (Vector)")},
         {}},
    };
    return table;
}

// The result points into the static table, so the caller must not delete it. Ids are compared with
// case: "mail" is found, "Mail" gives null.
const ActivationCategory* ActivationCategory::withId(const QString& id)
{
    for (const ActivationCategory& category : builtIn())
        if (category.id == id)
            return &category;
    return nullptr;
}

} // namespace velm

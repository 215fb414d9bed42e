/*
 * Reads the XKB rules into a map from layout description to languages, and reduces the languages
 * of given layouts to two-letter codes. readRegistry goes through the XML once and carries the
 * current layout's languages along for its variants. The overload that takes layout names looks
 * them up in such a map and hands the lists to the other one.
 */
#include "input/InputSourceLanguages.h"

#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>

namespace velm::InputSourceLanguages {

namespace {

// "deu" becomes "de"; a code that Qt does not know, or that has no two-letter form, comes back
// unchanged.
QString shortLanguageCode(const QString& iso639Part2)
{
    const QLocale::Language language = QLocale::codeToLanguage(iso639Part2, QLocale::ISO639Part2);
    const QString part1 =
        language == QLocale::AnyLanguage ? QString() : QLocale::languageToCode(language, QLocale::ISO639Part1);
    return part1.isEmpty() ? iso639Part2 : part1;
}

} // namespace

QHash<QString, QStringList> readRegistry(QIODevice& rulesXml)
{
    QHash<QString, QStringList> registry;
    QXmlStreamReader xml(&rulesXml);
    QStringList layoutLanguages;
    QString description;
    QStringList languages;
    bool inVariant = false;
    // atEnd() also turns true on an XML error, so a malformed file yields the entries completed
    // before it.
    while (!xml.atEnd()) {
        xml.readNext();
        const auto name = xml.name();
        if (xml.isStartElement()) {
            if (name == QLatin1String("layout")) {
                // Keeps the previous layout's languages from reaching this one's variants.
                layoutLanguages.clear();
                inVariant = false;
            } else if (name == QLatin1String("variant")) {
                inVariant = true;
            } else if (name == QLatin1String("configItem")) {
                description.clear();
                languages.clear();
            } else if (name == QLatin1String("description")) {
                description = xml.readElementText();
            } else if (name == QLatin1String("iso639Id")) {
                languages.append(shortLanguageCode(xml.readElementText().trimmed()));
            }
        } else if (xml.isEndElement()) {
            if (name == QLatin1String("configItem")) {
                // Relies on a layout's own configItem coming before its variants. With "deu"
                // listed for the layout, a variant without a list is stored with "de", while one
                // with its own list leaves the layout's untouched.
                if (!inVariant)
                    layoutLanguages = languages;
                if (!description.isEmpty())
                    registry.insert(description, languages.isEmpty() ? layoutLanguages : languages);
            } else if (name == QLatin1String("variant")) {
                inVariant = false;
            }
        }
    }
    return registry;
}

QHash<QString, QStringList> systemRegistry()
{
    QFile file(QStringLiteral("/usr/share/X11/xkb/rules/evdev.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readRegistry(file);
}

QSet<QString> keyboardLanguageCodes(const QList<QStringList>& sourceLanguages)
{
    QSet<QString> codes;
    for (const QStringList& languages : sourceLanguages)
        if (!languages.isEmpty() && languages.first().size() >= 2)
            codes.insert(languages.first().left(2).toLower());
    return codes;
}

QSet<QString> keyboardLanguageCodes(const QStringList& layoutNames, const QHash<QString, QStringList>& registry)
{
    QList<QStringList> sourceLanguages;
    for (const QString& name : layoutNames)
        sourceLanguages.append(registry.value(name));
    // An unknown name has added an empty list, which the other overload skips.
    return keyboardLanguageCodes(sourceLanguages);
}

} // namespace velm::InputSourceLanguages

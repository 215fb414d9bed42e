/*
 * Supplies the list of symbol names to choose from and turns a symbol name into words. The two
 * functions share no data, only the symbol strings, which have to match exactly for a listed
 * symbol to get its translated name. Names without an entry are turned into words from their own
 * text.
 */
#include "ui/kit/SymbolIconChoices.h"

#include <QCoreApplication>
#include <QHash>

namespace velm {

// The list is built on the first call and returned by reference, so later calls cost nothing and
// the reference stays valid until the program exits. Its order is the order callers receive.
const QStringList& SymbolIconChoices::all()
{
    static const QStringList options{"compass.drawing",   "text.book.closed.fill",
                                     "terminal.fill",     "graduationcap.fill",
                                     "theatermasks.fill", "film",
                                     "stethoscope",       "scroll.fill",
                                     "music.note.list",   "face.smiling",
                                     "text.bubble.fill",  "heart.rectangle.fill",
                                     "frying.pan.fill",   "pencil.and.outline",
                                     "translate",         "sailboat.fill",
                                     "eyeglasses",        "megaphone.fill",
                                     "briefcase.fill",    "triangle.fill",
                                     "diamond.fill",      "hexagon.fill",
                                     "bolt.fill",         "star.fill"};
    return options;
}

QString SymbolIconChoices::spokenName(const QString& symbol)
{
    // Holds the untranslated source texts: QT_TRANSLATE_NOOP only marks them for extraction, and
    // the lookup below translates on each call, so a translator installed later still takes
    // effect. The context string here must equal the one passed to translate, or the translation
    // is not found. A symbol added to the choices needs an entry here too, otherwise it gets the
    // untranslated fallback.
    static const QHash<QString, const char*> names{
        {"compass.drawing", QT_TRANSLATE_NOOP("SymbolIconChoices", "Compass")},
        {"text.book.closed.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Book")},
        {"terminal.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Terminal")},
        {"graduationcap.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Graduation cap")},
        {"theatermasks.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Theatre masks")},
        {"film", QT_TRANSLATE_NOOP("SymbolIconChoices", "Film")},
        {"stethoscope", QT_TRANSLATE_NOOP("SymbolIconChoices", "Stethoscope")},
        {"scroll.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Scroll")},
        {"music.note.list", QT_TRANSLATE_NOOP("SymbolIconChoices", "Music")},
        {"face.smiling", QT_TRANSLATE_NOOP("SymbolIconChoices", "Smiling face")},
        {"text.bubble.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Speech bubble")},
        {"heart.rectangle.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Heart")},
        {"frying.pan.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Frying pan")},
        {"pencil.and.outline", QT_TRANSLATE_NOOP("SymbolIconChoices", "Pencil")},
        {"translate", QT_TRANSLATE_NOOP("SymbolIconChoices", "Translate")},
        {"sailboat.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Sailboat")},
        {"eyeglasses", QT_TRANSLATE_NOOP("SymbolIconChoices", "Glasses")},
        {"megaphone.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Megaphone")},
        {"briefcase.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Briefcase")},
        {"triangle.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Triangle")},
        {"diamond.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Diamond")},
        {"hexagon.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Hexagon")},
        {"bolt.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Bolt")},
        {"star.fill", QT_TRANSLATE_NOOP("SymbolIconChoices", "Star")}};
    // A missing key yields a null pointer, which leads to the fallback.
    if (const char* name = names.value(symbol))
        return QCoreApplication::translate("SymbolIconChoices", name);
    // A stored icon outside the choices still reads as words.
    QString words = symbol;
    // Has to come before the dots are replaced, since the suffix is matched with its dot:
    // "cup.and.saucer.fill" becomes "cup.and.saucer", then "cup and saucer", and finally "Cup and
    // saucer".
    words.remove(QLatin1String(".fill"));
    words.replace(QLatin1Char('.'), QLatin1Char(' '));
    // An empty symbol, or one that is just ".fill", leaves no first character to capitalise and
    // returns an empty string.
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    return words;
}

} // namespace velm

#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QIODevice;

namespace velm {

/// The languages of the user's keyboard layouts, as the modes list and the
/// vocabulary capture use them.
namespace InputSourceLanguages {

/// The XKB rules registry ("evdev.xml"): every layout and variant, by its
/// description ("German", "English (Dvorak)"), to its languages as ISO 639-1
/// codes where one exists (ISO 639-2 otherwise). A variant without its own
/// list has its layout's.
QHash<QString, QStringList> readRegistry(QIODevice& rulesXml);

/// The registry of this machine; empty when it cannot be read.
QHash<QString, QStringList> systemRegistry();

/// Two-letter lower-case codes: the first language of every source that has
/// one of at least two characters.
QSet<QString> keyboardLanguageCodes(const QList<QStringList>& sourceLanguages);

/// The same for layouts named as the keymap names them ("English (US)");
/// unknown names add nothing.
QSet<QString> keyboardLanguageCodes(const QStringList& layoutNames, const QHash<QString, QStringList>& registry);

} // namespace InputSourceLanguages

} // namespace velm

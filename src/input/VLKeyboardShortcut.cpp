/*
 * Builds shortcut values, converts them to JSON and back, and spells them out as key-cap labels.
 * The defaults table, the settings reader and the mode bindings all start from make() and then
 * fill in what it leaves at zero. Saving puts storedObject() as compact JSON text under
 * storageKey(), and stored() reads that text back through fromStoredObject(). Only the key code,
 * modifiers, mouse buttons and modifier keys survive that trip, so the active and configurable
 * flags must be set again after loading. Mode bindings have a smaller JSON form that rejects
 * incomplete input.
 */
#include "input/VLKeyboardShortcut.h"

#include "input/KeyboardLayoutManager.h"
#include "input/ModifierFlags.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace velm {
namespace {

VLKeyboardShortcutName named(const char* text)
{
    return {QString::fromLatin1(text)};
}

// Drops entries that are not whole numbers instead of failing the list. toInteger() gives 0 for a
// fraction, so 1.5 is compared with 0.0 and skipped, while 4 equals 4.0 and stays: [4, 1.5, "x"]
// becomes {4}.
QList<int> integersOf(const QJsonArray& array)
{
    QList<int> values;
    for (const QJsonValue& value : array)
        if (value.isDouble() && value.toDouble() == double(value.toInteger()))
            values.append(int(value.toInteger()));
    return values;
}

// An absent list and an empty one both become [], so the difference is lost once stored.
QJsonArray arrayOf(const std::optional<QList<int>>& values)
{
    QJsonArray array;
    for (int value : values.value_or(QList<int>()))
        array.append(value);
    return array;
}

// Lowers everything first, so "PAGE UP" ends as "Page Up". Only white space starts a new word: a
// letter after a hyphen stays small.
QString capitalisedWords(const QString& text)
{
    QString result = text.toLower();
    bool startOfWord = true;
    for (QChar& character : result) {
        if (startOfWord && character.isLetter())
            character = character.toUpper();
        startOfWord = character.isSpace();
    }
    return result;
}

} // namespace

// loadOrder() and defaults() copy these constants on their first call, so neither may run from
// another file's static initialiser, where the names could still be empty.
const VLKeyboardShortcutName VLKeyboardShortcutName::toggleRecording = named("toggleRecording");
const VLKeyboardShortcutName VLKeyboardShortcutName::clickToTalk = named("clickToTalk");
const VLKeyboardShortcutName VLKeyboardShortcutName::pushToTalk = named("pushToTalk");
const VLKeyboardShortcutName VLKeyboardShortcutName::changeMode = named("changeMode");
const VLKeyboardShortcutName VLKeyboardShortcutName::cancelRecording = named("cancelRecording");
const VLKeyboardShortcutName VLKeyboardShortcutName::navigateUp = named("navigateUp");
const VLKeyboardShortcutName VLKeyboardShortcutName::navigateDown = named("navigateDown");
const VLKeyboardShortcutName VLKeyboardShortcutName::actionSubmit = named("actionSubmit");
const VLKeyboardShortcutName VLKeyboardShortcutName::firstMode = named("firstMode");
const VLKeyboardShortcutName VLKeyboardShortcutName::secondMode = named("secondMode");
const VLKeyboardShortcutName VLKeyboardShortcutName::thirdMode = named("thirdMode");
const VLKeyboardShortcutName VLKeyboardShortcutName::fourthMode = named("fourthMode");
const VLKeyboardShortcutName VLKeyboardShortcutName::fifthMode = named("fifthMode");
const VLKeyboardShortcutName VLKeyboardShortcutName::sixthMode = named("sixthMode");
const VLKeyboardShortcutName VLKeyboardShortcutName::seventhMode = named("seventhMode");
const VLKeyboardShortcutName VLKeyboardShortcutName::eighthMode = named("eighthMode");
const VLKeyboardShortcutName VLKeyboardShortcutName::ninthMode = named("ninthMode");
const VLKeyboardShortcutName VLKeyboardShortcutName::tenthMode = named("tenthMode");

// The prefix keeps a mode key from colliding with a fixed name: the key "firstMode" gives
// "modeShortcut_firstMode".
VLKeyboardShortcutName VLKeyboardShortcutName::modeShortcut(const QString& modeKey)
{
    return {QStringLiteral("modeShortcut_") + modeKey};
}

// Holds clickToTalk and pushToTalk too, which have no entry in defaults(): a lookup there by a
// name from this list can find nothing.
const QList<VLKeyboardShortcutName>& VLKeyboardShortcutName::loadOrder()
{
    static const QList<VLKeyboardShortcutName> names{
        toggleRecording, clickToTalk,  pushToTalk,  changeMode, cancelRecording, navigateUp,
        navigateDown,    actionSubmit, firstMode,   secondMode, thirdMode,       fourthMode,
        fifthMode,       sixthMode,    seventhMode, eighthMode, ninthMode,       tenthMode,
    };
    return names;
}

// The id differs on each call even for equal arguments, so it cannot tell whether two shortcuts
// are the same. userConfigurable and isActive stay false until the caller sets them.
VLKeyboardShortcut VLKeyboardShortcut::make(VLKeyboardShortcutName name, int keyCode, int modifiers)
{
    VLKeyboardShortcut shortcut;
    shortcut.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    shortcut.name = std::move(name);
    shortcut.carbonKeyCode = keyCode;
    shortcut.carbonModifiers = modifiers;
    return shortcut;
}

// Filled on the first call and shared from then on, so a copied entry carries the same id as the
// table's for the life of the process.
const QHash<VLKeyboardShortcutName, VLKeyboardShortcut>& VLKeyboardShortcut::defaults()
{
    static const QHash<VLKeyboardShortcutName, VLKeyboardShortcut> table = [] {
        QHash<VLKeyboardShortcutName, VLKeyboardShortcut> shortcuts;
        auto add = [&](const VLKeyboardShortcutName& name, int keyCode, int modifiers, bool configurable, bool active) {
            VLKeyboardShortcut shortcut = make(name, keyCode, modifiers);
            shortcut.userConfigurable = configurable;
            shortcut.isActive = active;
            shortcuts.insert(name, shortcut);
        };
        // Control+Option+Space: Option+Space alone (Alt+Space) opens the window menu on common desktops.
        add(VLKeyboardShortcutName::toggleRecording, 49, CarbonModifiers::control | CarbonModifiers::option, true,
            true);
        add(VLKeyboardShortcutName::changeMode, 40, CarbonModifiers::option | CarbonModifiers::shift, true, true);
        // The user may change this one, yet it starts inactive; only toggleRecording and
        // changeMode start active.
        add(VLKeyboardShortcutName::cancelRecording, 53, 0, true, false);
        add(VLKeyboardShortcutName::navigateUp, 126, 0, false, false);
        add(VLKeyboardShortcutName::navigateDown, 125, 0, false, false);
        add(VLKeyboardShortcutName::actionSubmit, 36, 0, false, false);
        const VLKeyboardShortcutName modes[] = {VLKeyboardShortcutName::firstMode,   VLKeyboardShortcutName::secondMode,
                                                VLKeyboardShortcutName::thirdMode,   VLKeyboardShortcutName::fourthMode,
                                                VLKeyboardShortcutName::fifthMode,   VLKeyboardShortcutName::sixthMode,
                                                VLKeyboardShortcutName::seventhMode, VLKeyboardShortcutName::eighthMode,
                                                VLKeyboardShortcutName::ninthMode,   VLKeyboardShortcutName::tenthMode};
        // Paired with modes by index and not in ascending order: fifthMode gets 23 and sixthMode
        // 22. Sorting the codes would give modes the wrong keys.
        const int digitKeys[] = {18, 19, 20, 21, 23, 22, 26, 28, 25, 29};
        for (int index = 0; index < 10; ++index)
            add(modes[index], digitKeys[index], 0, false, false);
        return shortcuts;
    }();
    return table;
}

// Saved shortcuts are found by this exact text, so another prefix would leave those already saved
// unread.
QString VLKeyboardShortcut::storageKey(const VLKeyboardShortcutName& name)
{
    return QStringLiteral("KeyboardShortcuts_") + name.rawValue;
}

// The member names must match those read in fromStoredObject(). The shortcut's name is left out
// because the storage key carries it.
QJsonObject VLKeyboardShortcut::storedObject() const
{
    return {
        {QStringLiteral("carbonKeyCode"), carbonKeyCode},
        {QStringLiteral("carbonModifiers"), carbonModifiers},
        {QStringLiteral("mouseButtonNumbers"), arrayOf(mouseButtonNumbers)},
        {QStringLiteral("modifierKeyCodes"), arrayOf(modifierKeyCodes)},
    };
}

// Lenient: a key code or modifier mask that is missing, not a number or a fraction becomes 0, the
// same as a stored 0. The result is neither active nor configurable.
VLKeyboardShortcut VLKeyboardShortcut::fromStoredObject(const VLKeyboardShortcutName& name, const QJsonObject& object)
{
    auto integer = [&](const char* key) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isDouble() ? int(value.toInteger()) : 0;
    };
    VLKeyboardShortcut shortcut = make(name, integer("carbonKeyCode"), integer("carbonModifiers"));
    shortcut.mouseButtonNumbers = integersOf(object.value(QStringLiteral("mouseButtonNumbers")).toArray());
    const QJsonValue modifierKeys = object.value(QStringLiteral("modifierKeyCodes"));
    // Stays nullopt when the member is missing, unlike the mouse buttons above, which become an
    // empty list.
    if (modifierKeys.isArray())
        shortcut.modifierKeyCodes = integersOf(modifierKeys.toArray());
    return shortcut;
}

// A value of another type than string counts as absent, and JSON that is not an object, such as an
// array, as unreadable. An object lacking members still yields a shortcut, with zeros filled in.
std::optional<VLKeyboardShortcut> VLKeyboardShortcut::stored(const VLKeyboardShortcutName& name,
                                                             const UserDefaults& defaults)
{
    const QVariant value = defaults.value(storageKey(name));
    if (!value.isValid() || value.typeId() != QMetaType::QString) {
        logMessage(QStringLiteral("[ShortcutManager] Could not read user default"));
        logMessage(QStringLiteral("Found no shortcut for ") + name.rawValue);
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
    if (!document.isObject()) {
        logMessage(QStringLiteral("[ShortcutManager] Could not read as JSON"));
        logMessage(QStringLiteral("Found no shortcut for ") + name.rawValue);
        return std::nullopt;
    }
    return fromStoredObject(name, document.object());
}

void VLKeyboardShortcut::store(UserDefaults& defaults) const
{
    // Saved as text, not as a map, because stored() accepts only a string.
    const QByteArray json = QJsonDocument(storedObject()).toJson(QJsonDocument::Compact);
    if (json.isEmpty())
        defaults.remove(storageKey(name));
    else
        defaults.setValue(storageKey(name), QString::fromUtf8(json));
}

QStringList VLKeyboardShortcut::displayString(const KeyboardLayoutManager& keyboard) const
{
    // This exact pair is shown as one cap and returns early, so no modifier, key or mouse button
    // label joins it.
    if (carbonKeyCode == 54 && carbonModifiers == CarbonModifiers::command)
        return {KeyLabels::rightCommand};
    QStringList labels = modifierFlagLabels(eventFlagsFromCarbonFlags(carbonModifiers));
    // Key code 63 is left to the key label below, so that the function label is not added for it
    // here as well.
    if ((carbonModifiers & CarbonModifiers::function) && carbonKeyCode != 63)
        labels.prepend(KeyLabels::function);
    // A key that is itself a modifier can have the label its flag already added; the check keeps
    // it from showing twice. A key without a name adds nothing, which leaves just the modifiers
    // and mouse buttons.
    if (const auto label = keyLabel(keyboard, carbonKeyCode)) {
        if (!labels.contains(*label))
            labels.append(*label);
    }
    for (int button : mouseButtonNumbers.value_or(QList<int>()))
        labels.append(mouseButtonName(button));
    return labels;
}

// Asks for the name with no modifiers, so the label does not depend on those in the shortcut.
std::optional<QString> VLKeyboardShortcut::keyLabel(const KeyboardLayoutManager& keyboard, int keyCode)
{
    const auto name = keyboard.keyName(keyCode, 0);
    if (!name || name->isEmpty())
        return std::nullopt;
    return capitalisedWords(*name);
}

QString VLKeyboardShortcut::mouseButtonName(int button)
{
    switch (button) {
    case 0:
        return QCoreApplication::translate(
            "Shortcuts", "Left Click",
            "Context: settings.configuration.shortcuts; Name of the left mouse button inside a shortcut.");
    case 1:
        return QCoreApplication::translate(
            "Shortcuts", "Right Click",
            "Context: settings.configuration.shortcuts; Name of the right mouse button inside a shortcut.");
    case 2:
        return QCoreApplication::translate(
            "Shortcuts", "Scroll Wheel Click",
            "Context: settings.configuration.shortcuts; Name of the mouse wheel button inside a shortcut.");
    // Shows the number as stored, without shifting it: 4 gives "Mouse Button 4". The number goes
    // in after translation, so one translated text serves all extra buttons.
    default:
        return QCoreApplication::translate("Shortcuts", "Mouse Button %1",
                                           "Context: settings.configuration.shortcuts; Name of an extra mouse button "
                                           "inside a shortcut. The placeholder is the button number, for example 4.")
            .arg(button);
    }
}

QJsonObject ModeShortcutBinding::toJson() const
{
    return {{QStringLiteral("carbonKeyCode"), carbonKeyCode}, {QStringLiteral("carbonModifiers"), carbonModifiers}};
}

// Stricter than fromStoredObject(): a missing or non-numeric member gives no binding rather than a
// 0 that would pass for a real key code.
std::optional<ModeShortcutBinding> ModeShortcutBinding::fromJson(const QJsonObject& object)
{
    const QJsonValue keyCode = object.value(QStringLiteral("carbonKeyCode"));
    const QJsonValue modifiers = object.value(QStringLiteral("carbonModifiers"));
    if (!keyCode.isDouble() || !modifiers.isDouble())
        return std::nullopt;
    return ModeShortcutBinding{int(keyCode.toInteger()), int(modifiers.toInteger())};
}

// Sets both flags because make() leaves them false and the binding's JSON does not carry them.
VLKeyboardShortcut ModeShortcutBinding::shortcut(const QString& modeKey) const
{
    VLKeyboardShortcut value =
        VLKeyboardShortcut::make(VLKeyboardShortcutName::modeShortcut(modeKey), carbonKeyCode, carbonModifiers);
    value.userConfigurable = true;
    value.isActive = true;
    return value;
}

} // namespace velm

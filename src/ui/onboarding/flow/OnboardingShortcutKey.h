#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velm {

class ShortcutManager;
struct VLKeyboardShortcut;

/// One of the eight keys offered as the push-to-talk shortcut, with the
/// name the Linux desktops give it.
struct OnboardingShortcutKey {
    int code = 0;
    int modifiers = 0;
    QString name;
    bool operator==(const OnboardingShortcutKey&) const = default;

    /// In lookup order: Right Super, Left Super, Left Alt, Right Alt,
    /// Control, Left Shift, Right Shift, fn.
    static const QList<OnboardingShortcutKey>& candidates();
    /// The candidate that is the whole shortcut; none for other shortcuts
    /// and for any with mouse buttons.
    static std::optional<OnboardingShortcutKey> matching(const VLKeyboardShortcut* shortcut);
    /// The keys to draw for a shortcut (its key, its side-specific
    /// modifiers, fn, and the left key of each other modifier of its mask).
    static QSet<int> keyboardKeyCodes(const VLKeyboardShortcut* shortcut, const QSet<int>& drawnKeys);
    /// The push-to-talk shortcut's name: the candidate's, else the manager's
    /// description, else empty.
    static QString pushToTalkDisplayName(const ShortcutManager& shortcuts);
    /// The manager's push-to-talk shortcut, if any.
    static const VLKeyboardShortcut* pushToTalk(const ShortcutManager& shortcuts);

    static constexpr int kDefaultCode = 54;      ///< right Super
    static constexpr int kDefaultModifiers = 256; ///< the command (Super) mask
};

} // namespace velm

#pragma once

#include "input/WindowLooks.h"

#include <QCoroTask>
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

class AccessibleElement;
class ActiveWindow;
class FocusedElementReader;

/// The focused editable field before a paste.
struct FocusedFieldSnapshot {
    QString bundleIdentifier; ///< The program's identity (its window class), "?" when unknown.
    std::shared_ptr<AccessibleElement> element;
    QString value;
    /// A Chromium-style program, whose first paste chord is known to get
    /// lost at times: watched briefly, then sent the chord again.
    bool pasteMayBeLost = false;
    /// The text the paste puts there. A change that does not hold it (a
    /// "v" typed by a paste chord that lost its Ctrl, another clipboard's
    /// text) is no landing. Empty: any change counts.
    QString pasted;
};

/// Whether a paste showed up in the field it was sent to.
enum class PasteLanding {
    landed,  ///< The field's value changed, and holds the pasted text.
    missing, ///< The field kept its value and the focus.
    unknown, ///< The field could not be read, or lost the focus.
    /// The field changed, but never came to hold the pasted text.
    otherText,
};

/// Which programs are built on a Chromium-style runtime, by the folder of
/// their executable: Chromium's resource packs beside it, and not Electron's
/// application archive. Answers are kept per executable for the process's
/// lifetime.
class ChromiumStyleProbe {
public:
    bool hasChromiumStyleFramework(const QString& executablePath);

private:
    QMutex m_lock;
    QHash<QString, bool> m_answers;
};

/// Confirms that a paste landed in programs whose paste is known to get lost:
/// a snapshot of the focused field before the chord, and a short watch after
/// it. Main thread only.
class PasteConfirmation {
public:
    PasteConfirmation(ActiveWindow& activeWindow, FocusedElementReader& reader, ChromiumStyleProbe& probe);

    /// None unless the active program is Chromium-style and its focused
    /// element is a text field, text area, combo box or editable element with
    /// a readable value.
    std::optional<FocusedFieldSnapshot> captureFocusedEditableField();
    /// The same for any program whose focused element is such a field: what
    /// a paste's landing is seen against.
    std::optional<FocusedFieldSnapshot> captureReadableField();
    /// Watches the field for `watchMs` until its value holds the pasted text
    /// where the snapshot's did not: every 10 ms where the paste may be lost,
    /// else every 25 ms, a failed read tried again (a busy desktop may answer
    /// late).
    QCoro::Task<PasteLanding> watchPaste(FocusedFieldSnapshot snapshot, int watchMs);
    /// True when the element kept `previousValue` for 0.25 s and still has the
    /// focus; every read failure answers false (the paste is not repeated on
    /// doubtful information).
    QCoro::Task<bool> pasteDidNotLand(std::shared_ptr<AccessibleElement> element, QString previousValue);
    /// What the active window shows, around a paste into a field that
    /// cannot be read back; none where it cannot be seen.
    std::optional<WindowTiles> captureWindowLook();
    /// Watches the window the paste went to (`window`; none: the active
    /// one) every 25 ms for `watchMs` until its looks show the paste against
    /// what it showed `before` (PasteLookJudge), whichever window the user
    /// turned to since; false when they never did (when it could not be
    /// seen once more, or not whole: true, not known).
    QCoro::Task<bool> windowLookChanges(WindowLookHistory before, int watchMs,
                                        std::optional<quint64> window = std::nullopt);

    /// Whether `after` holds `pasted` once more than `before` did, also as a
    /// field that takes no line breaks shows it.
    static bool holdsPaste(const QString& before, const QString& after, const QString& pasted);
    /// Waits until another window than the one active now has the focus (the
    /// desktop hands it back once its own dialog closed), for up to `ms`.
    QCoro::Task<void> untilFocusMovesOn(int ms);
    /// Whether `after` is `before` with one `typed` character added (either
    /// case): what a paste chord that lost its modifiers leaves.
    static bool addsOnlyCharacter(const QString& before, const QString& after, QChar typed);
    /// Takes back the character a paste chord typed in place of the paste:
    /// where the field shows `typed` added to the snapshot's value and
    /// nothing else, `erase` runs (it sends a backspace) and the field is
    /// watched until it holds the snapshot's value again. Whether it does.
    QCoro::Task<bool> takeBackTypedCharacter(FocusedFieldSnapshot snapshot, QChar typed, std::function<bool()> erase);

private:
    std::optional<FocusedFieldSnapshot> captureField(bool onlyChromiumStyle);

    ActiveWindow& m_activeWindow;
    FocusedElementReader& m_reader;
    ChromiumStyleProbe& m_probe;
};

} // namespace velm

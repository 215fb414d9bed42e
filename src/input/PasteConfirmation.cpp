/*
 * Judges whether a paste arrived by comparing its target before and after the paste chord. For a
 * readable field, a capture takes the value and the element, and watchPaste polls that element
 * until the pasted text appears or the time is up; where nothing can be read, windowLookChanges
 * compares the window's looks instead. The checks lean to caution: a failed read or a window not
 * seen whole gives an answer that does not claim the paste is missing. Waits are coroutine sleeps,
 * so the event loop runs on between the polls.
 */
#include "input/PasteConfirmation.h"
#include "util/Logger.h"

#include <algorithm>

#include "platform/AccessibleElement.h"
#include "platform/ActiveWindow.h"
#include "platform/FocusedElementReader.h"

#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

namespace velm {
namespace {

using namespace std::chrono_literals;

bool isTextRole(const QString& role)
{
    return role == QStringLiteral("AXTextField") || role == QStringLiteral("AXTextArea") ||
           role == QStringLiteral("AXComboBox");
}

} // namespace

bool ChromiumStyleProbe::hasChromiumStyleFramework(const QString& executablePath)
{
    if (executablePath.isEmpty())
        return false;
    // Held through the folder lookups as well, so two callers asking about the same program do not
    // both go to the disk.
    QMutexLocker locker(&m_lock);
    if (const auto cached = m_answers.constFind(executablePath); cached != m_answers.cend())
        return *cached;
    const QDir folder = QFileInfo(executablePath).absoluteDir();
    // Both are needed: resources.pak and at least one scale pack, such as chrome_100_percent.pak.
    const bool chromiumPacks = folder.exists(QStringLiteral("resources.pak")) &&
                               !folder.entryList({QStringLiteral("chrome_*_percent.pak")}, QDir::Files).isEmpty();
    // Electron ships the same packs; its applications paste reliably and are left out.
    const bool electron = folder.exists(QStringLiteral("resources/app.asar")) ||
                          folder.exists(QStringLiteral("resources/default_app.asar")) ||
                          folder.exists(QStringLiteral("resources/app"));
    const bool answer = chromiumPacks && !electron;
    m_answers.insert(executablePath, answer);
    return answer;
}

PasteConfirmation::PasteConfirmation(ActiveWindow& activeWindow, FocusedElementReader& reader,
                                     ChromiumStyleProbe& probe)
    : m_activeWindow(activeWindow), m_reader(reader), m_probe(probe)
{
}

std::optional<FocusedFieldSnapshot> PasteConfirmation::captureFocusedEditableField()
{
    return captureField(true);
}

std::optional<FocusedFieldSnapshot> PasteConfirmation::captureReadableField()
{
    return captureField(false);
}

std::optional<FocusedFieldSnapshot> PasteConfirmation::captureField(bool onlyChromiumStyle)
{
    const auto window = m_activeWindow.activeWindow();
    const std::optional<qint32> processIdentifier = window ? window->processIdentifier : std::nullopt;
    const bool chromiumStyle = window && m_probe.hasChromiumStyleFramework(window->executablePath);
    if (onlyChromiumStyle && (!processIdentifier || !chromiumStyle))
        return std::nullopt;
    // Without the program's identity (a Wayland desktop may not tell it), the
    // accessibility bus's own focus is read back.
    std::shared_ptr<AccessibleElement> element = m_reader.focusedAXElement(processIdentifier);
    if (!element)
        return std::nullopt;
    element->setMessagingTimeout(0.1);
    const QString role = element->stringAttribute(kAXRoleAttribute).value.value_or(QString());
    const auto editable = element->boolAttribute(kAXEditableAttribute);
    if (!isTextRole(role) && !(!editable.failed() && editable.value.value_or(false)))
        return std::nullopt;
    const auto value = element->stringAttribute(kAXValueAttribute);
    // An empty field passes, since its value is present though empty; only a failed or absent
    // value ends the capture here.
    if (value.failed() || !value.value)
        return std::nullopt;
    const QString identity = !window || window->windowClass.isEmpty() ? QStringLiteral("?") : window->windowClass;
    // The pasted text stays empty here, so unless the caller fills it in, watchPaste takes any
    // change as a landing.
    return FocusedFieldSnapshot{identity, std::move(element), *value.value, chromiumStyle};
}

bool PasteConfirmation::holdsPaste(const QString& before, const QString& after, const QString& pasted)
{
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|[\\n\\r\\x{2028}\\x{2029}]"));
    QString spaced = pasted;
    spaced.replace(lineBreaks, QStringLiteral(" "));
    QString joined = pasted;
    joined.remove(lineBreaks);
    // Occurrences are counted because the text may have been there already: pasting "hi" beside an
    // existing "hi" raises the count from 1 to 2. A pasted "b", line break, "c" that the field
    // shows as "b c" is found by the spaced form. Empty forms are skipped, as an empty string
    // matches everywhere.
    for (const QString& form : {pasted, spaced, joined})
        if (!form.isEmpty() && after.count(form) > before.count(form))
            return true;
    return false;
}

QCoro::Task<void> PasteConfirmation::untilFocusMovesOn(int ms)
{
    const auto before = m_activeWindow.activeWindow();
    const auto identity = [](const std::optional<ActiveWindowInfo>& window) {
        return window ? std::pair(window->processIdentifier, window->windowIdentifier)
                      : std::pair(std::optional<qint32>(), quint64(0));
    };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        auto pause = QCoro::sleepFor(20ms);
        co_await pause;
        const auto now = m_activeWindow.activeWindow();
        // Having no active window does not count as a move, so the wait goes on through such a
        // gap. If none was known at the start, the first window with an identity ends it.
        if (now && identity(now) != identity(before))
            co_return;
    }
}

bool PasteConfirmation::addsOnlyCharacter(const QString& before, const QString& after, QChar typed)
{
    if (after.size() != before.size() + 1)
        return false;
    // Finds the first difference, then compares the rest: from "hat" to "hvat" it stops at 1,
    // where "v" is the addition and "at" matches "at". If the whole of the old value matches, the
    // index is that of the new value's last character, still in range thanks to the size check.
    qsizetype at = 0;
    while (at < before.size() && before[at] == after[at])
        ++at;
    return after[at].toLower() == typed.toLower() && QStringView(after).mid(at + 1) == QStringView(before).mid(at);
}

QCoro::Task<bool> PasteConfirmation::takeBackTypedCharacter(FocusedFieldSnapshot snapshot, QChar typed,
                                                            std::function<bool()> erase)
{
    const auto now = snapshot.element->stringAttribute(kAXValueAttribute);
    // The erase comes last in the chain, so a backspace is sent only once the field is known to
    // hold the one extra character.
    if (now.failed() || !now.value || !addsOnlyCharacter(snapshot.value, *now.value, typed) || !erase())
        co_return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500) {
        auto pause = QCoro::sleepFor(10ms);
        co_await pause;
        const auto value = snapshot.element->stringAttribute(kAXValueAttribute);
        if (!value.failed() && value.value == snapshot.value)
            co_return true;
    }
    co_return false;
}

QCoro::Task<bool> PasteConfirmation::pasteDidNotLand(std::shared_ptr<AccessibleElement> element, QString previousValue)
{
    // With no pasted text given, any change counts as landed; the true flag selects the 10 ms
    // polls and makes a failed read end as unknown.
    auto watch = watchPaste(FocusedFieldSnapshot{{}, std::move(element), std::move(previousValue), true}, 250);
    co_return co_await watch == PasteLanding::missing;
}

std::optional<WindowTiles> PasteConfirmation::captureWindowLook()
{
    return m_activeWindow.activeWindowLook();
}

QCoro::Task<bool> PasteConfirmation::windowLookChanges(WindowLookHistory before, int watchMs,
                                                      std::optional<quint64> window)
{
    PasteLookJudge judge(std::move(before));
    QElapsedTimer clock;
    clock.start();
    bool partlyHidden = false;
    while (clock.elapsed() < watchMs) {
        auto pause = QCoro::sleepFor(25ms);
        co_await pause;
        // A click elsewhere right after the keys turns the active window into
        // another one: the paste shows, or not, in the window it went to.
        const std::optional<WindowTiles> look =
            window ? m_activeWindow.windowLook(*window) : m_activeWindow.activeWindowLook();
        // Gone from sight: nothing can be told.
        if (!look || judge.showsPaste(*look, clock.elapsed()))
            co_return true;
        // Remembered across polls: a single look with a tile missing is enough to make a final no
        // uncertain.
        partlyHidden = partlyHidden || std::any_of(look->tiles.cbegin(), look->tiles.cend(),
                                                   [](const std::optional<quint64>& tile) { return !tile; });
    }
    // The paste may have shown where another window (the recording window)
    // hid the window before or after the keys: only a window seen whole is
    // known to show nothing new.
    const bool unknown = partlyHidden || !judge.sawAllBefore();
    logMessage(QStringLiteral("The window showed no paste: ") + judge.summary() +
               (unknown ? QStringLiteral(", not seen whole") : QString()));
    // True here means not known, so a caller cannot tell it from a paste that was seen; only false
    // says that nothing new showed.
    co_return unknown;
}

QCoro::Task<PasteLanding> PasteConfirmation::watchPaste(FocusedFieldSnapshot snapshot, int watchMs)
{
    QElapsedTimer clock;
    clock.start();
    bool read = false;
    bool changed = false;
    // The loop sleeps and reads before it looks at the clock, so even a watch of 0 ms makes one
    // read.
    while (true) {
        auto pause = QCoro::sleepFor(snapshot.pasteMayBeLost ? 10ms : 25ms);
        co_await pause;
        const auto value = snapshot.element->stringAttribute(kAXValueAttribute);
        if (!value.failed() && value.value) {
            if (*value.value != snapshot.value) {
                if (snapshot.pasted.isEmpty() || holdsPaste(snapshot.value, *value.value, snapshot.pasted))
                    co_return PasteLanding::landed;
                // Something else arrived; the text may still follow it.
                changed = true;
            }
            read = true;
        } else if (snapshot.pasteMayBeLost) {
            co_return PasteLanding::unknown; // never repeat the chord on doubtful information
        }
        // Elsewhere a read that timed out on a busy desktop is tried again.
        if (clock.elapsed() >= watchMs)
            break;
    }
    if (!read)
        co_return PasteLanding::unknown;
    // Holds even if the value has since gone back to the snapshot's, because the field was seen to
    // change.
    if (changed)
        co_return PasteLanding::otherText;
    // An unchanged value is taken as a lost paste only while the field still has the focus;
    // otherwise the text may have gone elsewhere.
    const auto window = m_activeWindow.activeWindow();
    // A reader may hand out a new object for every read of the same element:
    // the element's identity is compared, not the object.
    const std::shared_ptr<AccessibleElement> focused =
        m_reader.focusedAXElement(window ? window->processIdentifier : std::nullopt);
    co_return focused && focused->identity() == snapshot.element->identity() ? PasteLanding::missing
                                                                             : PasteLanding::unknown;
}

} // namespace velm

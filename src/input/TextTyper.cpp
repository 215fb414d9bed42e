#include "input/TextTyper.h"

#include "input/CommandKeystrokes.h"
#include "input/ModifierFlags.h"
#include "input/PasteboardItems.h"
#include "platform/KeyOutput.h"
#include "platform/KeyboardLayout.h"
#include "platform/PrimarySelection.h"
#include "util/ControlCharacters.h"
#include "util/Logger.h"

#include <QCoroTimer>

#include <QSet>

#include <memory>
#include <optional>
#include <vector>

namespace velm {
namespace {

constexpr quint16 kReturnKey = 36;

} // namespace

TextTyper::TextTyper(KeyboardLayout& layout, KeyOutput& output, CommandKeystrokes& keystrokes,
                     ClipboardOwnWrites& ownWrites)
    : TextTyper(layout, output, keystrokes, ownWrites, Timing{})
{
}

TextTyper::TextTyper(KeyboardLayout& layout, KeyOutput& output, CommandKeystrokes& keystrokes,
                     ClipboardOwnWrites& ownWrites, Timing timing)
    : m_layout(layout), m_output(output), m_keystrokes(keystrokes), m_ownWrites(ownWrites), m_timing(timing)
{
}

QCoro::Task<TypingResult> TextTyper::typeText(QString text, ClipboardRestore restore)
{
    Pasteboard& pasteboard = m_ownWrites.pasteboard();
    std::optional<std::vector<PasteboardItem>> saved; // Taken before our first clipboard write.
    bool backupFailed = false;
    QString pending; // Characters waiting to go through the clipboard.
    int typedKeys = 0;
    int pastedCharacters = 0;
    int droppedCharacters = 0;
    bool wroteClipboard = false;
    // The PRIMARY selection found before our first write to it (none inside: nobody owned it).
    std::optional<std::optional<QString>> primaryBefore;

    auto flushPending = [&]() -> QCoro::Task<void> {
        if (pending.isEmpty())
            co_return;
        // A terminal that pastes only the PRIMARY selection gets the
        // characters there; the clipboard would never reach it.
        const bool viaPrimary = m_keystrokes.pasteChord().readsPrimarySelection;
        if (!viaPrimary && !saved && !backupFailed && restore == ClipboardRestore::byTyper) {
            auto reading = pasteboard.backupAsync();
            PasteboardBackup backup = co_await reading;
            // An owner that handed over nothing: clearing the clipboard
            // afterwards would wipe what the user copied.
            backupFailed = backup.failed();
            if (!backupFailed)
                saved = std::move(backup.items);
        }
        const int count = int(pending.toUcs4().size());
        bool written = false;
        if (viaPrimary) {
            if (m_primary && !primaryBefore)
                primaryBefore = m_primary->text();
            written = m_primary && m_primary->setText(pending);
        } else {
            written = m_ownWrites.writeText(pending, true);
        }
        pending.clear();
        if (!written) {
            // The paste chord would paste whatever the selection held before.
            logErrorMessage(QStringLiteral("%1 characters could not go through the %2, so they were not typed")
                                .arg(count)
                                .arg(viaPrimary ? QStringLiteral("PRIMARY selection") : QStringLiteral("clipboard")));
            droppedCharacters += count;
            co_return;
        }
        if (!viaPrimary)
            wroteClipboard = true;
        if (!m_keystrokes.postPaste()) {
            logErrorMessage(QStringLiteral("The paste chord for %1 characters could not be sent").arg(count));
            droppedCharacters += count;
        } else {
            pastedCharacters += count;
        }
        auto settle = QCoro::sleepFor(m_timing.pasteSettle);
        co_await settle;
    };

    // A control character never goes out: an ESC sequence would act in a
    // terminal (or end a shell's bracketed paste) instead of being text.
    text = withoutControlCharacters(text);
    // Return (or Shift+Return, which a terminal sends as Return) would run
    // the line before it in a terminal's shell: there the text goes as one line.
    if (m_keystrokes.pasteChord().terminal)
        text = onOneCommandLine(text);
    // Keys lent for the text before, still waiting for its program to read
    // them, would be given back halfway through this one, which may type
    // with them (the layout shows them): they stay lent until this text is
    // read too. Waiting for them instead held a program that cannot be
    // asked for the whole grace.
    std::unique_ptr<LentKeys> earlier = m_output.takeLoansNotGivenBack();
    const QList<uint> codePoints = text.toUcs4();
    auto typable = [](uint codePoint) { return codePoint >= 0x20 && codePoint != 0x7f; };
    // Characters the layout lacks, found before any key is lent: a lent key
    // shows in the layout too, and is gone once given back.
    QSet<char32_t> missing;
    for (uint codePoint : codePoints) {
        if (typable(codePoint) && !missing.contains(char32_t(codePoint)) && !m_layout.typingKey(char32_t(codePoint)))
            missing.insert(char32_t(codePoint));
    }
    // Spare keys lent to those characters; given back when this ends, also
    // when the typing is dropped halfway.
    std::unique_ptr<LentKeys> lent;
    bool lendingFailed = false;
    QSet<char32_t> unlendable;
    auto lentKey = [&](qsizetype from) -> std::optional<TypingKey> {
        const char32_t character = char32_t(codePoints[from]);
        if (lent) {
            if (auto key = lent->key(character))
                return key;
        }
        if (lendingFailed || unlendable.contains(character))
            return std::nullopt;
        // The keys ran out: the ones still to come get them now.
        QList<char32_t> wanted;
        for (qsizetype index = from; index < codePoints.size(); ++index) {
            const char32_t later = char32_t(codePoints[index]);
            if (missing.contains(later) && !unlendable.contains(later) && !wanted.contains(later))
                wanted.append(later);
        }
        lent.reset();
        lent = m_output.lendKeys(wanted);
        if (!lent) {
            lendingFailed = true;
            return std::nullopt;
        }
        auto key = lent->key(character);
        if (!key)
            unlendable.insert(character);
        return key;
    };
    for (qsizetype index = 0; index < codePoints.size(); ++index) {
        const uint codePoint = codePoints[index];
        std::optional<TypingKey> key;
        bool lineFeed = codePoint == '\n';
        if (!lineFeed && typable(codePoint) && missing.contains(char32_t(codePoint))) {
            const char32_t character = char32_t(codePoint);
            if (lent && !lent->key(character) && !lendingFailed && !unlendable.contains(character)) {
                // The keys are about to be lent again: the program reads the
                // keys typed with them first.
                auto reading = m_output.untilKeysRead(m_timing.keysRead);
                co_await reading;
            }
            key = lentKey(index);
        } else if (!lineFeed && typable(codePoint)) {
            key = m_layout.typingKey(char32_t(codePoint));
        }
        if (!key && !lineFeed) {
            pending += QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1);
            continue;
        }
        auto flushing = flushPending();
        co_await flushing;
        if (lineFeed)
            m_output.postKeystroke(kReturnKey, CarbonModifiers::shift);
        else
            m_output.postTypingKey(*key);
        ++typedKeys;
        auto keyGap = QCoro::sleepFor(m_timing.perKey);
        co_await keyGap;
    }
    auto flushing = flushPending();
    co_await flushing;
    m_output.giveBackOnceRead(std::move(lent), m_timing.keysRead);
    m_output.giveBackOnceRead(std::move(earlier), m_timing.keysRead);

    if (saved) {
        // Put the user's clipboard back unless something else was copied meanwhile.
        if (m_ownWrites.isOwnChange()) {
            if (saved->empty()) {
                pasteboard.clear();
                m_ownWrites.recordOwnChange(pasteboard.changeCount());
            } else {
                m_ownWrites.restoreItems(*saved);
            }
        }
    }
    // Give the user's selection back unless they selected something meanwhile.
    if (primaryBefore && m_primary->ownsSelection()) {
        if (*primaryBefore)
            m_primary->setText(**primaryBefore);
        else
            m_primary->clear();
    }
    logDebug(QStringLiteral("Typed %1 keys, pasted %2 characters").arg(typedKeys).arg(pastedCharacters));
    co_return TypingResult{wroteClipboard, droppedCharacters};
}

} // namespace velm

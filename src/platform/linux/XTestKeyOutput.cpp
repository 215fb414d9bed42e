#include "platform/linux/XTestKeyOutput.h"

#include "platform/linux/X11KeyTable.h"
#include "platform/linux/X11LentKeys.h"

#include <QCoroTimer>
#include <QElapsedTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <vector>

namespace velm {

namespace {

/// What the caller holds: the loan gives its keys back when dropped, unless
/// the output gave them back first.
class XTestLentKeys final : public LentKeys {
public:
    explicit XTestLentKeys(std::weak_ptr<X11LentKeys> keys) : m_keys(std::move(keys)) {}
    ~XTestLentKeys() override
    {
        if (const auto keys = m_keys.lock())
            keys->giveBack();
    }
    std::optional<TypingKey> key(char32_t character) const override
    {
        const auto keys = m_keys.lock();
        return keys ? keys->key(character) : std::nullopt;
    }

private:
    std::weak_ptr<X11LentKeys> m_keys;
};

/// Loans taken over from earlier texts, given back together.
class XTestLoanGroup final : public LentKeys {
public:
    explicit XTestLoanGroup(std::vector<std::unique_ptr<LentKeys>> loans) : m_loans(std::move(loans)) {}
    std::optional<TypingKey> key(char32_t character) const override
    {
        for (const auto& loan : m_loans)
            if (auto found = loan->key(character))
                return found;
        return std::nullopt;
    }

private:
    std::vector<std::unique_ptr<LentKeys>> m_loans;
};

} // namespace

XTestKeyOutput::XTestKeyOutput(const QString& displayName) : m_display(displayName), m_keysRead(displayName) {}

XTestKeyOutput::~XTestKeyOutput() = default;

bool XTestKeyOutput::isAvailable() const
{
    if (!m_hasXTest) {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        m_hasXTest = m_display.isOpen() && XTestQueryExtension(m_display.get(), &eventBase, &errorBase, &major, &minor);
    }
    return *m_hasXTest;
}

bool XTestKeyOutput::postKeystroke(quint16 virtualKeyCode, int carbonModifiers)
{
    const auto keycode = xKeycodeForVirtualKey(virtualKeyCode);
    return keycode && postChord(*keycode, carbonModifiers);
}

bool XTestKeyOutput::postTypingKey(const TypingKey& key)
{
    return postChord(key.nativeKeyCode, key.carbonModifiers);
}

std::unique_ptr<LentKeys> XTestKeyOutput::lendKeys(const QList<char32_t>& characters)
{
    if (!isAvailable())
        return nullptr;
    std::erase_if(m_lent, [](const std::shared_ptr<X11LentKeys>& keys) { return keys->isGivenBack(); });
    std::shared_ptr<X11LentKeys> keys = X11LentKeys::lend(m_display.get(), characters);
    if (!keys)
        return nullptr;
    m_lent.push_back(keys);
    return std::make_unique<XTestLentKeys>(keys);
}

QCoro::Task<bool> XTestKeyOutput::untilKeysRead(std::chrono::milliseconds timeout)
{
    if (!isAvailable())
        co_return false;
    // The server has queued every key posted for the focused program once it
    // answers; the ping then goes after them.
    XSync(m_display.get(), False);
    auto reading = m_keysRead.untilRead(timeout);
    co_return co_await reading;
}

void XTestKeyOutput::giveBackOnceRead(std::unique_ptr<LentKeys> keys, std::chrono::milliseconds grace)
{
    if (!keys)
        return;
    const quint64 number = ++m_waiting->lastNumber;
    m_waiting->loans.emplace_back(number, std::move(keys));
    // The loan outlives this call; should the output end first, its keys
    // were given back with it and dropping the loan does nothing. A text
    // typed meanwhile may take the loan over: then it is no longer here.
    [](XTestKeyOutput& self, quint64 loan, std::chrono::milliseconds wait,
       std::shared_ptr<WaitingLoans> waiting) -> QCoro::Task<> {
        QElapsedTimer waited;
        waited.start();
        auto reading = self.untilKeysRead(wait);
        const bool read = co_await reading;
        const auto left = wait - std::chrono::milliseconds(waited.elapsed());
        if (!read && left.count() > 0) {
            auto pause = QCoro::sleepFor(left);
            co_await pause;
        }
        std::erase_if(waiting->loans, [loan](const auto& entry) { return entry.first == loan; });
    }(*this, number, grace, m_waiting);
}

std::unique_ptr<LentKeys> XTestKeyOutput::takeLoansNotGivenBack()
{
    if (m_waiting->loans.empty())
        return nullptr;
    std::vector<std::unique_ptr<LentKeys>> loans;
    for (auto& entry : m_waiting->loans)
        loans.push_back(std::move(entry.second));
    m_waiting->loans.clear();
    return std::make_unique<XTestLoanGroup>(std::move(loans));
}

bool XTestKeyOutput::postChord(unsigned keycode, int carbonModifiers)
{
    if (keycode < 8 || keycode > 255 || !isAvailable())
        return false;
    Display* display = m_display.get();
    std::vector<KeyCode> modifiers;
    for (const ModifierKeysym& modifier : kModifierKeysyms) {
        if (!(carbonModifiers & modifier.carbonBit))
            continue;
        const KeyCode modifierKey = XKeysymToKeycode(display, modifier.keysym);
        if (modifierKey == 0)
            return false; // The chord cannot be made; send nothing rather than a bare key.
        modifiers.push_back(modifierKey);
    }
    for (KeyCode modifier : modifiers)
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        XTestFakeKeyEvent(display, *modifier, False, CurrentTime);
    XFlush(display);
    return true;
}

} // namespace velm

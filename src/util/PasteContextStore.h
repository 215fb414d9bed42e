#pragma once

#include "util/PasteContext.h"

#include <mutex>

namespace velm {

/// What the application learnt about the insertion point while the user was
/// still speaking, whether the result may be pasted early, and the record of
/// an early paste. One store lives as long as the process.
/// Any thread: each operation holds the lock for its whole duration.
template <typename Element> class PasteContextStore {
public:
    using Context = PrefetchedPasteContext<Element>;

    struct EarlyPaste {
        QString text; ///< As pasted, after fitting.
        std::shared_ptr<Element> element;
    };

    struct State {
        std::optional<Context> context;
        bool eligible = false;
        bool autocapitalize = false;
    };

    /// Forgets the context, the eligibility and the early paste; the
    /// autocapitalisation choice stays.
    void reset()
    {
        std::lock_guard lock(m_lock);
        m_context.reset();
        m_eligible = false;
        m_earlyPaste.reset();
    }

    void store(std::optional<Context> context, bool eligible, bool autocapitalize)
    {
        std::lock_guard lock(m_lock);
        m_context = std::move(context);
        m_eligible = eligible;
        m_autocapitalize = autocapitalize;
    }

    /// Consumes the context and the eligibility.
    void recordEarlyPaste(const QString& text, std::shared_ptr<Element> element)
    {
        std::lock_guard lock(m_lock);
        m_earlyPaste = EarlyPaste{text, std::move(element)};
        m_eligible = false;
        m_context.reset();
    }

    State read() const
    {
        std::lock_guard lock(m_lock);
        return State{m_context, m_eligible, m_autocapitalize};
    }

    std::optional<Context> takeContext()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_context, std::nullopt);
    }

    std::optional<EarlyPaste> takeEarlyPaste()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_earlyPaste, std::nullopt);
    }

private:
    mutable std::mutex m_lock;
    std::optional<Context> m_context;
    bool m_eligible = false;
    bool m_autocapitalize = false;
    std::optional<EarlyPaste> m_earlyPaste;
};

} // namespace velm

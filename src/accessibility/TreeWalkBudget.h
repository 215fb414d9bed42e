#pragma once

#include <QDeadlineTimer>

namespace velm {

/// What one walk over another application's elements may spend: a hung or
/// huge application ends the walk at the budget instead of delaying the
/// dictation start. Messages are each bounded by `messageSeconds` and never
/// run past the walk's deadline.
struct TreeWalkBudget {
    int maxNodes = 3000;
    double seconds = 0.5;
    double messageSeconds = 0.25;
};

/// A budget being spent.
class TreeWalkAllowance {
public:
    explicit TreeWalkAllowance(const TreeWalkBudget& budget)
        : m_budget(budget), m_deadline(qint64(budget.seconds * 1000.0))
    {
    }

    /// Takes one node; false once nodes or time ran out.
    bool take()
    {
        if (m_exhausted || m_nodes >= m_budget.maxNodes || m_deadline.hasExpired()) {
            m_exhausted = true;
            return false;
        }
        ++m_nodes;
        return true;
    }
    bool isExhausted() const { return m_exhausted || m_deadline.hasExpired(); }
    int nodes() const { return m_nodes; }
    int remainingNodes() const { return std::max(0, m_budget.maxNodes - m_nodes); }
    /// The limit of the next message: the message limit, cut to the time left.
    double messageSeconds() const
    {
        return std::max(0.001, std::min(m_budget.messageSeconds, double(m_deadline.remainingTime()) / 1000.0));
    }

private:
    TreeWalkBudget m_budget;
    QDeadlineTimer m_deadline;
    int m_nodes = 0;
    bool m_exhausted = false;
};

} // namespace velm

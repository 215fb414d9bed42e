#pragma once

#include <QString>

namespace velm::test {

/// A pseudo-terminal, as a terminal window holds one: a program started on
/// its other end (VelmorandineProcess::setTerminal) has it as its
/// controlling terminal, and closing this end hangs that program up, as
/// closing the window does.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool open();
    /// The other end's path (/dev/pts/N); empty before open().
    QString otherEnd() const;
    /// Closes this end: the window goes.
    void close();

private:
    int m_descriptor = -1;
};

} // namespace velm::test

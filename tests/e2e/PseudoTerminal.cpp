#include "PseudoTerminal.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace velm::test {

PseudoTerminal::~PseudoTerminal()
{
    close();
}

bool PseudoTerminal::open()
{
    // Never this process's own controlling terminal, and never inherited by
    // the programs it starts: only the one started on the other end holds it.
    m_descriptor = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    return m_descriptor >= 0 && ::grantpt(m_descriptor) == 0 && ::unlockpt(m_descriptor) == 0;
}

QString PseudoTerminal::otherEnd() const
{
    if (m_descriptor < 0)
        return {};
    char path[64] = {};
    return ::ptsname_r(m_descriptor, path, sizeof path) == 0 ? QString::fromLocal8Bit(path) : QString();
}

void PseudoTerminal::close()
{
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
}

} // namespace velm::test

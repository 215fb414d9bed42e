#include "dictation/TranscriptionRunPorts.h"

namespace velm {

QCoro::Task<void> TranscriptionRunHost::loadConformerModel(const QString&)
{
    co_return;
}

} // namespace velm

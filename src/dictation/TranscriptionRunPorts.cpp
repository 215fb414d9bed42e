/*
 * Turns a failure into text for messages and gives the host's model preload a default that does
 * nothing.
 */
#include "dictation/TranscriptionRunPorts.h"

namespace velm {

QString describeFailure(std::exception_ptr error)
{
    // A null error skips the rethrow and ends at the last return.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

QCoro::Task<void> TranscriptionRunHost::loadConformerModel(const QString&)
{
    co_return;
}

} // namespace velm

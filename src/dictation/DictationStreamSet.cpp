/*
 * Presents several stream members as one. Starting a stream and asking about keywords go to the
 * first member that claims the model, so the order of the list decides between two claimants; the
 * other calls are passed to the members one after another in that order. The asynchronous ones
 * await one member before calling the next, and those with a result merge the answers with a
 * logical or.
 */
#include "dictation/DictationStreamSet.h"

namespace velm {

DictationStreams* DictationStreamSet::owner(const Model& model) const
{
    for (DictationStreams* member : m_members)
        if (member->streamsRealtime(model))
            return member;
    // Nobody claims the model: start() then does nothing, and streamsRealtime() and usesKeywords()
    // answer false.
    return nullptr;
}

QCoro::Task<void> DictationStreamSet::start(const Model& model, QStringList keywords)
{
    if (DictationStreams* member = owner(model)) {
        auto starting = member->start(model, std::move(keywords));
        co_await std::move(starting);
    }
}

bool DictationStreamSet::usesKeywords(const Model& model) const
{
    DictationStreams* member = owner(model);
    return member && member->usesKeywords(model);
}

void DictationStreamSet::prepare(const Model& model)
{
    for (DictationStreams* member : m_members)
        member->prepare(model);
}

void DictationStreamSet::feed(const std::vector<float>& samples)
{
    for (DictationStreams* member : m_members)
        member->feed(samples);
}

QCoro::Task<bool> DictationStreamSet::finishSessions()
{
    bool lost = false;
    // A copy in the coroutine frame, so the loop does not read m_members again after a suspension.
    const auto members = m_members;
    for (DictationStreams* member : members) {
        auto finishing = member->finishSessions();
        // Awaited before it is merged, so a loss already seen does not keep later members from
        // finishing: true followed by false still calls both and returns true.
        const bool memberLost = co_await std::move(finishing);
        lost = lost || memberLost;
    }
    co_return lost;
}

void DictationStreamSet::closeSessions()
{
    for (DictationStreams* member : m_members)
        member->closeSessions();
}

QCoro::Task<void> DictationStreamSet::cancelLocalStartup()
{
    const auto members = m_members;
    for (DictationStreams* member : members) {
        auto cancelling = member->cancelLocalStartup();
        co_await std::move(cancelling);
    }
}

QCoro::Task<bool> DictationStreamSet::stopLocalStream()
{
    bool stopped = false;
    const auto members = m_members;
    for (DictationStreams* member : members) {
        auto stopping = member->stopLocalStream();
        const bool memberStopped = co_await std::move(stopping);
        stopped = stopped || memberStopped;
    }
    co_return stopped;
}

void DictationStreamSet::beginRecording()
{
    for (DictationStreams* member : m_members)
        member->beginRecording();
}

void DictationStreamSet::clearResults()
{
    for (DictationStreams* member : m_members)
        member->clearResults();
}

void DictationStreamSet::clearAccumulated()
{
    for (DictationStreams* member : m_members)
        member->clearAccumulated();
}

} // namespace velm

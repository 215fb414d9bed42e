#pragma once

#include "dictation/DictationPorts.h"

#include <vector>

namespace velm {

/// The cloud sockets and the local streams behind the engine's one port:
/// each model is streamed by the member that knows it; the rest is told
/// every event, so a member not streaming this recording stays idle.
/// Main thread, except feed.
class DictationStreamSet final : public DictationStreams {
public:
    explicit DictationStreamSet(std::vector<DictationStreams*> members) : m_members(std::move(members)) {}

    QCoro::Task<void> start(const Model& model, QStringList keywords) override;
    bool streamsRealtime(const Model& model) const override { return owner(model) != nullptr; }
    bool usesKeywords(const Model& model) const override;
    void prepare(const Model& model) override;
    void feed(const std::vector<float>& samples) override;
    QCoro::Task<bool> finishSessions() override;
    void closeSessions() override;
    QCoro::Task<void> cancelLocalStartup() override;
    QCoro::Task<bool> stopLocalStream() override;
    void beginRecording() override;
    void clearResults() override;
    void clearAccumulated() override;

private:
    DictationStreams* owner(const Model& model) const;

    std::vector<DictationStreams*> m_members;
};

} // namespace velm

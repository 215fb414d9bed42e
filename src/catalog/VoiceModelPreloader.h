#pragma once

#include "catalog/Model.h"
#include "catalog/RunnerLeases.h"

#include <QCoroTask>

#include <optional>
#include <stop_token>

namespace velm {

/// Warms a local voice model ahead of use while holding its runner's lease,
/// and finds the chat template resource of a local language model.
/// Main thread.
class VoiceModelPreloader {
public:
    VoiceModelPreloader(RunnerLeaseProvider& leases, VoiceModelWarmUp& warmUp) : m_leases(leases), m_warmUp(warmUp) {}

    /// Engines other than argmax and mlx return at once. A model this build
    /// cannot run fails at once with its engine's error, taking no lease. The
    /// lease is released on every path that acquired it.
    QCoro::Task<> preloadVoiceModel(Model model, QString label, ProcessingPriority priority, std::stop_token stop = {});

    /// The bundled template file of a local language model, or none.
    static std::optional<QString> chatTemplateResourcePath(const Model& model);

private:
    RunnerLeaseProvider& m_leases;
    VoiceModelWarmUp& m_warmUp;
};

} // namespace velm

#pragma once

#include "platform/SoundServerSinks.h"

#include <memory>

namespace velm {

class PulseConnection;

/// Null sinks through module-null-sink on the PulseAudio server.
class PulseSoundServerSinks final : public SoundServerSinks {
public:
    PulseSoundServerSinks();
    ~PulseSoundServerSinks() override;

    std::optional<std::vector<ServerSink>> sinks() override;
    std::variant<uint32_t, SoundServerError> loadNullSink(const QString& name,
                                                          const std::map<QString, QString>& properties) override;
    std::optional<SoundServerError> unloadModule(uint32_t module) override;
    std::optional<SoundServerError> moveStream(uint32_t stream, const QString& sinkName) override;

    /// A module argument value in single quotes for the server's parser,
    /// single quotes and backslashes left out: it stays one value.
    static QString quotedArgument(const QString& value);

private:
    std::unique_ptr<PulseConnection> m_connection;
};

} // namespace velm

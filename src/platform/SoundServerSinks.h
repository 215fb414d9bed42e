#pragma once

#include "platform/SoundServerError.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace velm {

/// One output of the sound server as needed to find and remove our own.
struct ServerSink {
    uint32_t index = 0;
    QString name;
    std::optional<uint32_t> ownerModule; ///< The module that made it, when one did.
    std::map<QString, QString> properties;
    bool operator==(const ServerSink&) const = default;
};

/// Making and removing the sound server's virtual outputs, and moving a
/// program's stream between outputs. Calls block for at most a few seconds:
/// never on the main thread.
class SoundServerSinks {
public:
    virtual ~SoundServerSinks() = default;

    /// Every output; none when the server cannot be asked.
    virtual std::optional<std::vector<ServerSink>> sinks() = 0;
    /// A silent virtual output of that name carrying those properties;
    /// the index of the module that holds it.
    virtual std::variant<uint32_t, SoundServerError> loadNullSink(const QString& name,
                                                                  const std::map<QString, QString>& properties) = 0;
    virtual std::optional<SoundServerError> unloadModule(uint32_t module) = 0;
    /// Moves a playback stream to the output of that name.
    virtual std::optional<SoundServerError> moveStream(uint32_t stream, const QString& sinkName) = 0;
};

} // namespace velm

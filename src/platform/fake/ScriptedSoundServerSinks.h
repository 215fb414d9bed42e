/*
 * Plays a sound server in memory: loading a null sink appends to `current`, unloading removes by
 * owner module, and a listing returns what is left. The log entry is written before the failure
 * switches are looked at, so refused calls appear in it too.
 */
#pragma once

#include "platform/SoundServerSinks.h"

#include <QStringList>

namespace velm {

/// Outputs held in memory; every call is written to `calls` in order.
/// `failingMoves` and `failingUnloads` make those calls fail.
class ScriptedSoundServerSinks final : public SoundServerSinks {
public:
    std::optional<std::vector<ServerSink>> sinks() override
    {
        calls << QStringLiteral("list");
        // No value means the server could not be asked, which differs from an empty list of
        // outputs.
        if (unreachable)
            return std::nullopt;
        return current;
    }
    std::variant<uint32_t, SoundServerError> loadNullSink(const QString& name,
                                                          const std::map<QString, QString>& properties) override
    {
        calls << QStringLiteral("load ") + name;
        ServerSink sink;
        // Index and module count up from separate starts: the first sink gets index 10 and module
        // 30.
        sink.index = m_nextIndex++;
        sink.name = name;
        sink.ownerModule = m_nextModule++;
        sink.properties = properties;
        current.push_back(sink);
        return *sink.ownerModule;
    }
    std::optional<SoundServerError> unloadModule(uint32_t module) override
    {
        calls << QStringLiteral("unload %1").arg(module);
        if (failingUnloads)
            return SoundServerError{QStringLiteral("pa_context_unload_module"), 5};
        // A sink without an owner module never equals the number and stays. An unknown module
        // removes nothing and still succeeds.
        std::erase_if(current, [module](const ServerSink& sink) { return sink.ownerModule == module; });
        return std::nullopt;
    }
    std::optional<SoundServerError> moveStream(uint32_t stream, const QString& sinkName) override
    {
        calls << QStringLiteral("move %1 %2").arg(stream).arg(sinkName);
        if (failingMoves)
            return SoundServerError{QStringLiteral("pa_context_move_sink_input_by_name"), 5};
        // `current` does not record which stream plays where; a move shows in `calls` alone.
        return std::nullopt;
    }

    std::vector<ServerSink> current;
    QStringList calls;
    bool unreachable = false;
    bool failingMoves = false;
    bool failingUnloads = false;

private:
    uint32_t m_nextIndex = 10;
    uint32_t m_nextModule = 30;
};

} // namespace velm

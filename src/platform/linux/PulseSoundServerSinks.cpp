/*
 * Lists the server's sinks, loads and unloads null sinks and moves streams, turning libpulse's
 * asynchronous requests into blocking calls. Each request connects if needed, takes the
 * connection's lock, starts an operation with a SinksQuery on its own stack and sleeps in
 * awaitQuery until the callback sets done and signals. The calls that change something then read a
 * refusal's reason from the context with the lock still held.
 */
#include "platform/linux/PulseSoundServerSinks.h"

#include "platform/linux/PulseConnection.h"

namespace velm {
namespace {

constexpr int kSinksTimeoutMs = 3000;

// Where a callback leaves its answer for the waiting thread. The defaults of module and success
// read as failure, so only a callback that reports success changes the outcome.
struct SinksQuery {
    PulseConnection* connection = nullptr;
    bool done = false;
    bool failed = false;
    bool success = false;
    uint32_t module = PA_INVALID_INDEX;
    std::vector<ServerSink> found;
};

// Runs once per sink with eol 0, then once more with eol positive at the end of the list or
// negative on an error. Only that last call wakes the waiter: three sinks take four calls and one
// signal.
void onSinkListed(pa_context*, const pa_sink_info* info, int eol, void* user)
{
    auto* query = static_cast<SinksQuery*>(user);
    if (eol == 0 && info) {
        ServerSink sink;
        sink.index = info->index;
        sink.name = QString::fromUtf8(info->name ? info->name : "");
        // A sink that no module owns keeps the default ownerModule, so the invalid index is not
        // mistaken for a real module.
        if (info->owner_module != PA_INVALID_INDEX)
            sink.ownerModule = info->owner_module;
        void* state = nullptr;
        while (const char* key = pa_proplist_iterate(info->proplist, &state)) {
            // Null comes back for a value that is not valid UTF-8 text; the key is then listed
            // with an empty value.
            const char* value = pa_proplist_gets(info->proplist, key);
            sink.properties[QString::fromUtf8(key)] = QString::fromUtf8(value ? value : "");
        }
        query->found.push_back(std::move(sink));
        return;
    }
    query->failed = eol < 0;
    query->done = true;
    query->connection->signal();
}

void onModuleLoaded(pa_context*, uint32_t index, void* user)
{
    auto* query = static_cast<SinksQuery*>(user);
    // A refused load arrives here too, with PA_INVALID_INDEX, which loadNullSink tests for after
    // the wait.
    query->module = index;
    query->done = true;
    query->connection->signal();
}

void onSinkOperationDone(pa_context*, int success, void* user)
{
    auto* query = static_cast<SinksQuery*>(user);
    query->success = success != 0;
    query->done = true;
    query->connection->signal();
}

/// Waits for the query, then releases the operation; false on time-out.
bool awaitQuery(PulseConnection& connection, pa_operation* operation, const SinksQuery& query)
{
    // Without an operation no callback will come, so waiting would only run into the time-out.
    if (!operation)
        return false;
    const bool finished = connection.waitLocked([&query] { return query.done; }, kSinksTimeoutMs);
    // The query lives on the caller's stack: a callback that came after the return would write to
    // memory that is gone, so the operation is cancelled first.
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished;
}

/// The server's argument parser has no escapes that work the same in every
/// version, so quotes and backslashes are left out of a property value: it
/// stays one value, whatever else it holds.
QString quotedProperty(QString value)
{
    value.remove(QLatin1Char('\\'));
    value.remove(QLatin1Char('"'));
    value.remove(QLatin1Char('\''));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace

PulseSoundServerSinks::PulseSoundServerSinks()
    : m_connection(
          std::make_unique<PulseConnection>(QStringLiteral("Velmorandine outputs"), PulseConnection::Loop::shared))
{
}

// Defined here because the header only declares PulseConnection, and unique_ptr needs the whole
// type to delete it.
PulseSoundServerSinks::~PulseSoundServerSinks() = default;

QString PulseSoundServerSinks::quotedArgument(const QString& value)
{
    QString inner = value;
    inner.remove(QLatin1Char('\\'));
    inner.remove(QLatin1Char('\''));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

std::optional<std::vector<ServerSink>> PulseSoundServerSinks::sinks()
{
    // Connects before taking the lock, since a wait on the shared loop works only while this
    // thread holds that lock exactly once.
    if (!m_connection->ensureConnected(kSinksTimeoutMs))
        return std::nullopt;
    PulseConnection::Lock lock(*m_connection);
    SinksQuery query{m_connection.get()};
    // A time-out or an error drops any sinks already collected, so the caller gets the whole list
    // or nullopt. A server without sinks gives an empty vector instead.
    if (!awaitQuery(*m_connection, pa_context_get_sink_info_list(m_connection->context(), &onSinkListed, &query),
                    query) ||
        query.failed)
        return std::nullopt;
    return std::move(query.found);
}

std::variant<uint32_t, SoundServerError>
PulseSoundServerSinks::loadNullSink(const QString& name, const std::map<QString, QString>& properties)
{
    const QString call = QStringLiteral("pa_context_load_module");
    if (!m_connection->ensureConnected(kSinksTimeoutMs))
        return SoundServerError{call, m_connection->lastError()};
    // Each property's value is quoted for the property list, the whole list
    // again (in the other quotes) for the module's arguments.
    QStringList pairs;
    for (const auto& [key, value] : properties)
        pairs << key + QLatin1Char('=') + quotedProperty(value);
    // For the name n and a property a with the value b c, this gives sink_name='n'
    // sink_properties='a="b c"'. quotedArgument removes only single quotes and backslashes, so the
    // double quotes around each value survive the outer quoting.
    const QByteArray arguments = (QStringLiteral("sink_name=") + quotedArgument(name) +
                                  QStringLiteral(" sink_properties=") + quotedArgument(pairs.join(QLatin1Char(' '))))
                                     .toUtf8();
    PulseConnection::Lock lock(*m_connection);
    SinksQuery query{m_connection.get()};
    pa_context* context = m_connection->context();
    if (!awaitQuery(*m_connection,
                    pa_context_load_module(context, "module-null-sink", arguments.constData(), &onModuleLoaded, &query),
                    query))
        return SoundServerError{call, PA_ERR_TIMEOUT};
    // The error code is read before the lock is released, as a later operation on the same context
    // can overwrite it.
    if (query.module == PA_INVALID_INDEX)
        return SoundServerError{call, pa_context_errno(context)};
    return query.module;
}

// Takes the index that loadNullSink returned. nullopt means success; an error carries the name of
// the libpulse call and its code.
std::optional<SoundServerError> PulseSoundServerSinks::unloadModule(uint32_t module)
{
    const QString call = QStringLiteral("pa_context_unload_module");
    if (!m_connection->ensureConnected(kSinksTimeoutMs))
        return SoundServerError{call, m_connection->lastError()};
    PulseConnection::Lock lock(*m_connection);
    SinksQuery query{m_connection.get()};
    pa_context* context = m_connection->context();
    if (!awaitQuery(*m_connection, pa_context_unload_module(context, module, &onSinkOperationDone, &query), query))
        return SoundServerError{call, PA_ERR_TIMEOUT};
    if (!query.success)
        return SoundServerError{call, pa_context_errno(context)};
    return std::nullopt;
}

// The server looks the target sink up by name, so no sink index from an earlier sinks() call is
// needed; the stream is given by its sink input index.
std::optional<SoundServerError> PulseSoundServerSinks::moveStream(uint32_t stream, const QString& sinkName)
{
    const QString call = QStringLiteral("pa_context_move_sink_input_by_name");
    if (!m_connection->ensureConnected(kSinksTimeoutMs))
        return SoundServerError{call, m_connection->lastError()};
    const QByteArray name = sinkName.toUtf8();
    PulseConnection::Lock lock(*m_connection);
    SinksQuery query{m_connection.get()};
    pa_context* context = m_connection->context();
    if (!awaitQuery(*m_connection,
                    pa_context_move_sink_input_by_name(context, stream, name.constData(), &onSinkOperationDone, &query), query))
        return SoundServerError{call, PA_ERR_TIMEOUT};
    if (!query.success)
        return SoundServerError{call, pa_context_errno(context)};
    return std::nullopt;
}

} // namespace velm

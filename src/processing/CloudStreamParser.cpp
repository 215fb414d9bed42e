/*
 * Splits arriving text into events, reads the piece of text out of each according to the dialect,
 * and gathers lines that belong to no event as a possible error body or whole completion. Input
 * runs from receive through a line or segment splitter into handleLine, and finish flushes what is
 * still buffered before it decides between success and failure. One flag marks a reported failure
 * and another the end of the exchange; after either, receive only stores text. All text must be
 * received before finish, because its first call settles the outcome and later ones do nothing.
 */
#include "processing/CloudStreamParser.h"

#include "util/Logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm {
namespace {

const QLatin1String kData("data:");
const QLatin1String kEvent("event:");

// None for text that is not yet complete JSON, which lets a caller try again as more lines arrive.
// An array is returned as such; the callers turn it down because they read only objects.
std::optional<QJsonValue> parseJson(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return std::nullopt;
    if (document.isObject())
        return QJsonValue(document.object());
    return QJsonValue(document.array());
}

// A missing field, a null or a number becomes an empty string, so an event with "content": null
// counts as carrying no text.
QString stringValue(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

CloudStreamParser::CloudStreamParser(QString format, Handlers handlers)
    : m_format(std::move(format)), m_handlers(std::move(handlers))
{
}

void CloudStreamParser::receive(const QString& text)
{
    m_lineBuffer += text;
    if (m_finished || m_ended)
        return;
    if (m_format == QLatin1String("gemini"))
        processDataSegments();
    else
        processLines();
}

// A line without its newline stays in the buffer, where the next receive completes it or finish
// flushes it.
void CloudStreamParser::processLines()
{
    for (;;) {
        const qsizetype end = m_lineBuffer.indexOf(QLatin1Char('\n'));
        if (end < 0)
            return;
        const QString line = m_lineBuffer.left(end);
        // The line leaves the buffer before it is handled. Once a failure is reported, the loop
        // goes on only to drain the remaining lines.
        m_lineBuffer.remove(0, end + 1);
        if (line.isEmpty() || m_finished)
            continue;
        handleLine(line);
    }
}

// Cuts at "data:" markers instead of newlines, so one JSON object may span several lines. A
// segment is known to be complete only when the next marker has arrived, so the last is held back:
// with three markers buffered, two segments are handled and the third waits for more input or for
// finish.
void CloudStreamParser::processDataSegments()
{
    QList<qsizetype> starts;
    for (qsizetype at = m_lineBuffer.indexOf(kData); at >= 0; at = m_lineBuffer.indexOf(kData, at + kData.size()))
        starts.append(at);
    if (starts.size() < 2)
        return;
    for (qsizetype i = 0; i + 1 < starts.size(); ++i) {
        const QString segment = m_lineBuffer.mid(starts[i], starts[i + 1] - starts[i]);
        if (segment.trimmed().isEmpty() || m_finished)
            continue;
        handleLine(segment);
    }
    m_lineBuffer = m_lineBuffer.mid(starts.last());
}

void CloudStreamParser::handleLine(const QString& rawLine)
{
    const QString line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(':')))
        return;
    if (line.startsWith(kData)) {
        // Trimming touches only the space around the JSON. Spaces inside its strings, which
        // separate streamed words, survive.
        const QString payload = line.mid(kData.size()).trimmed();
        if (payload == QLatin1String("[DONE]"))
            return;
        const auto json = parseJson(payload);
        if (!json || !json->isObject())
            return;
        const QJsonObject event = json->toObject();
        QString piece;
        if (m_format == QLatin1String("anthropic"))
            piece = anthropicText(event);
        else if (m_format == QLatin1String("gemini"))
            piece = geminiText(event);
        else
            piece = openAIText(event);
        if (piece.isEmpty())
            return;
        // Added before the handler runs, so fullText() already includes this piece when the
        // handler asks for it.
        m_fullText += piece;
        if (m_handlers.delta)
            m_handlers.delta(piece);
        return;
    }
    // The event name is only logged; the dialect readers decide by the JSON payload.
    if (line.startsWith(kEvent)) {
        logDebug(QStringLiteral("SSE event: ") + line.mid(kEvent.size()).trimmed());
        return;
    }
    // The joined lines are parsed again after each new one, so a pretty-printed error is found at
    // its closing brace: "{", then "error": "quota", then "}" parses on the third line. Dropping
    // the line breaks loses nothing, as JSON allows no raw ones inside strings. A body that is not
    // an error stays here for finish to read.
    m_errorText += line;
    if (detectAPIError(m_errorText))
        m_errorText.clear();
}

// True when the text is a JSON object of type "error" or with an "error" member; the failure has
// then been reported. Without the type, both {"error": {"message": "quota"}} and {"error":
// "quota"} give "API Error: quota". An error with no readable message gets a fixed text.
bool CloudStreamParser::detectAPIError(const QString& text)
{
    const auto json = parseJson(text);
    if (!json || !json->isObject())
        return false;
    const QJsonObject object = json->toObject();
    const bool typedError = stringValue(object.value(QLatin1String("type"))) == QLatin1String("error");
    if (!typedError && !object.contains(QLatin1String("error")))
        return false;
    const QJsonValue error = object.value(QLatin1String("error"));
    QString message;
    if (typedError)
        message = stringValue(error.toObject().value(QLatin1String("message")));
    else if (error.toObject().value(QLatin1String("message")).isString())
        message = error.toObject().value(QLatin1String("message")).toString();
    else
        message = stringValue(error);
    if (message.isEmpty())
        message = QStringLiteral("Unknown error from API");
    reportFailure(QStringLiteral("API Error: ") + message);
    return true;
}

// Only the first failure gets through. The flag is set before the handler is called, so a call
// from there back into the parser finds it finished.
void CloudStreamParser::reportFailure(const QString& message)
{
    if (m_finished)
        return;
    m_finished = true;
    logErrorMessage(message);
    if (m_handlers.failure)
        m_handlers.failure(message);
}

void CloudStreamParser::finish(const std::optional<QString>& transportError, std::optional<int> status)
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_finished)
        return;
    // A transport failure wins over anything still buffered, which is then not parsed.
    if (transportError) {
        reportFailure(QStringLiteral("Stream failed: ") + *transportError);
        return;
    }
    // The last line may lack its newline, and the last gemini segment is still held back here, so
    // without this flush its text would be lost. It comes before the status check so that a 401
    // with a readable error body reports that message and not just the number.
    if (!m_lineBuffer.isEmpty()) {
        const QString rest = std::exchange(m_lineBuffer, QString());
        handleLine(rest);
    }
    if (!m_errorText.isEmpty())
        detectAPIError(m_errorText);
    if (m_finished)
        return;
    // Only a 2xx answer is an answer: a redirect that was not followed, or an
    // error status, fails even when text streamed (that text is not logged).
    if (status && (*status < 200 || *status > 299)) {
        reportFailure(QStringLiteral("Request failed with status code ") + QString::number(*status));
        return;
    }
    // A server that ignored the request to stream answers one whole
    // completion in its dialect; its text is the answer.
    if (m_fullText.isEmpty() && !m_errorText.isEmpty()) {
        const QString whole = completionText(m_errorText);
        if (!whole.isEmpty()) {
            // The text also goes through delta, so a listener that gathers pieces ends up with the
            // same text as fullText().
            m_fullText = whole;
            if (m_handlers.delta)
                m_handlers.delta(whole);
        }
    }
    // A portal page, or an answer without text: the caller keeps the raw
    // transcript rather than inserting nothing.
    if (m_fullText.isEmpty()) {
        reportFailure(QStringLiteral("The language model returned no text"));
        return;
    }
    logDebug(QStringLiteral("Stream complete successfully with %1 characters").arg(m_fullText.size()));
    if (m_handlers.success)
        m_handlers.success();
}

// The OpenAI dialect holds a whole answer under "message", where a streamed event has "delta". The
// Gemini shape is read the same way in both cases, so its event reader is reused. For Anthropic,
// blocks of another type are passed over and text blocks are joined with nothing between them.
QString CloudStreamParser::completionText(const QString& body) const
{
    const auto json = parseJson(body);
    if (!json || !json->isObject())
        return {};
    const QJsonObject object = json->toObject();
    if (m_format == QLatin1String("gemini"))
        return geminiText(object);
    if (m_format == QLatin1String("anthropic")) {
        QString text;
        for (const QJsonValue& block : object.value(QLatin1String("content")).toArray())
            if (stringValue(block.toObject().value(QLatin1String("type"))) == QLatin1String("text"))
                text += stringValue(block.toObject().value(QLatin1String("text")));
        return text;
    }
    const QJsonArray choices = object.value(QLatin1String("choices")).toArray();
    if (choices.isEmpty())
        return {};
    return stringValue(choices.first().toObject().value(QLatin1String("message")).toObject().value(
        QLatin1String("content")));
}

// Events of another type, and deltas without a "text" string, give an empty piece, which
// handleLine drops.
QString CloudStreamParser::anthropicText(const QJsonObject& event)
{
    if (stringValue(event.value(QLatin1String("type"))) != QLatin1String("content_block_delta"))
        return {};
    return stringValue(event.value(QLatin1String("delta")).toObject().value(QLatin1String("text")));
}

// Reads the first candidate only and joins the text of its parts in order.
QString CloudStreamParser::geminiText(const QJsonObject& event)
{
    const QJsonArray candidates = event.value(QLatin1String("candidates")).toArray();
    if (candidates.isEmpty())
        return {};
    const QJsonValue parts =
        candidates.first().toObject().value(QLatin1String("content")).toObject().value(QLatin1String("parts"));
    if (!parts.isArray())
        return {};
    QString text;
    for (const QJsonValue& part : parts.toArray())
        text += stringValue(part.toObject().value(QLatin1String("text")));
    return text;
}

// Reads the first choice only. An empty "choices" array or a delta without string content gives an
// empty piece.
QString CloudStreamParser::openAIText(const QJsonObject& event)
{
    const QJsonArray choices = event.value(QLatin1String("choices")).toArray();
    if (choices.isEmpty())
        return {};
    return stringValue(
        choices.first().toObject().value(QLatin1String("delta")).toObject().value(QLatin1String("content")));
}

} // namespace velm

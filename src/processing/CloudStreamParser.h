#pragma once

#include <QString>

#include <functional>
#include <optional>

class QJsonObject;

namespace velm {

/// Reads the streamed answer of one cloud chat request: server-sent-event
/// "data:" lines in the OpenAI, Anthropic or Gemini dialect, or an error
/// body; a server that does not stream may answer one whole completion,
/// whose text counts as a single piece. Emits each non-empty piece of text, then exactly one of success
/// (with text) and failure. The exchange ends only with `finish`, never with
/// a "[DONE]" line. Main thread only.
class CloudStreamParser {
public:
    struct Handlers {
        std::function<void(const QString& piece)> delta;
        std::function<void()> success;
        std::function<void(const QString& message)> failure;
    };

    /// `format` is the id of the model's format: "anthropic", "gemini", or
    /// anything else for the OpenAI dialect.
    CloudStreamParser(QString format, Handlers handlers);

    /// Text as it arrives, in arrival order.
    void receive(const QString& text);
    /// The end of the exchange: a transport failure (its description), or
    /// the HTTP status. Only a 2xx status with some text is a success.
    void finish(const std::optional<QString>& transportError, std::optional<int> status);

    const QString& fullText() const { return m_fullText; }
    bool isFinished() const { return m_finished; }

    // The text of one event in each dialect; empty when it carries none.
    static QString anthropicText(const QJsonObject& event);
    static QString geminiText(const QJsonObject& event);
    static QString openAIText(const QJsonObject& event);

private:
    void processLines();
    void processDataSegments();
    void handleLine(const QString& line);
    bool detectAPIError(const QString& text);
    void reportFailure(const QString& message);
    /// The text of a whole, non-streamed completion in this dialect.
    QString completionText(const QString& body) const;

    QString m_format;
    Handlers m_handlers;
    QString m_lineBuffer;
    QString m_fullText;
    QString m_errorText;
    bool m_finished = false;
    bool m_ended = false;
};

} // namespace velm

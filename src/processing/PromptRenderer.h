#pragma once

#include "modes/Mode.h"
#include "processing/ChatMessage.h"
#include "processing/PromptContext.h"
#include "processing/PromptContextSources.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

namespace velm {

/// Gathers the prompt context of a recording and turns a prompt, a
/// transcript and a context into what a language model is given: one
/// sectioned text, chat messages, or the small local model's two messages.
/// The rendering functions are pure and may run on any thread; gathering is
/// main thread only.
class PromptRenderer {
public:
    /// The placeholder the dictation engine renders in place of the transcript.
    static constexpr auto kTranscriptPlaceholder = "{{VL_USER_TRANSCRIPT}}";
    /// The budget in tokens when the model names no context window.
    static constexpr int kDefaultContextLimit = 16000;

    struct Dependencies {
        /// Null: no frontmost application is known.
        ScreenContextSource* screen = nullptr;
        /// Null: no user details.
        UserInfoSource* user = nullptr;
        /// Null: no catalogue descriptions.
        AppInfoSource* apps = nullptr;
        /// The texts captured for this recording; null: none.
        std::function<CapturedTexts()> capturedTexts;
        /// The current time; null: the system clock.
        std::function<QDateTime()> now;
        /// Long date, short time, in the time zone current at the first
        /// prompt; null: the system locale's format.
        std::function<QString(const QDateTime&)> formatTime;
    };

    explicit PromptRenderer(Dependencies sources);

    /// The context of a recording in `mode`, with the clipboard, selection and
    /// focused text cut to twice `contextLimit` characters. Never fails.
    QCoro::Task<PromptContext> renderPrompt(Mode mode, std::optional<int> contextLimit);

    static QString systemPrompt(const QString& prompt, const QString& userMessage, const PromptContext& context);
    static QList<ChatMessage> chatMessages(const QString& prompt, const QString& userMessage,
                                           const PromptContext& context);
    /// `context` names the kind of text: "email" or "general".
    static QList<ChatMessage> renderK4MiniMessages(const QString& text, std::optional<Tone> tone,
                                                   const QString& context);
    static QString applicationDescription(const ApplicationContext& application);

    /// The first `count` characters (grapheme clusters) of `text`.
    static QString firstCharacters(const QString& text, qsizetype count);
    static qsizetype characterCount(const QString& text);

private:
    Dependencies m_sources;
};

} // namespace velm

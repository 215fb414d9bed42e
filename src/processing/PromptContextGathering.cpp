/*
 * Gathers what a language model needs besides the transcript into one PromptContext, as the first
 * half of PromptRenderer; the rendering half reads that context without asking the sources again.
 * The sources are asked one after another, with suspensions between them, and the mode's flags
 * decide which are asked and which results are passed on. A mode without a language model stops
 * early with just the application's name. Long texts are cut to a shared character budget before
 * the context is filled.
 */
#include "processing/PromptRenderer.h"

#include "modes/Language.h"
#include "processing/Prompt.h"
#include "util/Logger.h"

#include <QLocale>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace velm {
namespace {

// Long date and short time in the system locale, in the time zone current at
// the first prompt. Made then, not at launch: the formatter reads most of
// ICU's calendar and locale data, which a launch without a language-model
// mode never needs.
std::function<QString(const QDateTime&)> systemTimeFormatter()
{
    // Held through a shared pointer because std::function needs a copyable callable and a
    // unique_ptr is not; copies of the function share this one formatter.
    struct Format {
        std::unique_ptr<icu::DateFormat> format;
        bool made = false;
    };
    auto state = std::make_shared<Format>();
    return [state](const QDateTime& time) {
        if (!state->made) {
            // Set before the attempt, so a creation that fails is not retried at each prompt;
            // later calls go straight to the fallback.
            state->made = true;
            state->format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kLong, icu::DateFormat::kShort,
                                                                        icu::Locale()));
            // The formatter takes ownership of the zone object, so nothing here deletes it.
            if (state->format)
                state->format->adoptTimeZone(icu::TimeZone::createDefault());
        }
        // The fallback prints the time in the zone the QDateTime itself carries, which is UTC with
        // the default clock.
        if (!state->format)
            return time.toString(Qt::TextDate);
        icu::UnicodeString text;
        state->format->format(UDate(time.toMSecsSinceEpoch()), text);
        // The length is passed because the ICU buffer need not end in a null; QString copies the
        // characters before text goes away.
        return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
    };
}

// Makes an empty capture absent, so its key is left out of the JSON.
std::optional<QString> nonEmpty(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// The clock and the formatter get defaults here, so renderPrompt calls them unchecked. The other
// sources may stay unset and are tested at each use.
PromptRenderer::PromptRenderer(Dependencies sources) : m_sources(std::move(sources))
{
    if (!m_sources.formatTime)
        m_sources.formatTime = systemTimeFormatter();
    if (!m_sources.now)
        m_sources.now = [] { return QDateTime::currentDateTimeUtc(); };
}

// The mode is taken by value so that it lives in the coroutine's frame across suspensions. The
// sources are read after them too, so the renderer must outlive the task.
QCoro::Task<PromptContext> PromptRenderer::renderPrompt(Mode mode, std::optional<int> contextLimit)
{
    std::optional<WorkspaceApplication> application;
    if (m_sources.screen)
        application = co_await m_sources.screen->currentApplication();
    const QString applicationName = application ? application->name : QString();

    PromptContext context;
    context.applicationContext.name = applicationName;
    if (!mode.usesLanguageModel())
        co_return context;

    QString time = m_sources.formatTime(m_sources.now());
    // ICU can put a narrow no-break space before AM or PM; the prompt gets an ordinary one.
    time.replace(QChar(0x202F), QLatin1Char(' '));
    const QString languageName = Language::find(mode.language).name;

    // The application's context goes to the model only when the mode asks
    // for it, velm modes included.
    const bool includeApplication = mode.contextFromActiveApplication;
    const CapturedTexts captured = m_sources.capturedTexts ? m_sources.capturedTexts() : CapturedTexts{};

    std::optional<QString> focusedDescription;
    std::optional<QString> focusedContent;
    QStringList nouns;
    if (includeApplication && m_sources.screen) {
        if (const auto element = m_sources.screen->focusedElement()) {
            focusedDescription = element->promptDescription;
            // A password field's text never leaves the field.
            if (!element->isSecureText)
                focusedContent = element->value;
        }
        nouns = co_await m_sources.screen->fetchUITrees();
    }

    UserInfo user;
    if (m_sources.user) {
        user = co_await m_sources.user->info();
    } else {
        user.localeID = QLocale::system().name();
        user.timeZoneID = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        user.loginName = qEnvironmentVariable("USER");
    }

    std::optional<AppInfo> appInfo;
    // A name the catalogue lacks is only logged; the prompt goes on without a description.
    if (includeApplication && application && !applicationName.isEmpty() && m_sources.apps) {
        appInfo = co_await m_sources.apps->appInfo(applicationName);
        if (!appInfo)
            logErrorMessage(QStringLiteral("Didnt find app for ") + applicationName + QStringLiteral("."));
    }

    // The budget, in characters: the clipboard and the selection first, each
    // up to the whole budget; the focused element's text gets what is left.
    const qsizetype limit = contextLimit.value_or(kDefaultContextLimit);
    // With a limit of 1000 the budget is 2000. A clipboard of 500 and a selection of 300 leave
    // 1200, so a focused text of 1500 is cut to 1200. With 1500 and 800 the rest is -300 and the
    // focused text is dropped.
    const qsizetype budget = 2 * limit;
    QString clipboard = captured.clipboard;
    QString selection = captured.selection;
    // A limit of zero or less leaves these two uncut, while any focused text that is not empty is
    // dropped below.
    if (limit > 0) {
        clipboard = firstCharacters(clipboard, budget);
        selection = firstCharacters(selection, budget);
    }
    const qsizetype rest = budget - characterCount(clipboard) - characterCount(selection);
    if (focusedContent && characterCount(*focusedContent) > std::max<qsizetype>(rest, 0)) {
        if (rest >= 1)
            focusedContent = firstCharacters(*focusedContent, rest);
        else
            focusedContent.reset();
    }

    context.modeContext.type = mode.type;
    context.modeContext.language = mode.language;
    // A custom mode brings its own examples; the other types use those of their built-in prompt.
    context.modeContext.examples = mode.type == ModeType::custom ? mode.promptExamples : Prompt::builtInExamples(mode);
    context.modeContext.tone = mode.effectiveTone();

    context.systemContext.time = time;
    context.systemContext.timezone = user.timeZoneID;
    context.systemContext.locale = user.localeID;
    context.systemContext.language = languageName;
    // This field carries the login name, and only when the mode asks for application context.
    if (includeApplication)
        context.systemContext.computerName = user.loginName;
    if (mode.contextFromClipboard)
        context.systemContext.clipboard = nonEmpty(clipboard);

    if (includeApplication) {
        context.userContext.fullName = user.fullName;
        context.userContext.email = user.email;
        context.userContext.phone = user.phone;
    }

    ApplicationContext& app = context.applicationContext;
    if (includeApplication && application)
        app.url = application->url;
    // These need no further test of the flag: they were gathered under it, and are still empty
    // when it is off.
    app.nouns = nouns;
    app.focusedElementDescription = focusedDescription;
    app.focusedElementContent = focusedContent;
    if (mode.contextFromSelection)
        app.selectedText = nonEmpty(selection);
    app.appInfo = appInfo;
    app.includeInPrompt = includeApplication;
    co_return context;
}

} // namespace velm

#include "ui/content/HtmlViewModule.h"

#include "ui/content/WebEngineStartCheck.h"
#include "util/Logger.h"
#include "util/ModuleSearchPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QPluginLoader>

#include <memory>

// Sets Qt GUI's global share context (exported, declared only in its
// private header): what Qt does itself when Qt::AA_ShareOpenGLContexts is
// given before the application exists.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace velm {

namespace {

struct ModuleState {
    QStringList searchPaths;
    std::unique_ptr<QPluginLoader> loader;
    HtmlViewFactory* factory = nullptr;
    QString error;
    std::optional<WebEngineStartConditions> conditions;
    /// The web engine's refusal is logged once, not at every view.
    bool refusalLogged = false;
};

ModuleState& state()
{
    static ModuleState moduleState;
    return moduleState;
}

void deleteShareContext()
{
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    qt_gl_set_global_share_context(nullptr);
    delete context;
}

// Qt WebEngine makes an OpenGL context shared with the widgets as it loads
// (even though its views composite in software); it expects
// Qt::AA_ShareOpenGLContexts before the application is made, but
// setting that at launch makes the OpenGL context (and loads the driver,
// some 50 MB with Mesa's software one) in every launch. The same set-up is
// made here instead, just before the web engine is loaded.
void shareOpenGLContexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto context = std::make_unique<QOpenGLContext>();
    if (!context->create()) {
        // The web engine then draws without the GPU, as it does anywhere
        // without OpenGL.
        logMessage("HTML view: no OpenGL context to share; the web engine draws without the GPU");
        return;
    }
    qt_gl_set_global_share_context(context.release());
    qAddPostRoutine(deleteShareContext);
}

HtmlViewFactory* loadFactory()
{
    ModuleState& module = state();
    if (module.factory)
        return module.factory;
    // Loading the module starts Chromium, which ends the process rather than
    // fail where it refuses to run: such a start is never attempted.
    const std::optional<QString> refusal =
        webEngineStartBlocker(module.conditions.value_or(WebEngineStartConditions::current()));
    if (refusal) {
        module.error = *refusal;
        if (!module.refusalLogged) {
            module.refusalLogged = true;
            logErrorMessage("HTML view: the web engine cannot start here (root without --no-sandbox); messages "
                            "are shown as plain text");
        }
        return nullptr;
    }
    QStringList tried;
    for (const QString& path : HtmlViewModule::searchPaths()) {
        if (!QFileInfo::exists(path)) {
            tried << path + QStringLiteral(": not found");
            continue;
        }
        shareOpenGLContexts();
        auto loader = std::make_unique<QPluginLoader>(path);
        auto* factory = qobject_cast<HtmlViewFactory*>(loader->instance());
        if (!factory) {
            tried << path + QStringLiteral(": ") + loader->errorString();
            loader->unload();
            continue;
        }
        factory->setLogWriter(&HtmlViewModule::writeToLogger);
        module.loader = std::move(loader);
        module.factory = factory;
        module.error.clear();
        logMessage("HTML view module loaded from", path);
        return factory;
    }
    module.error =
        QStringLiteral("The HTML view module could not be loaded (%1)").arg(tried.join(QStringLiteral("; ")));
    logErrorMessage(module.error);
    return nullptr;
}

} // namespace

QString HtmlViewModule::fileName()
{
    return QStringLiteral(VELM_HTML_MODULE_FILE_NAME);
}

QStringList HtmlViewModule::searchPaths()
{
    if (!state().searchPaths.isEmpty())
        return state().searchPaths;
    return moduleSearchPaths(QCoreApplication::applicationDirPath(), fileName(),
                             QStringLiteral(VELM_HTML_MODULE_BUILD_PATH), QStringLiteral(VELM_BUILD_ROOT));
}

void HtmlViewModule::setSearchPaths(const QStringList& paths)
{
    // Looked for again at the next view; a loaded module stays loaded (the
    // web engine cannot be unloaded).
    state().searchPaths = paths;
    state().factory = nullptr;
}

void HtmlViewModule::setStartConditions(std::optional<WebEngineStartConditions> conditions)
{
    state().conditions = std::move(conditions);
    state().refusalLogged = false;
}

HtmlViewInterface* HtmlViewModule::createView(const HtmlViewOptions& options, QWidget* parent)
{
    HtmlViewFactory* factory = loadFactory();
    return factory ? factory->createView(options, parent) : nullptr;
}

bool HtmlViewModule::prepare(const HtmlViewOptions& options)
{
    HtmlViewFactory* factory = loadFactory();
    if (factory)
        factory->prepareSpare(options);
    return factory;
}

QString HtmlViewModule::loadError()
{
    return state().error;
}

void HtmlViewModule::writeToLogger(bool isError, const QString& line)
{
    if (isError)
        logErrorMessage(line);
    else
        logMessage(line);
}

} // namespace velm

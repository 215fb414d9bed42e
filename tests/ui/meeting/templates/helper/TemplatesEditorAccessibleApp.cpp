// The summary templates editor alone in a window, on a template store in a
// folder given as the first argument, for working it over the accessibility
// bus as a screen reader does. Prints "ready" once shown.
#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "meeting/notes/MeetingTemplateSuggestionService.h"
#include "platform/fake/InMemorySecureStore.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/meeting/templates/MeetingTemplatesEditor.h"
#include "ui/meeting/templates/MeetingTemplatesEditorFactory.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace velm;
    QApplication app(argc, argv);
    KitAccessibility::install();
    const QString folder = app.arguments().value(1, QDir::tempPath());
    QDir(folder).mkpath(QStringLiteral("templates"));
    MeetingTemplateManager store(QDir(folder).filePath(QStringLiteral("templates")));
    HttpClient http;
    InMemorySecureStore secureStore;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    APIManager api{http, secureStore, defaults, {QStringLiteral("device"), QStringLiteral("1.0"), {}}};
    Vault vault{secureStore, defaults};
    AccountManager account{http, api, vault, defaults, QStringLiteral("device")};
    MeetingTemplateSuggestionService suggestions{
        api, account, vault, [folder] { return QDir(folder).filePath(QStringLiteral("suggestions.json")); }};
    MeetingTemplatesEditorFactory factory{{store, suggestions}};

    QWidget window;
    window.setWindowTitle(QStringLiteral("Summary Templates"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(factory.create(&window, false, false, {}));
    window.resize(700, 540);
    window.show();
    fputs("ready\n", stdout);
    fflush(stdout);
    return app.exec();
}

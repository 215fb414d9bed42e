/*
 * Runs the templates editor over a real store in a temporary folder and a suggestion service that
 * talks to a loopback server. The constructor starts the server and points the API at it; a test
 * then puts files, cached suggestions, an account key or a remover in place and calls open(). That
 * call builds the store and the service if there are none yet, so what they read at the start has
 * to be there before it. Afterwards tests act on the widgets through pane(), list() and the row
 * lookups, and compare them with the files through fileTemplate(). Time stands still at `now`
 * until a test moves it.
 */
#pragma once

#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "meeting/notes/MeetingTemplateSuggestionService.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"
#include "ui/dialogs/WarningState.h"
#include "ui/meeting/templates/MeetingTemplateDetailPane.h"
#include "ui/meeting/templates/MeetingTemplateList.h"
#include "ui/meeting/templates/MeetingTemplatesEditor.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace velm::test {

/// A template store on a temporary folder, a suggestion service whose API
/// is a loopback server, and the editor over them in a shown host.
class MeetingTemplatesEditorFixture : public ::testing::Test {
protected:
    MeetingTemplatesEditorFixture()
    {
        // A constructor cannot use ASSERT, which returns from the function it stands in.
        EXPECT_TRUE(server.listen());
        QString base = server.url(QString()).toString();
        // Trailing slashes go, so that adding a path that starts with one gives no "//".
        while (base.endsWith(u'/'))
            base.chop(1);
        defaults.setValue(QString::fromLatin1(APIManager::kBaseURLKey), base);
        QDir().mkpath(folder());
        host.resize(640, 520);
    }

    QString folder() const { return dir.filePath(QStringLiteral("templates")); }
    // Relative to the temporary directory. The key goes in unchanged, so one with "../" in it
    // names a place outside the templates folder.
    QString templateFile(const QString& key) const
    {
        return QStringLiteral("templates/") + key + QStringLiteral(".json");
    }

    /// A template file written as another program (or sync) would.
    void writeTemplate(const QString& fileStem, const QJsonObject& object)
    {
        // Goes straight to disk, past any store, so it belongs before open().
        dir.write(templateFile(fileStem), QJsonDocument(object).toJson(QJsonDocument::Indented));
    }
    // File stem and key are the same here; a test that needs them to differ calls writeTemplate()
    // itself.
    void writeCustom(const QString& key, const QString& name, bool starred,
                     const QString& prompt = QStringLiteral("Notes"))
    {
        writeTemplate(key, QJsonObject{{"key", key},
                                       {"name", name},
                                       {"iconName", "briefcase.fill"},
                                       {"prompt", prompt},
                                       {"isStarred", starred},
                                       {"version", 1}});
    }
    /// Suggestions the service shows at once, as if fetched at the last launch.
    void cacheSuggestions(const QByteArray& document)
    {
        // The name must match the path that open() gives the service, and the file must be there
        // before the service is built.
        dir.write(QStringLiteral("meeting-template-suggestions.json"), document);
    }
    void storeAccountKey()
    {
        // Storing is asynchronous. Waiting here means the key is in the vault when the next line
        // of the test runs.
        EXPECT_TRUE(waitForValue(vault.setString(QStringLiteral("account-key"), VaultItemKind::accountKey)));
    }
    std::optional<MeetingTemplate> fileTemplate(const QString& key) const
    {
        // An empty read counts as no template. Bytes that are not JSON become an empty object, and
        // it is then up to MeetingTemplate::fromJson() what comes out.
        const QByteArray bytes = dir.read(templateFile(key));
        if (bytes.isEmpty())
            return std::nullopt;
        return MeetingTemplate::fromJson(QJsonDocument::fromJson(bytes).object());
    }

    /// Builds the store and service (after the files are in place) and shows
    /// the editor in its host.
    MeetingTemplatesEditor& open(MeetingTemplatesEditor::Options options = {})
    {
        // Built once: a second open() puts a new editor over the same store and service, with the
        // changes made so far. A test that has set its own store keeps it.
        if (!store)
            store = std::make_unique<MeetingTemplateManager>(folder(), remover);
        if (!suggestions) {
            suggestions = std::make_unique<MeetingTemplateSuggestionService>(api, account, vault, [this] {
                return dir.filePath(QStringLiteral("meeting-template-suggestions.json"));
            });
            // The clock reads the field at each call, so assigning to `now` later is enough to
            // move time.
            suggestions->setClock([this] { return now; });
        }
        // The new editor is built before the assignment destroys the old one, so on a second
        // open() both exist for a moment.
        editor = std::make_unique<MeetingTemplatesEditor>(
            MeetingTemplatesEditor::Dependencies{*store, *suggestions, warnings}, std::move(options), &host);
        // The host has no layout here, so the editor gets its size by hand.
        editor->resize(host.size());
        host.show();
        editor->show();
        QApplication::processEvents();
        return *editor;
    }
    /// Hides and shows the editor again, as reopening the modal does.
    void reshow()
    {
        editor->hide();
        editor->show();
        QApplication::processEvents();
    }

    MeetingTemplateList& list() const { return *editor->list(); }
    MeetingTemplateDetailPane& pane() const { return *editor->detail(); }
    // A suggestion can have the key of a stored template, as "default" does in the adopting test,
    // so the key alone does not settle which row is meant. Gives null when there is none.
    MeetingTemplateRow* templateRow(const QString& key) const
    {
        for (MeetingTemplateRow* row : list().rows())
            if (row->key() == key && row->kind() != MeetingTemplateRow::Kind::suggestion)
                return row;
        return nullptr;
    }
    MeetingTemplateRow* suggestionRow(const QString& key) const
    {
        return list().row(MeetingTemplateRow::Kind::suggestion, key);
    }
    /// The rows as "section:name" in list order (b built in, c custom, s suggestion).
    QStringList shownRows() const
    {
        // A starred or unstarred custom template both read "c:Retro"; the star shows in the order
        // and in the headers, not in the entry.
        QStringList shown;
        for (MeetingTemplateRow* row : list().rows()) {
            const char* kind = row->kind() == MeetingTemplateRow::Kind::builtIn  ? "b"
                               : row->kind() == MeetingTemplateRow::Kind::custom ? "c"
                                                                                 : "s";
            shown << QString::fromLatin1(kind) + u':' + row->displayName();
        }
        return shown;
    }
    // Keys in list order, from stored templates and suggestions alike. An empty list means that
    // nothing is marked.
    QStringList selectedRows() const
    {
        QStringList keys;
        for (MeetingTemplateRow* row : list().rows())
            if (row->isSelected())
                keys << row->key();
        return keys;
    }

    // The order of these members matters: each is built after the ones it is given and destroyed
    // before them. The editor is last, so it goes before the store, the service, the warnings and
    // the host.
    TempDir dir;
    LoopbackHttpServer server;
    HttpClient http;
    InMemorySecureStore secureStore;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    APIManager api{http, secureStore, defaults, {QStringLiteral("device-123"), QStringLiteral("1.4.2"), {}}};
    Vault vault{secureStore, defaults};
    AccountManager account{http, api, vault, defaults, QStringLiteral("device-123")};
    // A fixed moment, so what counts as stale does not depend on when the tests run.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, QTimeZone::utc());
    // Not owned. Looked at by open() when it builds the store, so a later change does not reach
    // that store.
    MeetingTemplateFileRemover* remover = nullptr;
    WarningState warnings{nullptr};
    QWidget host;
    std::unique_ptr<MeetingTemplateManager> store;
    std::unique_ptr<MeetingTemplateSuggestionService> suggestions;
    // The host is also the editor's Qt parent. Being destroyed first, the editor takes itself off
    // the host's children and is not deleted a second time.
    std::unique_ptr<MeetingTemplatesEditor> editor;
};

} // namespace velm::test

// The Models library page in the real running application, driven over the
// accessibility bus and with keys from XTest: the page opens from the
// settings sidebar, the Bring-your-own-key form tests a key against a
// loopback server standing in for the vendor, the key reaches that server
// only in its Authorization header, and the model is stored in the models
// folder, its key sealed by the desktop's keyring, and listed in the table.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

const QString kKey = QStringLiteral("sk-e2e-0123456789abcdef");
const QString kModelName = QStringLiteral("Loopback Vendor Model");

// Holds one run of the application together with the server that plays the vendor. SetUp prepares
// both and connects to the accessibility bus; the test then has to fill `application` before it
// calls control() or shows(), as both dereference it.
class ModelLibraryEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server listens first because its port is part of the address written into the
        // application's defaults below.
        ASSERT_TRUE(vendor.listen());
        // Every request gets an empty model list, whatever its path or key. The test therefore
        // judges the key by the recorded request, not by the answer.
        vendor.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{\"data\":[]}"); });
        const QString base = vendor.url(QStringLiteral("/")).adjusted(QUrl::RemovePath).toString();
        // Has to be set before run.start(). `base` is captured by value because the function is
        // stored in `run` and may outlive this local variable.
        run.writeMode = [this, base](const DictationDesktop& desktop, quint16 port) {
            // A logged-in user's keyring, up before the application asks it.
            QString error = run.desktop.startKeyring();
            if (!error.isEmpty())
                return error;
            error = writeLoopbackSpeechMode(desktop, port);
            if (!error.isEmpty())
                return error;
            // Opened after writeLoopbackSpeechMode has written the same file, so this adds one key
            // and keeps the others.
            QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                               QSettings::IniFormat);
            defaults.setValue(QStringLiteral("customModelOpenAIBase"), base);
            defaults.sync();
            // The lambda's return type is deduced, so each return must be a QString; a bare {}
            // would not compile here.
            return QString();
        };
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
    }

    /// The named control once it shows.
    std::optional<AtspiNode> control(const QString& name, int timeoutMs = 10000)
    {
        // Stays empty when the time runs out, so callers check the result before using it. Asking
        // for an action leaves out plain labels that carry the same text as a button.
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                found = accessibility->find(*application, [&](const AtspiNode& node) {
                    return accessibility->name(node) == name &&
                           accessibility->hasState(node, AtspiClient::State::showing) &&
                           !accessibility->actionNames(node).isEmpty();
                });
                return found.has_value();
            },
            timeoutMs);
        return found;
    }

    // Looks for the text on any showing element, with or without an action, so headings and table
    // cells count too. The name must match in full.
    bool shows(const QString& text, int timeoutMs = 10000)
    {
        return waitUntil(
            [&] {
                return accessibility
                    ->find(*application,
                           [&](const AtspiNode& node) {
                               return accessibility->name(node) == text &&
                                      accessibility->hasState(node, AtspiClient::State::showing);
                           })
                    .has_value();
            },
            timeoutMs);
    }

    // Members are destroyed in reverse order, so the accessibility client goes first, then the
    // run, and the vendor server last. The server thus outlives the run that was given its
    // address.
    LoopbackHttpServer vendor;
    DictationRun run;
    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
};

} // namespace

TEST_F(ModelLibraryEndToEndTest, AKeyIsTestedAgainstItsHostStoredSealedAndListed)
{
    ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
    // The lookup is repeated because the process can be running before it has registered on the
    // bus. The lambda also stores the result in the fixture, where the helpers read it.
    ASSERT_TRUE(
        waitUntil([&] { return (application = accessibility->application(run.app->processId())).has_value(); }, 20000))
        << "the application never appeared on the accessibility bus";
    const std::optional<AtspiNode> tab = control(QStringLiteral("Models library"), 20000);
    ASSERT_TRUE(tab) << "no Models library entry in a shown settings window\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->doAction(*tab, QStringLiteral("Press")));

    const std::optional<AtspiNode> bringYourOwnKey = control(QStringLiteral("Bring your own key"));
    ASSERT_TRUE(bringYourOwnKey) << "the Models library page did not show\n" << run.diagnosis();
    // A second control of the page is required before the press, so the button alone does not
    // count as the page being shown.
    ASSERT_TRUE(control(QStringLiteral("Filters")));
    ASSERT_TRUE(accessibility->doAction(*bringYourOwnKey, QStringLiteral("Press")));
    // The heading differs from the button by a single "s". The exact comparison in shows() keeps
    // the button from passing as the open form.
    ASSERT_TRUE(shows(QStringLiteral("Bring your own keys"))) << "the form did not open\n" << run.diagnosis();

    // A text field by its label: the table's header has a "Name" too.
    const auto typeInto = [&](const QString& fieldName, const QString& text) {
        // Role numbers of AT-SPI for the kinds of text input a field can report. The role is what
        // separates the form's field from a table header with the same name.
        constexpr unsigned kPasswordText = 40, kText = 61, kEntry = 79;
        std::optional<AtspiNode> input;
        waitUntil(
            [&] {
                input = accessibility->find(*application, [&](const AtspiNode& node) {
                    const unsigned role = accessibility->role(node);
                    return accessibility->name(node) == fieldName &&
                           (role == kPasswordText || role == kText || role == kEntry) &&
                           accessibility->hasState(node, AtspiClient::State::showing) &&
                           !accessibility->actionNames(node).isEmpty();
                });
                return input.has_value();
            },
            10000);
        if (!input)
            return false;
        // Runs the first action the field offers, which is meant to bring the focus to it; whether
        // it did is checked next.
        if (!accessibility->doAction(*input, accessibility->actionNames(*input).first()))
            return false;
        // Keys from XTest go to whatever has the focus, so typing waits for it. The focus may sit
        // on an element inside the named field, which is why a descendant counts as well.
        const bool focused = waitUntil(
            [&] {
                const auto focus = accessibility->focused(*application);
                // A key field is a password text, not a plain one.
                return focus && (*focus == *input || accessibility->isWithin(*focus, *input));
            },
            10000);
        return focused && run.keys->type(text);
    };
    ASSERT_TRUE(typeInto(QStringLiteral("Name"), kModelName)) << "no name field";
    ASSERT_TRUE(typeInto(QStringLiteral("API Key"), kKey)) << "no key field";
    const QDir models(QDir(userDataFolder(run.desktop)).filePath(QStringLiteral("models")));
    // Taken before the save, since the folder already holds the speech model from SetUp. With only
    // E2E-VOICE.json there beforehand, storedFiles() is empty until the form's model is written
    // and then holds exactly that new name.
    const QStringList before = models.entryList({QStringLiteral("*.json")}, QDir::Files);
    const auto storedFiles = [&] {
        QStringList added = models.entryList({QStringLiteral("*.json")}, QDir::Files);
        for (const QString& name : before)
            added.removeAll(name);
        return added;
    };
    const std::optional<AtspiNode> save = control(QStringLiteral("Save"));
    ASSERT_TRUE(save);
    ASSERT_TRUE(accessibility->doAction(*save, QStringLiteral("Press")));

    ASSERT_TRUE(waitUntil([&] { return vendor.requestCount() > 0; }, 20000)) << "no request reached the vendor";
    // The first request is the one checked; the count at the end makes sure that there was no
    // other.
    const LoopbackHttpServer::Request probe = vendor.requests().first();
    EXPECT_EQ(probe.path, "/v1/models");
    // The header is looked up by its lower-case name. The whole value is compared, so a key with a
    // lost or doubled character from the typing would show up here too.
    EXPECT_EQ(probe.headers.value("authorization"), "Bearer " + kKey.toUtf8());
    EXPECT_FALSE(probe.path.contains(kKey.toUtf8()));

    // The model reaches the models folder, its key sealed.
    ASSERT_TRUE(waitUntil([&] { return storedFiles().size() == 1; }, 30000)) << "no model file was written\n"
                                                                             << run.diagnosis();
    QFile file(models.filePath(storedFiles().first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // Searches the raw bytes, not one JSON field, so the key would be found under any name in the
    // file.
    EXPECT_FALSE(stored.contains(kKey.toUtf8())) << "the model file holds the key in clear";
    const QJsonObject record = QJsonDocument::fromJson(stored).object();
    EXPECT_EQ(record.value(QStringLiteral("name")).toString(), kModelName);
    EXPECT_TRUE(record.value(QStringLiteral("APIKeyEncrypted")).toBool()) << stored.toStdString();
    // Without this check, a record that dropped the key but set the flag would pass the two key
    // checks above.
    EXPECT_FALSE(record.value(QStringLiteral("APIKey")).toString().isEmpty());

    // The sheet closes and the table lists the new model.
    EXPECT_TRUE(waitUntil([&] { return !shows(QStringLiteral("Bring your own keys"), 200); }, 10000))
        << "the form stayed open after the save";
    EXPECT_TRUE(shows(kModelName, 10000)) << "the saved model is not in the table\n" << run.diagnosis();
    // Checked after the file and the table row are there, so requests made during the save are
    // counted as well.
    EXPECT_EQ(vendor.requestCount(), 1) << "the key went out more than once";
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

// The Vocabulary page in the real running application, driven over the
// accessibility bus and with keys from XTest: a word and a replacement typed
// into the add field, then a CSV file imported through the file dialog; each
// change is read back from settings.json on disk.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

const QString kImportCSV = QStringLiteral("Import CSV");
const QString kAddField = QStringLiteral("New word or replacement");

class VocabularyPageEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
    }

    /// Opens the settings window as a link does and goes to Vocabulary.
    void openVocabulary()
    {
        ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
        ASSERT_TRUE(waitUntil(
            [&] { return (application = accessibility->application(run.app->processId())).has_value(); }, 20000))
            << "the application never appeared on the accessibility bus";
        const std::optional<AtspiNode> tab = control(QStringLiteral("Vocabulary"), 20000);
        ASSERT_TRUE(tab) << "no Vocabulary entry in a shown settings window\n" << run.diagnosis();
        ASSERT_TRUE(accessibility->doAction(*tab, QStringLiteral("Press")));
        ASSERT_TRUE(control(kImportCSV)) << "the Vocabulary page did not show\n" << run.diagnosis();
        // The add field takes the focus a moment after the page shows.
        ASSERT_TRUE(focusedField([](const QString& name) { return name == kAddField; }))
            << "the add field never took the focus\n"
            << run.diagnosis();
    }

    /// Whether a focused text field whose name `accepts` shows (waiting for it).
    bool focusedField(const std::function<bool(const QString&)>& accepts)
    {
        return waitUntil(
            [&] {
                return accessibility
                    ->find(*application,
                           [&](const AtspiNode& node) {
                               return accessibility->isFocusedTextField(node) && accepts(accessibility->name(node));
                           })
                    .has_value();
            },
            10000);
    }

    /// The named control once it shows, other than `except`.
    std::optional<AtspiNode> control(const QString& name, int timeoutMs = 10000,
                                     const std::optional<AtspiNode>& except = std::nullopt)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                found = accessibility->find(*application, [&](const AtspiNode& node) {
                    return node != except && accessibility->name(node) == name &&
                           accessibility->hasState(node, AtspiClient::State::showing) &&
                           !accessibility->actionNames(node).isEmpty();
                });
                return found.has_value();
            },
            timeoutMs);
        return found;
    }

    /// Whether any element (a label too) named `text` shows.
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

    /// The notice card as it shows now: the showing names in the card that
    /// holds an OK button (its title, its message, the button), read in one
    /// pass, so that the texts checked are those of one notice.
    QStringList shownNotice(std::optional<AtspiNode>* okButton = nullptr) const
    {
        const std::optional<AtspiNode> ok = accessibility->find(*application, [&](const AtspiNode& node) {
            return accessibility->name(node) == QStringLiteral("OK") &&
                   accessibility->hasState(node, AtspiClient::State::showing) &&
                   !accessibility->actionNames(node).isEmpty();
        });
        const std::optional<AtspiNode> card = ok ? accessibility->parent(*ok) : std::nullopt;
        if (!card)
            return {};
        QStringList names;
        for (const AtspiNode& node : accessibility->children(*card)) {
            if (accessibility->hasState(node, AtspiClient::State::showing))
                names << accessibility->name(node);
        }
        if (okButton)
            *okButton = ok;
        return names;
    }

    /// settings.json as the application last wrote it.
    QJsonObject storedSettings() const
    {
        QFile file(QDir(userDataFolder(run.desktop)).filePath(QStringLiteral("settings/settings.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QStringList storedWords() const
    {
        return storedSettings().value(QStringLiteral("vocabulary")).toVariant().toStringList();
    }

    /// The stored replacements as "original → with".
    QStringList storedReplacements() const
    {
        QStringList rules;
        for (const QJsonValue& rule : storedSettings().value(QStringLiteral("replacements")).toArray()) {
            rules.append(rule[QStringLiteral("original")].toString() + QStringLiteral(" -> ") +
                         rule[QStringLiteral("with")].toString());
        }
        return rules;
    }

    DictationRun run;
    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
};

} // namespace

TEST_F(VocabularyPageEndToEndTest, WordsReplacementsAndACSVImportReachTheSettingsFile)
{
    openVocabulary();

    // Return adds the typed word.
    ASSERT_TRUE(run.keys->type(QStringLiteral("Zorblax")));
    ASSERT_TRUE(run.keys->press({QStringLiteral("Return")}));
    EXPECT_TRUE(waitUntil([&] { return storedWords().contains(QStringLiteral("Zorblax")); }, 10000))
        << "the word was never stored: " << storedWords().join(u',').toStdString() << "\n"
        << run.diagnosis();

    // Ctrl+Return opens the replacement field, and again stores the rule.
    const QStringList ctrlReturn{QStringLiteral("Control_L"), QStringLiteral("Return")};
    ASSERT_TRUE(run.keys->type(QStringLiteral("btw")));
    ASSERT_TRUE(run.keys->press(ctrlReturn));
    // The replacement field takes the focus once it has opened: type only then.
    ASSERT_TRUE(focusedField([](const QString& name) { return name != kAddField; }))
        << "the replacement field never took the focus\n"
        << run.diagnosis();
    ASSERT_TRUE(run.keys->type(QStringLiteral("by the way")));
    ASSERT_TRUE(run.keys->press(ctrlReturn));
    EXPECT_TRUE(waitUntil([&] { return storedReplacements().contains(QStringLiteral("btw -> by the way")); }, 10000))
        << "the replacement was never stored: " << storedReplacements().join(u',').toStdString();

    // A CSV file chosen in the file dialog of the import sheet.
    const QString csv = QDir(run.desktop.home()).filePath(QStringLiteral("words.csv"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("word,replacement\nQuixotry,\nomw,on my way\nZorblax,\n");
    file.close();
    const std::optional<AtspiNode> topBarButton = control(kImportCSV);
    ASSERT_TRUE(topBarButton);
    ASSERT_TRUE(accessibility->doAction(*topBarButton, QStringLiteral("Press")));
    const std::optional<AtspiNode> chooseButton = control(kImportCSV, 10000, topBarButton);
    ASSERT_TRUE(chooseButton) << "the import sheet did not open\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->doAction(*chooseButton, QStringLiteral("Press")));
    ASSERT_TRUE(shows(QStringLiteral("Import Vocabulary CSV"))) << "no file dialog\n" << run.diagnosis();
    const auto focusedFieldHolding = [&](const QString& text) {
        return waitUntil(
            [&] {
                return accessibility
                    ->find(*application,
                           [&](const AtspiNode& node) {
                               return accessibility->isFocusedTextField(node) &&
                                      accessibility->hasState(node, AtspiClient::State::showing) &&
                                      (text.isNull() || accessibility->text(node) == text);
                           })
                    .has_value();
            },
            20000);
    };
    ASSERT_TRUE(focusedFieldHolding({})) << "the file dialog's name field never took the focus";
    ASSERT_TRUE(run.keys->type(csv));
    // Return once the field holds the whole name: with cold disk caches the
    // dialog looks up every folder typed and falls behind the keys.
    ASSERT_TRUE(focusedFieldHolding(csv)) << "the file dialog's name field never read " << csv.toStdString();
    ASSERT_TRUE(run.keys->press({QStringLiteral("Return")}));

    // The notice is read whole, once it shows with the counts.
    QStringList notice;
    std::optional<AtspiNode> ok;
    EXPECT_TRUE(waitUntil(
        [&] {
            notice = shownNotice(&ok);
            return notice.contains(QStringLiteral("Import complete")) &&
                   notice.contains(QStringLiteral("Imported 2 items\nSkipped 1 duplicates"));
        },
        20000))
        << "the notice of the import shows: " << notice.join(QStringLiteral(" | ")).toStdString() << "\n"
        << run.diagnosis();
    const QStringList words = storedWords();
    EXPECT_TRUE(words.contains(QStringLiteral("Zorblax")) && words.contains(QStringLiteral("Quixotry")))
        << words.join(u',').toStdString();
    EXPECT_EQ(words.count(QStringLiteral("Zorblax")), 1);
    EXPECT_TRUE(storedReplacements().contains(QStringLiteral("omw -> on my way")))
        << storedReplacements().join(u',').toStdString();
    EXPECT_TRUE(storedReplacements().contains(QStringLiteral("btw -> by the way")));

    ASSERT_TRUE(ok) << "the notice has no OK button";
    EXPECT_TRUE(accessibility->doAction(*ok, QStringLiteral("Press")));
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}

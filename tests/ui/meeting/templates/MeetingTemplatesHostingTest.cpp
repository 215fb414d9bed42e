// The templates editor inside the meeting window's templates card, reached
// from the template menu's "All templates" and "New template" rows.
#include "ui/meeting/window/MeetingWindowView.h"

#include "../MeetingViewModelFixture.h"
#include "ui/meeting/templates/MeetingTemplateActionButton.h"
#include "ui/meeting/templates/MeetingTemplateDetailPane.h"
#include "ui/meeting/templates/MeetingTemplatesEditor.h"
#include "ui/meeting/templates/MeetingTemplatesEditorFactory.h"
#include "ui/meeting/toolbar/MeetingMenuContent.h"
#include "ui/meeting/toolbar/MeetingTemplateButton.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"
#include "ui/meeting/toolbar/MeetingToolbarMenu.h"
#include "ui/meeting/window/MeetingTemplatesLayer.h"
#include "ui/meeting/window/MeetingTemplatesModal.h"
#include "ui/settings/MultilineTextField.h"

#include "cloud/APIManager.h"
#include "cloud/AccountManager.h"
#include "cloud/Vault.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "meeting/notes/MeetingTemplateSuggestionService.h"
#include "platform/fake/InMemorySecureStore.h"
#include "util/UserDefaults.h"
#include "util/http/HttpClient.h"

#include "support/ActiveWindow.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingSplitView.h"
#include "ui/meeting/notes/MeetingSummaryPane.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

namespace velm {
namespace {

class MeetingTemplatesHostingTest : public test::MeetingViewModelFixture {
protected:
    MeetingWindowView::Dependencies dependencies()
    {
        MeetingWindowView::Dependencies deps;
        deps.split.reduceMotion = true;
        deps.templates = &store;
        deps.makeTemplatesEditor = factory.maker();
        deps.toolbar.hasSummaryMode = [] { return true; };
        return deps;
    }
    static QStringList labels(const MeetingMenuContent* content)
    {
        QStringList texts;
        for (int row = 0; content && row < content->rowCount(); ++row)
            texts << content->entry(row).label;
        return texts;
    }

    test::TempDir templateDir;
    MeetingTemplateManager store{templateDir.path()};
    HttpClient http;
    InMemorySecureStore secureStore;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    APIManager api{http, secureStore, defaults, {QStringLiteral("device"), QStringLiteral("1.0"), {}}};
    Vault vault{secureStore, defaults};
    AccountManager account{http, api, vault, defaults, QStringLiteral("device")};
    MeetingTemplateSuggestionService suggestions{api, account, vault,
                                                 [this] { return templateDir.filePath("suggestions.json"); }};
    MeetingTemplatesEditorFactory factory{{store, suggestions}};
};

/// Whether a screen reader walking down from `root` reaches `inside`.
bool reads(QAccessibleInterface* node, const QWidget* inside, int depth = 0)
{
    if (!node || !node->isValid() || node->state().invisible || depth > 64)
        return false;
    if (node->object() == inside)
        return true;
    for (int i = 0; i < node->childCount(); ++i)
        if (reads(node->child(i), inside, depth + 1))
            return true;
    return false;
}

bool reads(QWidget& root, const QWidget* inside)
{
    return reads(QAccessible::queryAccessibleInterface(&root), inside);
}

} // namespace

TEST_F(MeetingTemplatesHostingTest, TheCardHoldsTheKeyboardAndEscapeGivesItBackToTheOpener)
{
    struct Case {
        const char* name;
        /// Where the focus is in the card when Escape comes.
        std::function<QWidget*(MeetingTemplatesEditor&)> escapeFrom;
    };
    const Case cases[] = {
        {"from a Tab stop", [](MeetingTemplatesEditor&) { return nullptr; }},
        {"from the prompt field",
         [](MeetingTemplatesEditor& editor) { return editor.detail()->promptField()->editor(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingViewModel& model = reviewModel();
        model.setContentMode(MeetingContentMode::summary);
        model.setSummaryStatus(SummaryStatus::ready);
        model.setLocked(false);
        MeetingWindowView view(model, dependencies());
        view.resize(900, 640);
        view.show();
        ASSERT_TRUE(test::activateWindow(view));
        ASSERT_TRUE(view.splitView().summaryPane());
        MarkdownTextEdit& summary = view.splitView().summaryPane()->summaryEditor().editor().textEdit();
        ASSERT_TRUE(test::waitUntil([&] { return !summary.isReadOnly() && !summary.toPlainText().isEmpty(); }));
        const QString summaryBefore = summary.toPlainText();
        ASSERT_TRUE(reads(view, &summary));

        QWidget* opener = view.toolbar().templateButton();
        opener->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::waitUntil([&] { return opener->hasFocus(); }));
        // A new template: its editor takes the focus as it is built.
        view.toolbar().chooseTemplateRow(QLatin1String(MeetingTemplateMenu::kNewTemplateKey));
        MeetingTemplatesModal* modal = view.templatesLayer().modal();
        ASSERT_TRUE(modal);
        auto* editor = qobject_cast<MeetingTemplatesEditor*>(modal->editor());
        ASSERT_TRUE(editor);
        ASSERT_TRUE(test::waitUntil([&] { return modal->isAncestorOf(QApplication::focusWidget()); }))
            << "the focus stayed behind the card";
        EXPECT_FALSE(reads(view, &summary)) << "the summary under the card is still read";
        EXPECT_TRUE(reads(view, editor));
        ASSERT_TRUE(test::waitUntil([&] { return editor->selectedKey().startsWith(QLatin1String("new-template")); }));

        // Real key presses, to whatever has the focus, as a keyboard user's.
        QStringList walked;
        for (int press = 0; press < 12; ++press) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            QTest::keyClick(focus, Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            walked << (now ? QString::fromLatin1(now->metaObject()->className()) : QStringLiteral("none"));
            EXPECT_TRUE(now && view.templatesLayer().isAncestorOf(now))
                << "Tab left the card: " << walked.join(QLatin1String(" → ")).toStdString();
        }
        for (int press = 0; press < 3; ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_TRUE(view.templatesLayer().isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(summary.toPlainText(), summaryBefore);

        if (QWidget* field = c.escapeFrom(*editor)) {
            field->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(test::waitUntil([&] { return !model.showingTemplatesEditor(); }));
        EXPECT_TRUE(test::waitUntil([&] { return opener->hasFocus(); }))
            << "the focus did not come back: " << walked.join(QLatin1String(" → ")).toStdString() << " now "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        EXPECT_TRUE(reads(view, &summary));
        EXPECT_EQ(summary.toPlainText(), summaryBefore);
        EXPECT_TRUE(test::waitUntil([&] { return model.writesInFlight() == 0; }));
        EXPECT_EQ(stored().llmResult, QStringLiteral("- first point"));
    }
}

TEST_F(MeetingTemplatesHostingTest, NewTemplateFromTheMenuIsCreatedEditedAndApplied)
{
    MeetingViewModel& model = reviewModel();
    model.setSummaryStatus(SummaryStatus::ready);
    MeetingWindowView view(model, dependencies());
    view.resize(900, 640);
    view.show();

    MeetingToolbarMenu* menu = view.toolbar().templateMenu();
    QTest::mouseClick(view.toolbar().templateButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return menu->isOpen() && menu->content(); }));
    const QStringList rows = labels(menu->content());
    EXPECT_TRUE(rows.contains("All templates")) << rows.join(", ").toStdString();
    EXPECT_TRUE(rows.contains("New template")) << rows.join(", ").toStdString();
    menu->close();

    view.toolbar().chooseTemplateRow(QLatin1String(MeetingTemplateMenu::kNewTemplateKey));
    ASSERT_TRUE(view.templatesLayer().modal());
    auto* editor = qobject_cast<MeetingTemplatesEditor*>(view.templatesLayer().modal()->editor());
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->isCompact());
    ASSERT_TRUE(test::waitUntil([&] { return editor->selectedKey() == "new-template"; }));
    ASSERT_TRUE(store.templateForKey(QStringLiteral("new-template")));

    QPlainTextEdit* prompt = editor->detail()->promptField()->editor();
    prompt->setFocus();
    QTest::keyClicks(prompt, QStringLiteral("Only the decisions"));
    EXPECT_EQ(store.templateForKey(QStringLiteral("new-template"))->prompt, "Only the decisions");

    QTest::mouseClick(editor->detail()->applyButton(), Qt::LeftButton);
    EXPECT_FALSE(model.showingTemplatesEditor());
    EXPECT_FALSE(view.templatesLayer().isVisible());
}

TEST_F(MeetingTemplatesHostingTest, AllTemplatesOpensOnTheFirstTemplateInANarrowWindow)
{
    MeetingViewModel& model = reviewModel();
    model.setSummaryStatus(SummaryStatus::ready);
    MeetingWindowView view(model, dependencies());
    view.resize(500, 480);
    view.show();
    view.toolbar().chooseTemplateRow(QLatin1String(MeetingTemplateMenu::kViewTemplatesKey));
    ASSERT_TRUE(view.templatesLayer().modal());
    auto* editor = qobject_cast<MeetingTemplatesEditor*>(view.templatesLayer().modal()->editor());
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isCompact());
    EXPECT_EQ(editor->selectedKey(), "default");
    EXPECT_TRUE(store.customTemplates().isEmpty());
}

} // namespace velm

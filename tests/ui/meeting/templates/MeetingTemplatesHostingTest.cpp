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

} // namespace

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

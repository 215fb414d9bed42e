// The editor as the meeting window's templates modal receives it.
#include "MeetingTemplatesEditorFixture.h"

#include "ui/dialogs/WarningModalOverlay.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/meeting/templates/MeetingTemplateActionButton.h"
#include "ui/meeting/templates/MeetingTemplatesEditorFactory.h"

#include <QTest>

using namespace velm;
using namespace velm::test;

namespace {

class MeetingTemplatesEditorFactoryTest : public MeetingTemplatesEditorFixture {
protected:
    // Builds the store and the service here because these tests never call open(): the factory
    // makes the editor. The modal is a child of the host, which owns it.
    MeetingTemplatesEditorFactoryTest()
    {
        store = std::make_unique<MeetingTemplateManager>(folder());
        suggestions = std::make_unique<MeetingTemplateSuggestionService>(
            api, account, vault, [this] { return dir.filePath(QStringLiteral("meeting-template-suggestions.json")); });
        modal = new QWidget(&host);
        modal->setGeometry(40, 40, 560, 420);
    }
    QWidget* modal;
};

} // namespace

TEST_F(MeetingTemplatesEditorFactoryTest, AppliesByKeyAndAsksInAnOverlayOverTheWindow)
{
    writeCustom("retro", "Retro", true);
    // The constructor's store was built before retro.json was written. It is replaced before the
    // factory is made, because the factory is given the store itself.
    store = std::make_unique<MeetingTemplateManager>(folder());
    MeetingTemplatesEditorFactory factory({*store, *suggestions});
    QStringList appliedKeys;
    // The two flags are compact and create on appear; the callback receives a key, not a template.
    QWidget* made = factory.maker()(modal, true, false, [&](const QString& key) { appliedKeys << key; });
    auto* editorMade = qobject_cast<MeetingTemplatesEditor*>(made);
    ASSERT_TRUE(editorMade);
    editorMade->resize(modal->size());
    host.show();
    QApplication::processEvents();
    EXPECT_TRUE(editorMade->isCompact());
    EXPECT_EQ(editorMade->selectedKey(), "default");

    editorMade->applySelected();
    EXPECT_EQ(appliedKeys, QStringList{"default"});

    editorMade->selectTemplate(QStringLiteral("retro"));
    auto* overlay = host.findChild<WarningModalOverlay*>();
    ASSERT_TRUE(overlay);
    // findChild() searches the whole tree, so the parent is checked too: the overlay must cover
    // the window, not just the modal.
    EXPECT_EQ(overlay->parentWidget(), &host);
    QTest::mouseClick(editorMade->detail()->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return overlay->displayed().has_value(); }));
    EXPECT_EQ(overlay->displayed()->title, "Delete \"Retro\"?");

    // A QPointer turns null when its object is destroyed, which shows that the overlay goes with
    // its editor. The wait allows for a deletion in a later turn of the event loop.
    QPointer<WarningModalOverlay> watched(overlay);
    delete editorMade;
    ASSERT_TRUE(waitUntil([&] { return watched.isNull(); }));
}

TEST_F(MeetingTemplatesEditorFactoryTest, WithoutApplyActionNoApplyButtonAndCreateOnAppearCreates)
{
    MeetingTemplatesEditorFactory factory({*store, *suggestions});
    // With an empty callback there is nothing to apply, so the button is hidden. The template is
    // made when the host is shown.
    MeetingTemplatesEditor* made = factory.create(modal, false, true, {});
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(made->selectedKey(), "new-template");
    EXPECT_FALSE(made->detail()->applyButton()->isVisibleTo(made->detail()));
}

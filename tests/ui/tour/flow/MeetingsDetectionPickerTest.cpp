// The meetings tour's detection picker on a real settings file with meeting
// detection's registered default.
#include "ui/tour/flow/MeetingsDetectionPicker.h"
#include "meeting/detection/MeetingDetectionService.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/UserDefaults.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace velm {
namespace {

const QString kModeKey = QString::fromLatin1(MeetingDetectionService::kModeKey);

struct PickerRig {
    // The order matters: the default is registered and the stored text written before the picker
    // is built, so the picker starts from them and has no change to follow.
    explicit PickerRig(const std::optional<QString>& stored, bool reduceMotion = false)
    {
        defaults = std::make_unique<UserDefaults>(std::make_unique<SettingsFileDefaultsBackend>(file()));
        MeetingDetectionService::registerModeDefault(*defaults);
        if (stored)
            defaults->setValue(kModeKey, *stored);
        picker = std::make_unique<MeetingsDetectionPicker>(*defaults, reduceMotion);
        // The picker gets its size and is shown before any check, because the mark's position and
        // the click points depend on the laid-out segments.
        picker->resize(picker->sizeHint());
        picker->show();
    }
    QString file() const { return folder.filePath(QStringLiteral("velmorandine.conf")); }
    // Writes pending changes out and reads the file through a second UserDefaults. No default is
    // registered on that reader, so it reports just what was stored. An invalid QVariant means
    // that the key is absent, which differs from an empty text.
    QVariant storedInFile() const
    {
        defaults->sync();
        UserDefaults reader(std::make_unique<SettingsFileDefaultsBackend>(file()));
        return reader.contains(kModeKey) ? reader.value(kModeKey) : QVariant();
    }
    bool settle()
    {
        return test::waitUntil([&] { return !picker->isMoving(); });
    }

    // The folder is declared first and so destroyed last, after the picker and the defaults whose
    // settings file lies in it.
    test::TempDir folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<MeetingsDetectionPicker> picker;
};

TEST(MeetingsDetectionPicker, ShowsTheStoredModeAndOffForAnythingElse)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        int shown;
    };
    // The texts map to the segments as off 0, prompt 1 and autoStart 2. "auto" shows 0, so a text
    // has to match in full and not just at its beginning.
    const Case cases[] = {
        {"nothing stored", std::nullopt, 0},
        {"off", QStringLiteral("off"), 0},
        {"prompt", QStringLiteral("prompt"), 1},
        {"autoStart", QStringLiteral("autoStart"), 2},
        {"empty", QString(), 0},
        {"unknown", QStringLiteral("auto"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PickerRig rig(c.stored);
        EXPECT_EQ(rig.picker->currentIndex(), c.shown);
        for (int index = 0; index < 3; ++index)
            EXPECT_EQ(rig.picker->segment(index)->isChecked(), index == c.shown) << index;
        // Compared without waiting: on opening, the mark already stands at its place and does not
        // slide there from Off.
        EXPECT_EQ(rig.picker->markRect(), rig.picker->markTarget(c.shown));
        EXPECT_EQ(rig.picker->dotAmount(), c.shown == 2 ? 1.0 : 0.0);
        EXPECT_EQ(rig.picker->descriptionOpacity(c.shown), 1.0);
        // The empty and the unknown text must still be in the file as they were. Showing Off for
        // them is not a choice of Off.
        EXPECT_EQ(rig.storedInFile(), c.stored ? QVariant(*c.stored) : QVariant()) << "showing stores nothing";
    }
}

TEST(MeetingsDetectionPicker, AChoiceIsStoredAndTheMarkSlidesUnderIt)
{
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion);
        // An unknown text starts the picker on Off, so the first press is a real change and
        // replaces that text.
        PickerRig rig(QStringLiteral("sometimes"), reduceMotion);
        const QRectF offMark = rig.picker->markRect();
        // The order covers a jump over a segment (0 to 2), single steps back, and a return to Off,
        // which has to be written as a text. It ends on 2, where the checks after the loop expect
        // it.
        for (int index : {2, 1, 0, 2}) {
            SCOPED_TRACE(index);
            QAbstractButton* segment = rig.picker->segment(index);
            QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
            // Read before the slide has ended: the choice is stored by the press and does not wait
            // for the motion.
            EXPECT_EQ(rig.storedInFile().toString(), MeetingsDetectionPicker::storedTexts()[index]);
            EXPECT_EQ(rig.picker->mode(), MeetingsDetectionPicker::storedTexts()[index]);
            // The mark moves from where it was (the segments do not jump).
            EXPECT_TRUE(rig.picker->isMoving());
            ASSERT_TRUE(rig.settle());
            EXPECT_EQ(rig.picker->markRect(), rig.picker->markTarget(index));
            // The mark sits under the segment's label, inside the segment.
            EXPECT_TRUE(QRectF(segment->geometry()).contains(rig.picker->markRect()));
            // The dot belongs to the last segment, so its amount is 1 at index 2 and 0 elsewhere.
            // After a slide the values are compared with a small tolerance.
            EXPECT_NEAR(rig.picker->dotAmount(), index == 2 ? 1.0 : 0.0, 1e-6);
            for (int line = 0; line < 3; ++line)
                EXPECT_NEAR(rig.picker->descriptionOpacity(line), line == index ? 1.0 : 0.0, 1e-6) << line;
            for (int other = 0; other < 3; ++other)
                EXPECT_EQ(rig.picker->segment(other)->isChecked(), other == index);
        }
        EXPECT_NE(rig.picker->markRect(), offMark);
        // A press on the chosen segment keeps it chosen.
        rig.picker->segment(2)->click();
        EXPECT_TRUE(rig.picker->segment(2)->isChecked());
        EXPECT_EQ(rig.storedInFile().toString(), QStringLiteral("autoStart"));
        // A screen reader's toggle chooses as a press does, and cannot
        // uncheck the chosen segment.
        const auto toggle = [&](int index) {
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(rig.picker->segment(index));
            // A failed assertion here leaves the lambda and not the test. ASSERT_TRUE needs a
            // function that returns void, which this lambda is.
            ASSERT_TRUE(node && node->actionInterface());
            node->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        };
        toggle(1);
        EXPECT_EQ(rig.storedInFile().toString(), QStringLiteral("prompt"));
        // The segment is already chosen, so a plain toggle would uncheck it and leave none chosen.
        toggle(1);
        EXPECT_TRUE(rig.picker->segment(1)->isChecked());
        EXPECT_EQ(rig.storedInFile().toString(), QStringLiteral("prompt"));
        ASSERT_TRUE(rig.settle());
    }
}

TEST(MeetingsDetectionPicker, FollowsAnotherWriterAndNamesItsSegments)
{
    PickerRig rig(std::nullopt);
    // Written through the defaults and not through the picker, as another part of the program
    // would do it. The index follows at once, and the mark slides there afterwards.
    rig.defaults->setValue(kModeKey, QStringLiteral("prompt"));
    EXPECT_EQ(rig.picker->currentIndex(), 1);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.picker->markRect(), rig.picker->markTarget(1));
    // A text the picker does not know shows Off and is not written over.
    rig.defaults->setValue(kModeKey, QStringLiteral("later"));
    EXPECT_EQ(rig.picker->currentIndex(), 0);
    EXPECT_EQ(rig.storedInFile().toString(), QStringLiteral("later"));

    QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(rig.picker.get());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->text(QAccessible::Name), QStringLiteral("When a meeting starts"));
    const QStringList names = {QStringLiteral("Off"), QStringLiteral("Notify"), QStringLiteral("Auto-record")};
    for (int index = 0; index < 3; ++index) {
        QAccessibleInterface* segment = QAccessible::queryAccessibleInterface(rig.picker->segment(index));
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(segment->text(QAccessible::Name), names[index]);
        EXPECT_EQ(segment->role(), QAccessible::RadioButton);
        // Segment 0 is the checked one because the stored text is still "later", which shows as
        // Off.
        EXPECT_EQ(segment->state().checked, index == 0);
    }
    EXPECT_EQ(rig.picker->accessibleDescription(), MeetingsDetectionPicker::description(0));
}

} // namespace
} // namespace velm

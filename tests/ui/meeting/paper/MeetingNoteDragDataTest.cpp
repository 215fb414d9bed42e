/*
 * Checks the formats a dragged note offers: text without URLs, or a file without plain text, both
 * tagged with the note type.
 */
#include "ui/meeting/paper/MeetingNoteDragData.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

using namespace velm;

TEST(MeetingNoteDragData, CarriesTheNoteInTheChosenForm)
{
    const auto text = MeetingNoteDragData::forText(QStringLiteral("## Stand-up\n\n- ship it ✓"));
    EXPECT_EQ(text->text(), QStringLiteral("## Stand-up\n\n- ship it ✓"));
    EXPECT_FALSE(text->hasUrls());
    EXPECT_EQ(text->data(MeetingNoteDragData::kNoteType), "meeting-note");

    // The space and the # must be escaped as %20 and %23 in the URL; a bare # would start a
    // fragment and cut the path short. Converting back must give the same path.
    const QString path = QStringLiteral("/run/user/0/meeting-notes/Velmorandine-note-x/Stand up #1.md");
    const auto file = MeetingNoteDragData::forFile(path);
    ASSERT_EQ(file->urls().size(), 1);
    EXPECT_EQ(file->urls().first().toLocalFile(), path);
    EXPECT_TRUE(file->hasFormat("text/uri-list"));
    EXPECT_EQ(file->data("x-special/gnome-copied-files"),
              "copy\nfile:///run/user/0/meeting-notes/Velmorandine-note-x/Stand%20up%20%231.md");
    EXPECT_FALSE(file->formats().contains("text/plain"));
    EXPECT_EQ(file->data(MeetingNoteDragData::kNoteType), "meeting-note");
}

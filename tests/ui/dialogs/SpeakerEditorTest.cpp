/*
 * Checks how speaker names go from the stored list into the editor and back. SpeakerNames::load
 * turns default labels into empty text, the modal shows that text over a placeholder, and
 * SpeakerNames::save puts the default label back where a field is blank. The modal tests then
 * drive the same path through the real fields, where names are loaded on show and handed out by
 * the saved signal.
 */
#include "DialogTestSupport.h"
#include "history/SpeakerLabel.h"
#include "support/EventLoop.h"
#include "ui/dialogs/SpeakerEditorModal.h"
#include "ui/dialogs/SpeakerNames.h"
#include "ui/text/PlainInputField.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Copies each name into a QString, so the pointers need to live only as long as the call.
std::vector<RecordingSpeaker> stored(std::initializer_list<std::pair<const char*, qint64>> speakers)
{
    std::vector<RecordingSpeaker> list;
    for (const auto& [name, number] : speakers)
        list.push_back({QString::fromUtf8(name), number});
    return list;
}

} // namespace

TEST(SpeakerNames, LoadRules)
{
    struct Case {
        const char* name;
        std::vector<RecordingSpeaker> stored;
        QList<qint64> numbers;
        QMap<qint64, QString> expected;
    };
    // Each case reads: stored speakers, the numbers to list, the map expected. A default label
    // matches in any case and with any run of white space between word and number, and its number
    // need not be the speaker's: "Speaker 3" stored for 2 loads as empty, and still beats the
    // later "Bob".
    const Case cases[] = {
        {"no numbers", stored({{"Ann", 0}}), {}, {}},
        {"stored, missing", stored({{"Ann", 0}}), {0, 1}, {{0, "Ann"}, {1, ""}}},
        {"default labels any case",
         stored({{"Speaker 4", 4}, {"speaker   5", 5}, {"SPEAKER\t6", 6}}),
         {4, 5, 6},
         {{4, ""}, {5, ""}, {6, ""}}},
        {"not quite a default label",
         stored({{"Speaker 4b", 4}, {"Speakers 5", 5}}),
         {4, 5},
         {{4, "Speaker 4b"}, {5, "Speakers 5"}}},
        {"surrounding spaces kept", stored({{" Ann ", 1}}), {1}, {{1, " Ann "}}},
        {"blank stored name", stored({{" \n\t", 1}}), {1}, {{1, ""}}},
        {"first duplicate wins", stored({{"Ann", 2}, {"Bob", 2}}), {2}, {{2, "Ann"}}},
        {"first duplicate wins even when default", stored({{"Speaker 3", 2}, {"Bob", 2}}), {2}, {{2, ""}}},
    };
    // Whole maps are compared, so a missing number or one too many fails as well as a wrong name.
    for (const Case& c : cases)
        EXPECT_EQ(SpeakerNames::load(c.stored, c.numbers), c.expected) << c.name;
}

TEST(SpeakerNames, SaveRules)
{
    struct Case {
        const char* name;
        QMap<qint64, QString> names;
        QList<qint64> numbers;
        QList<qint64> speakerCount;
        QMap<qint64, QString> expected;
    };
    // The speaker counts decide where labels start: with a 0 among them, number 0 becomes "Speaker
    // 1"; counting from 1, number 1 does. The result has just the listed numbers: 1 is filled in
    // although no name was given for it, and 7 is dropped although it has one.
    const Case cases[] = {
        {"empty numbers", {}, {}, {0}, {}},
        {"numbered from 0", {{0, ""}, {1, "Bob"}}, {0, 1}, {0, 1, 1}, {{0, "Speaker 1"}, {1, "Bob"}}},
        {"numbered from 1", {{1, ""}, {2, ""}}, {1, 2}, {1, 2}, {{1, "Speaker 1"}, {2, "Speaker 2"}}},
        {"spaces and tabs only", {{0, " \t "}}, {0}, {0}, {{0, "Speaker 1"}}},
        {"typed text kept untrimmed", {{0, " Ann "}}, {0}, {0}, {{0, " Ann "}}},
        {"untouched rows covered", {{3, "Cy"}}, {1, 3}, {1, 3}, {{1, "Speaker 1"}, {3, "Cy"}}},
        {"extra entries dropped", {{7, "Ghost"}, {1, "Ann"}}, {1}, {1}, {{1, "Ann"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpeakerNames::save(c.names, c.numbers, c.speakerCount), c.expected) << c.name;
}

TEST(SpeakerLabel, LocalizedLabels)
{
    // The surrounding space goes, the case is normalised and the number is read as a number, so 03
    // becomes 3.
    EXPECT_EQ(localizedSpeakerLabel(QStringLiteral("  speaker 03 \n")), QStringLiteral("Speaker 3"));
    EXPECT_EQ(localizedSpeakerLabel(QStringLiteral("You")), QStringLiteral("You"));
    EXPECT_EQ(localizedSpeakerLabel(QStringLiteral("Ann")), QStringLiteral("Ann"));
    EXPECT_TRUE(isDefaultSpeakerLabel(QStringLiteral("SPEAKER 12")));
    EXPECT_FALSE(isDefaultSpeakerLabel(QStringLiteral("Speaker")));
}

TEST(SpeakerEditorModal, ListsSortedLoadsOnShowAndSavesEveryNumber)
{
    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    // The numbers come unsorted and the counts hold a repeated 0. As 0 is among them, field n has
    // the placeholder "Speaker n+1", and "Speaker 2" stored for number 1 is a default label.
    SpeakerEditorModal modal(stored({{"Speaker 2", 1}, {" Ann ", 0}}), {2, 0, 1}, {0, 1, 2, 0}, &owner);
    ASSERT_TRUE(modal.field(0) && modal.field(1) && modal.field(2));
    EXPECT_EQ(modal.field(0)->placeholderText(), QStringLiteral("Speaker 1"));
    EXPECT_EQ(modal.field(2)->placeholderText(), QStringLiteral("Speaker 3"));
    // Both positions are mapped to the modal, so they compare even if the fields sit in different
    // parents.
    EXPECT_LT(modal.field(0)->mapTo(&modal, QPoint()).y(), modal.field(2)->mapTo(&modal, QPoint()).y());
    // Empty until show() loads the names; a name read or typed before that says nothing about the
    // loaded state.
    EXPECT_TRUE(modal.field(0)->text().isEmpty());
    modal.show();
    EXPECT_EQ(modal.field(0)->text(), QStringLiteral(" Ann "));
    EXPECT_TRUE(modal.field(1)->text().isEmpty());
    EXPECT_EQ(modal.width(), SpeakerEditorModal::kWidth);
    EXPECT_EQ(modal.windowModality(), Qt::WindowModal);

    modal.field(2)->setFocus();
    modal.field(2)->insert(QStringLiteral("Cy"));
    QMap<qint64, QString> saved;
    int saves = 0;
    QObject::connect(&modal, &SpeakerEditorModal::saved, [&](const QMap<qint64, QString>& names) {
        saved = names;
        ++saves;
    });
    modal.saveButton()->click();
    EXPECT_EQ(saves, 1);
    // Number 1 was shown empty and is saved as its default label, while the untouched " Ann "
    // keeps its spaces.
    EXPECT_EQ(saved, (QMap<qint64, QString>{{0, " Ann "}, {1, "Speaker 2"}, {2, "Cy"}}));
    EXPECT_FALSE(modal.isVisible());
}

TEST(SpeakerEditorModal, CloseNeverSavesAndManySpeakersStayInsideTheWindow)
{
    QWidget owner;
    owner.resize(600, 300);
    owner.show();
    QList<qint64> many;
    for (qint64 i = 1; i <= 40; ++i)
        many.append(i);
    // The byte array behind constData() lives until the end of this whole expression, by which
    // time stored() has copied it. Forty rows and a 300-character name try both the height and the
    // width.
    SpeakerEditorModal modal(stored({{QString(300, QLatin1Char('x')).toUtf8().constData(), 1}}), many, many, &owner);
    int saves = 0;
    QObject::connect(&modal, &SpeakerEditorModal::saved, [&] { ++saves; });
    modal.show();
    EXPECT_LE(modal.height(), owner.height());
    EXPECT_EQ(modal.width(), SpeakerEditorModal::kWidth);
    modal.closeButton()->click();
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(modal.isVisible());
}

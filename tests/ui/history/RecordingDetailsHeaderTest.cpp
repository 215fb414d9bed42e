/*
 * Checks the header above a recording's details: which text its copy button takes, how long the
 * copied badge stays, what a multiple selection disables, and how the panel of modes and the
 * display picker behave. The fixture opens a database in a temporary folder and joins it to a
 * history manager, which dependencies() hands to a header along with a clipboard that keeps the
 * text in memory. The recordings are built in memory and passed straight to the header. Tests that
 * need modes write them first and then call loadModes, before a header is built.
 */
#include "ui/history/RecordingDetailsHeader.h"

#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadataWriter.h"
#include "input/PasteClipboard.h"
#include "modes/ModesFixture.h"
#include "ui/history/AnimatedCopyButton.h"
#include "ui/history/DisplayModePicker.h"
#include "ui/history/HeaderSymbolButton.h"
#include "ui/panel/Panel.h"
#include "ui/pickers/VelmoModeReprocessPicker.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWheelEvent>

namespace velm {
namespace {

// Keeps the text instead of touching the desktop's clipboard, and counts the writes so that a test
// can tell a copy of nothing from no copy.
class CopiedClipboard final : public PasteClipboard {
public:
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString& text, bool) override
    {
        content = text;
        ++writes;
        return true;
    }
    bool isOwnChange() const override { return true; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}
    QString content;
    int writes = 0;
};

class RecordingDetailsHeaderTest : public test::ModesFixture {
protected:
    RecordingDetailsHeaderTest() { EXPECT_TRUE(m_database.open()); }

    static Recording recordingWith(const QString& result, std::optional<QString> llmResult)
    {
        Recording recording;
        recording.id = QUuid::createUuid();
        recording.metadata = std::make_shared<RecordingMetadata>();
        recording.metadata->result = result;
        recording.metadata->llmResult = std::move(llmResult);
        return recording;
    }
    RecordingDetailsHeader::Dependencies dependencies()
    {
        return {m_history, modes(), notifications, m_clipboard, nullptr};
    }

    // Order matters: later members are built from earlier ones, and destruction runs the other
    // way, so the history goes before the repository and the repository before the database it
    // uses.
    test::TempDir m_dir;
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_center;
    RecordingRepository m_repository{m_database, &m_center};
    RecordingMetadataWriter m_writer;
    HistoryManager m_history{m_repository, m_center, m_writer, m_dir.filePath("recordings")};
    CopiedClipboard m_clipboard;
};

TEST_F(RecordingDetailsHeaderTest, ThePanelIsSizedByTheModeCount)
{
    // The height grows with the modes up to a cap of 300: ten modes still fit at 284, eleven reach
    // the cap and forty stay at it.
    EXPECT_EQ(RecordingDetailsHeader::processingPanelContentHeight(0), 32);
    EXPECT_EQ(RecordingDetailsHeader::processingPanelContentHeight(10), 284);
    EXPECT_EQ(RecordingDetailsHeader::processingPanelContentHeight(11), 300);
    EXPECT_EQ(RecordingDetailsHeader::processingPanelContentHeight(40), 300);
}

TEST_F(RecordingDetailsHeaderTest, CopiesTheTextOnScreen)
{
    struct Case {
        const char* name;
        std::optional<QString> llmResult;
        DisplayMode mode;
        QString expected;
        bool picker;
    };
    // The picker needs a model result with text in it. Without one, asking for the Ai mode falls
    // back to the transcript.
    const Case cases[] = {
        {"model result", QStringLiteral("rewritten"), DisplayMode::Ai, QStringLiteral("rewritten"), true},
        {"original", QStringLiteral("rewritten"), DisplayMode::Voice, QStringLiteral("spoken"), true},
        {"no model result", std::nullopt, DisplayMode::Ai, QStringLiteral("spoken"), false},
        {"empty model result shows the transcript", QString(), DisplayMode::Ai, QStringLiteral("spoken"), false},
    };
    for (const Case& entry : cases) {
        RecordingDetailsHeader header(dependencies(), recordingWith(QStringLiteral("spoken"), entry.llmResult),
                                      entry.mode);
        EXPECT_EQ(header.showsDisplayModePicker(), entry.picker) << entry.name;
        EXPECT_EQ(header.picker() != nullptr, entry.picker) << entry.name;
        // Three cases in a row expect "spoken"; without this, a copy that wrote nothing would pass
        // on the text left by the case before.
        m_clipboard.content.clear();
        EXPECT_TRUE(header.copyButton()->copy()) << entry.name;
        EXPECT_EQ(m_clipboard.content, entry.expected) << entry.name;
        EXPECT_TRUE(header.copyButton()->showsCopiedState());
    }

    // Nothing to copy: no write, no badge.
    RecordingDetailsHeader silent(dependencies(), recordingWith(QString(), QString()), DisplayMode::Ai);
    // The count is compared, not the content, so that even a write of an empty text would show.
    const int writes = m_clipboard.writes;
    EXPECT_FALSE(silent.copyButton()->copy());
    EXPECT_EQ(m_clipboard.writes, writes);
    EXPECT_FALSE(silent.copyButton()->showsCopiedState());
}

TEST_F(RecordingDetailsHeaderTest, TheBadgeGoesOneSecondAfterTheFirstCopy)
{
    RecordingDetailsHeader header(dependencies(), recordingWith(QStringLiteral("spoken"), std::nullopt),
                                  DisplayMode::Voice);
    QElapsedTimer clock;
    clock.start();
    header.copyButton()->copy();
    test::spinFor(500);
    // The second copy comes at 500 ms. If it restarted the second, the badge would last until
    // about 1500 ms; the 1400 ms limit lies between that and the expected 1000.
    header.copyButton()->copy();
    ASSERT_TRUE(test::waitUntil([&] { return !header.copyButton()->showsCopiedState(); }, 3000));
    EXPECT_LT(clock.elapsed(), 1400);
}

TEST_F(RecordingDetailsHeaderTest, SeveralSelectedDisablesCopyAndProcessAgainOnly)
{
    for (const char* key : {"alpha", "beta"})
        writeMode(modeNamed(QString::fromLatin1(key)));
    modes().loadModes();
    QWidget window;
    auto* header = new RecordingDetailsHeader(dependencies(), recordingWith(QStringLiteral("spoken"), std::nullopt),
                                              DisplayMode::Voice, &window);
    window.resize(500, 80);
    window.show();
    header->setMultipleSelected(true);
    EXPECT_FALSE(header->copyButton()->isEnabled());
    EXPECT_FALSE(header->processAgainButton()->isEnabled());
    EXPECT_TRUE(header->infoButton()->isEnabled());
    QTest::mousePress(header->processAgainButton(), Qt::LeftButton);
    QTest::mouseRelease(header->processAgainButton(), Qt::LeftButton);
    EXPECT_EQ(header->processingPanel(), nullptr);

    std::optional<Recording> shown;
    QObject::connect(header, &RecordingDetailsHeader::showInfoRequested, [&](const Recording& r) { shown = r; });
    QTest::mouseClick(header->infoButton(), Qt::LeftButton);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->id, header->recording().id);
}

TEST_F(RecordingDetailsHeaderTest, OneOpenPanelThatAWheelElsewhereCloses)
{
    for (const char* key : {"alpha", "beta"})
        writeMode(modeNamed(QString::fromLatin1(key)));
    modes().loadModes();
    QWidget window;
    auto* header = new RecordingDetailsHeader(dependencies(), recordingWith(QStringLiteral("spoken"), std::nullopt),
                                              DisplayMode::Voice, &window);
    window.resize(500, 80);
    window.show();
    header->openProcessingPanel();
    // Asking again must not close the panel: one is still there afterwards.
    header->openProcessingPanel();
    ASSERT_NE(header->processingPanel(), nullptr);
    ASSERT_NE(header->processingPicker(), nullptr);
    EXPECT_EQ(header->processingPicker()->rowKeys().size(), modes().modes().size());
    // Only the start of the id is compared; the recording's id stands in it in upper case and
    // without braces.
    EXPECT_TRUE(header->processingPicker()->id().startsWith(
        QStringLiteral("mode-reprocess-picker-") + header->recording().id.toString(QUuid::WithoutBraces).toUpper()));

    // The cursor is put at the same point as the event, near the window's top left corner, so code
    // that looks at either finds the wheel there.
    QCursor::setPos(window.mapToGlobal(QPoint(5, 5)));
    QWheelEvent wheel(QPointF(5, 5), window.mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window, &wheel);
    ASSERT_TRUE(test::waitUntil([&] { return header->processingPanel() == nullptr; }));
}

TEST_F(RecordingDetailsHeaderTest, ThePickerOffersTheModesThereAre)
{
    auto labels = [](bool speakers, bool llm) {
        QStringList texts;
        for (const auto& option : DisplayModePicker::optionsFor(speakers, llm))
            texts << option.label;
        return texts;
    };
    // Segmented and Speakers take the same place: speakers in the recording swap one for the
    // other. A model result adds its option at the front.
    EXPECT_EQ(labels(false, false), (QStringList{"Original", "Segmented"}));
    EXPECT_EQ(labels(true, false), (QStringList{"Original", "Speakers"}));
    EXPECT_EQ(labels(true, true), (QStringList{"AI Processed", "Original", "Speakers"}));

    // "ai" while not offered: the indicator sits under the first option.
    DisplayModePicker picker(DisplayMode::Ai, false, false);
    const auto indicator = picker.indicatorRect();
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->x(), DisplayModePicker::kPadding);
    picker.show();
    // Without speakers the options are Original and Segmented, and the Speakers mode selects the
    // second, so the indicator moves by the first option's width. Ending the animation first makes
    // its place the final one.
    picker.setDisplayMode(DisplayMode::Speakers);
    picker.finishAnimation();
    EXPECT_EQ(picker.indicatorRect()->x(), DisplayModePicker::kPadding + picker.optionWidth(picker.options().front()));
}

} // namespace
} // namespace velm

#pragma once

// The meetings list on a real history: a SQLite file and meeting folders in
// a temporary folder, and a scripted session controller.
#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "history/RecordingMetadataWriter.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "ui/meeting/list/MeetingSetupSource.h"
#include "ui/meeting/list/MeetingsListLiveSource.h"
#include "util/NotificationCenter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace velm::test {

/// The fonts of these views are made once, from the application font at
/// their first use: the bundled test font is pinned before any is made, so
/// measured figures hold on every machine.
inline void pinMeetingsListTestFont()
{
    static const bool pinned = [] {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        QApplication::setFont(font);
        return true;
    }();
    Q_UNUSED(pinned);
}

/// The session controller as a test scripts it: each `announce` is one
/// change notice, as the controller's change signals give.
class ScriptedMeetingsListSource final : public MeetingsListLiveSource {
public:
    State state() const override { return currentState; }
    QDateTime recordingStartedAt() const override { return startedAt; }
    QString liveTitle() const override { return title; }
    std::optional<MeetingTranscriptSegment> latestSegment() override
    {
        ++latestReads;
        return latest;
    }
    void announce() { emit changed(); }
    void say(const QString& text, qint64 speaker = 0, const QString& name = QStringLiteral("Speaker 1"))
    {
        MeetingTranscriptSegment segment;
        segment.text = text;
        segment.speaker.index = speaker;
        segment.speaker.name = name;
        latest = segment;
    }

    State currentState = State::idle;
    QDateTime startedAt;
    QString title;
    std::optional<MeetingTranscriptSegment> latest;
    int latestReads = 0;
};

/// The meeting models' setup as a test sets it; `set` announces the change.
class FixedMeetingSetup final : public MeetingSetupSource {
public:
    bool meetingModelsNeedSetup() const override { return needsSetup; }
    void set(bool value)
    {
        needsSetup = value;
        emit changed();
    }
    bool needsSetup = false;
};

/// A history with meetings made through the project's own database code.
class MeetingsListHistory {
public:
    MeetingsListHistory() { EXPECT_TRUE(database.open()); }
    ~MeetingsListHistory()
    {
        EXPECT_TRUE(waitUntil([this] { return !history.isBusy(); }, 20000));
    }

    /// A meeting folder with its meta.json and row, at `when` (local time).
    RecordingTable addMeeting(const QDateTime& when, const std::function<void(RecordingMetadata&)>& adjust = {})
    {
        const QString folder =
            QDir(recordings)
                .filePath(QString::number(when.toSecsSinceEpoch()) + QLatin1Char('-') + QString::number(++m_count));
        QDir().mkpath(folder);
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(when);
        metadata.rawResult = QStringLiteral("meeting words");
        metadata.result = QStringLiteral("meeting words");
        metadata.kind = recordingKindFromText(RecordingKindText::meeting);
        metadata.duration = 20 * 60 * 1000;
        if (adjust)
            adjust(metadata);
        writer.write(folder, metadata);
        const auto row = metadata.makeTableRow(std::nullopt, QFileInfo(folder).fileName(), false);
        return *repository.saveRecording(row, {row.id, folder});
    }

    TempDir dir;
    QString recordings = dir.filePath("recordings");
    DatabaseManager database{dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter center;
    RecordingRepository repository{database, nullptr};
    RecordingMetadataWriter writer;
    HistoryManager history{repository, center, writer, recordings};

private:
    int m_count = 0;
};

} // namespace velm::test

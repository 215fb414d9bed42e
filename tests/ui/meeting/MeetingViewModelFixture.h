/*
 * Gives meeting window tests a model whose clock and live controls are scripted, while history,
 * database and meta.json are real files in a temporary folder. A test saves a meeting, loads it
 * into a model, edits it, moves the clock with advance(), waits with writesDone() and reads the
 * result back with stored(). The fixture and the history manager share one writer, so m_diskFull
 * fails the writes of both.
 */
#pragma once

#include "ui/meeting/MeetingLiveControls.h"
#include "ui/meeting/MeetingViewModel.h"

#include "../kit/ManualScheduler.h"
#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "history/RecordingMetadataWriter.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/Error.h"
#include "util/FileUtilities.h"
#include "util/NotificationCenter.h"

#include <QCoroTask>
#include <QDir>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QTimeZone>

#include <atomic>

#include <gtest/gtest.h>

namespace velm::test {

/// Records, in order, the name of every property of a model whose change
/// signal fires.
class WriteRecorder : public QObject {
    Q_OBJECT
public:
    explicit WriteRecorder(QObject& model)
    {
        const QMetaObject* meta = model.metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("written()"));
        // Starting at propertyOffset() skips inherited properties such as objectName.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.hasNotifySignal())
                continue;
            m_names.insert(property.notifySignalIndex(), QString::fromLatin1(property.name()));
            QObject::connect(&model, property.notifySignal(), this, slot);
        }
    }
    QStringList writes;

public slots:
    // senderSignalIndex() is only valid while a signal is calling this slot. Called directly it
    // gives -1, which finds no name and records an empty string.
    void written() { writes << m_names.value(senderSignalIndex()); }

private:
    QHash<int, QString> m_names;
};

/// The controller side of a live window, scripted.
class FakeLiveControls final : public MeetingLiveControls {
public:
    // Nothing is awaited, so the result is fixed at the call: set startSucceeds before the model
    // starts the meeting.
    QCoro::Task<bool> startMeeting() override { co_return startSucceeds; }
    std::optional<QString> statusMessage() const override { return status; }
    bool isMeetingPaused() const override { return paused; }
    // Only counts the call. isMeetingPaused() keeps its answer until the test sets paused itself.
    void pauseMeeting() override { ++pauses; }
    void resumeMeeting() override { ++resumes; }
    void renameLiveSpeaker(qint64 mint, const QString& name) override { renamed.append({mint, name}); }

    bool startSucceeds = true;
    std::optional<QString> status;
    bool paused = false;
    int pauses = 0;
    int resumes = 0;
    QList<QPair<qint64, QString>> renamed;
};

/// A saved meeting in a temporary recordings folder, the real history
/// manager over it, and a model on a manual clock.
class MeetingViewModelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_database.open());
        QDir().mkpath(m_folder);
    }
    void TearDown() override
    {
        // Writes still running use the members about to be destroyed, so the test ends only once
        // they are done. A test that made no model waits for the history alone.
        EXPECT_TRUE(waitUntil([&] { return !m_history.isBusy() && (!m_model || m_model->writesInFlight() == 0); }));
    }

    static RecordingMetadata meetingMetadata()
    {
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()));
        metadata.kind = RecordingKind::meeting;
        metadata.duration = 60000;
        metadata.title = QStringLiteral("Planning");
        metadata.llmResult = QStringLiteral("- first point");
        metadata.segments = {{.text = "Hello there", .start = 0, .end = 4, .speaker = 0},
                             {.text = "Hi Ann", .start = 5, .end = 8, .speaker = 1},
                             {.text = "Shall we start", .start = 10, .end = 14, .speaker = 0}};
        // The numbers match the segments' speaker values: the first and third lines are Ann's, "Hi
        // Ann" is Bob's.
        metadata.speakers = {{.name = "Ann", .number = 0}, {.name = "Bob", .number = 1}};
        return metadata;
    }
    Recording saveMeeting(const RecordingMetadata& metadata)
    {
        // Goes straight to the writer, not through m_history, so set m_diskFull only after the
        // meeting is saved.
        m_writer.write(m_folder, metadata);
        return Recording::fromFolder(m_folder);
    }
    // Reads the file again on each call, so it shows what was stored and not what the model holds.
    RecordingMetadata stored() const { return RecordingMetadataWriter::read(m_folder); }

    MeetingTiming manualTiming()
    {
        // Timers and the current time come from the same clock, so they cannot drift apart in a
        // test.
        return {m_clock, [this] { return m_clock.now(); }};
    }
    MeetingViewModel& makeModel(bool isLive = false, bool presentationOnly = false)
    {
        // Replaces the previous model, which is destroyed here: references from earlier calls are
        // no longer valid.
        m_model = std::make_unique<MeetingViewModel>(isLive, presentationOnly, manualTiming(),
                                                     MeetingViewModelServices{&m_history, &m_center, &m_controls});
        return *m_model;
    }
    MeetingViewModel& reviewModel()
    {
        auto& model = makeModel();
        model.loadReviewRecording(saveMeeting(meetingMetadata()));
        return model;
    }
    /// Advances fake time in small steps, letting the event loop deliver
    /// what the steps started.
    void advance(double seconds)
    {
        m_clock.advance(seconds);
        // Delivers only what is already pending. Work that takes real time needs writesDone() or
        // waitUntil().
        QCoreApplication::processEvents();
    }
    bool writesDone()
    {
        // Both are checked because a write can be counted by the model or be under way in the
        // history. Call it only after a model was made.
        return waitUntil([&] { return m_model->writesInFlight() == 0 && !m_history.isBusy(); });
    }

    // Members are built in this order and destroyed in reverse: the paths need m_dir, the history
    // needs the database, repository and writer, and the model goes first of all.
    TempDir m_dir;
    QString m_recordings = m_dir.filePath("recordings");
    // The folder name is the meeting's start in Unix seconds: 1714554000 is 1 May 2024, 09:00 UTC,
    // as in meetingMetadata().
    QString m_folder = QDir(m_recordings).filePath("1714554000");
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_center;
    RecordingRepository m_repository{m_database, &m_center};
    /// Set: every meta.json write fails, as on a full disk.
    std::atomic<bool> m_diskFull{false};
    RecordingMetadataWriter m_writer{[this](const QString& path, const QByteArray& data) {
        // Looked up at each write, so a test can fill and free the disk midway. Throwing before
        // the write leaves the stored file as it was.
        if (m_diskFull)
            throw DomainError(QStringLiteral("Test"), 28, QStringLiteral("No space left on device"));
        writePrivateFileAtomically(path, data);
    }};
    HistoryManager m_history{m_repository, m_center, m_writer, m_recordings};
    ManualScheduler m_clock;
    FakeLiveControls m_controls;
    std::unique_ptr<MeetingViewModel> m_model;
};

} // namespace velm::test

/*
 * Gives history tests a real store on a temporary SQLite file, along with playback over a scripted
 * player. add() writes a recording's folder and its database row; the store sees them after a
 * search, which loadRows() runs and waits for.
 */
#pragma once

#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingPlaybackManager.h"
#include "platform/fake/ScriptedAudioPlayback.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace velm::test {

// Spins the event loop until the task is done and drops its result. The fatal assertion leaves
// only this function, so after a timeout the calling test carries on.
template <typename T> void finish(QCoro::Task<T>&& task)
{
    ASSERT_TRUE(waitUntil([&] { return task.isReady(); }, 20000));
}

/// The real history store over SQLite on a temporary file, with recording
/// folders written by the test.
class HistoryFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_database.open()); }
    // Work still running would use the members and the temporary folder, which are destroyed right
    // after this.
    void TearDown() override
    {
        EXPECT_TRUE(waitUntil([&] { return !m_history.isBusy(); }));
    }

    /// A dictation `minutes` after a fixed morning, with its folder and row;
    /// returns the folder.
    QString add(int minutes, const QString& text, std::optional<QString> languageModelText = std::nullopt)
    {
        // The start time names the folder: minute 0 gives "1714550400" and minute 1 gives
        // "1714550460". Use a different minute for each recording, or two would share a folder.
        const QDateTime when =
            QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc()).addSecs(qint64(minutes) * 60);
        const QString folder = QDir(m_recordings).filePath(QString::number(when.toSecsSinceEpoch()));
        QDir().mkpath(folder);
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(when);
        metadata.rawResult = text;
        metadata.result = text;
        metadata.llmResult = languageModelText;
        metadata.kind = RecordingKind::dictation;
        m_writer.write(folder, metadata);
        const auto row = metadata.makeTableRow(std::nullopt, QFileInfo(folder).fileName(), false);
        m_repository.saveRecording(row, {row.id, folder});
        return folder;
    }

    /// `count` dictations loaded into the store, in display order.
    QList<Recording> loadRows(int count, const QString& prefix = QStringLiteral("text"))
    {
        for (int i = 0; i < count; ++i)
            add(i, QStringLiteral("%1 %2").arg(prefix).arg(i));
        // Rows written through the repository are read into the store by this search. Index the
        // returned list by display position, not by the number given to add().
        finish(m_history.search(QString(), true));
        return m_history.allGroupedRecordings();
    }

    // Declaration order matters: each member is built from ones above it, and the temporary
    // folder, declared first, is removed last.
    TempDir m_dir;
    QString m_recordings = m_dir.filePath("recordings");
    DatabaseManager m_database{m_dir.filePath("db/velmorandine.sqlite")};
    NotificationCenter m_center;
    RecordingRepository m_repository{m_database, &m_center};
    RecordingMetadataWriter m_writer;
    HistoryManager m_history{m_repository, m_center, m_writer, m_recordings};
    ScriptedAudioPlayback m_player;
    RecordingPlaybackManager m_playback{m_player};
};

} // namespace velm::test

#pragma once

#include "history/Recording.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class HistoryManager;
class NotificationCenter;

/// One recent dictation as a plain one-line row: its date and the first line
/// of its text, never read as markup. Lit while it is the history's
/// selected recording.
class RecentRecordingRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    explicit RecentRecordingRow(Recording recording, QWidget* parent = nullptr);
    const Recording& recording() const { return m_recording; }
    QString dateText() const;
    /// The first line of the recording's text.
    QString lineText() const;
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return QSize(300, kHeight); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Recording m_recording;
    bool m_selected = false;
    bool m_hovered = false;
};

/// The home page's "Recent recordings": the five newest dictations from the
/// history, reloaded when the section comes on screen and whenever a
/// recording is saved or deleted. A read that fails shows one line saying so
/// and keeps the rows it had; the empty-state text is only for a history
/// that is really empty. "See all" asks for the history page.
class RecentRecordingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLimit = 5;

    RecentRecordingsView(HistoryManager& history, NotificationCenter& bus, QWidget* parent = nullptr);

    QList<RecentRecordingRow*> rows() const { return m_rowWidgets; }
    bool isEmptyStateShown() const;
    bool isReadErrorShown() const;
    QLabel* emptyState() const { return m_emptyState; }
    QLabel* readError() const { return m_readError; }
    QAbstractButton* seeAllButton() const { return m_seeAll; }
    /// Asks the history for the newest dictations again.
    void reload();
    /// The row's recording becomes the history's selection (nothing when it
    /// already is); its whole metadata is read first when it can be.
    QCoro::Task<void> expand(Recording recording);
    void collapse();

signals:
    /// Intent: the history page.
    void historyRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void showSelection();
    void restyle();

    HistoryManager& m_history;
    QVBoxLayout* m_rows;
    QList<RecentRecordingRow*> m_rowWidgets;
    QLabel* m_emptyState;
    QLabel* m_readError;
    QAbstractButton* m_seeAll;
};

} // namespace velm

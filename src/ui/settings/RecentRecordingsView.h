#pragma once

#include "history/Recording.h"
#include "ui/settings/HistoryRow.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class HistoryManager;
class NotificationCenter;

/// The home page's "Recent recordings": the five newest dictations from the
/// history, reloaded when the section comes on screen and whenever a
/// recording is saved or deleted. A read that fails shows one line saying so
/// and keeps the rows it had; the empty-state text is only for a history
/// that is really empty. Each recording is a history row (from the history
/// views' factory) that opens in place; its multiple selection and "See all"
/// ask for the history page.
class RecentRecordingsView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kLimit = 5;

    RecentRecordingsView(HistoryManager& history, NotificationCenter& bus, HistoryRow::Factory rowFactory,
                         QWidget* parent = nullptr);

    QList<HistoryRow*> rows() const { return m_rowList; }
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
    /// The recording becomes the only member of a multiple selection, which
    /// the history page shows.
    void multiSelect(const Recording& recording);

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
    HistoryRow::Factory m_rowFactory;
    QVBoxLayout* m_rows;
    QList<HistoryRow*> m_rowList;
    QLabel* m_emptyState;
    QLabel* m_readError;
    QAbstractButton* m_seeAll;
};

} // namespace velm

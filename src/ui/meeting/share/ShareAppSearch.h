#pragma once

#include "ui/activation/ActivationApp.h"

#include <QSet>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLineEdit;
class QListView;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QAbstractButton;

namespace velm {

class ActivationAppSource;
class MeetingNoteApps;
class ShareAppSearchModel;

/// The search over the installed applications that the destination row's
/// "more" button opens: a popup with a focused search field and the
/// matching applications, without the destinations the row already offers
/// and without this application. Return picks the first match; a click
/// picks its row. The applications come from the mode activation's scan of
/// the desktop entries (Flatpak exports included), read off the main
/// thread. Main thread only.
class ShareAppSearch : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    static constexpr int kHeight = 310;

    ShareAppSearch(ActivationAppSource& source, const MeetingNoteApps& destinations, QSet<QString> excludedIds,
                   QWidget* parent = nullptr);
    ~ShareAppSearch() override;

    /// The applications whose shown name contains `query`, ignoring case, in their order.
    static QList<ActivationApp> filter(const QList<ActivationApp>& apps, const QString& query);

    /// The applications on offer (empty until loaded).
    const QList<ActivationApp>& apps() const { return m_apps; }
    QList<ActivationApp> filteredApps() const;
    QLineEdit& field() const { return *m_field; }
    QListView& list() const { return *m_list; }
    QAbstractButton& clearButton() const { return *m_clear; }
    bool showsProgress() const;
    bool showsNoResults() const;

    /// Return in the field: picks the first match, if any.
    void selectFirstMatch();

signals:
    /// Once per user action; the owner closes the popup.
    void selected(const velm::ActivationApp& app);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void tintSymbols();
    void load();
    void refilter();

    ActivationAppSource& m_source;
    const MeetingNoteApps& m_destinations;
    QSet<QString> m_excluded;
    QList<ActivationApp> m_apps;
    QLabel* m_glass;
    QLineEdit* m_field;
    QAbstractButton* m_clear;
    QStackedWidget* m_results;
    QProgressBar* m_progress;
    QLabel* m_empty;
    QListView* m_list;
    ShareAppSearchModel* m_model;
};

} // namespace velm

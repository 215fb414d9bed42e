#pragma once

#include "ui/history/RecordingDetailsSheet.h"

#include "ui/history/HistoryPageController.h"
#include "ui/history/ScrollableContent.h"
#include "ui/settings/SettingsPage.h"

#include <QPointer>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace velm {

class ExpandingSearchField;
class GlassIconButton;
class SideSheet;
class RecordingDetailContent;

/// The History page of the settings window: the header with its search
/// field (or the selection bar while several recordings are ticked), the day
/// list, and the reading view of a long recording over it. The behaviour is
/// the page controller's; the selection lives in the history store.
class HistoryListView : public SettingsPage {
    Q_OBJECT
public:
    struct Dependencies {
        HistoryPageController::Dependencies page;
        ScrollableContent::Dependencies list;
        /// With it, "Show info" opens the recording's details in a side sheet.
        std::optional<RecordingDetailsSheet::Dependencies> sheet;
    };

    explicit HistoryListView(Dependencies dependencies, QWidget* parent = nullptr);
    ~HistoryListView() override;

    QString title() const override;

    HistoryPageController& controller() { return m_controller; }
    ScrollableContent* list() const { return m_list; }
    ExpandingSearchField* searchField() const { return m_search; }
    QLabel* selectionCountLabel() const { return m_count; }
    GlassIconButton* copyButton() const { return m_copy; }
    GlassIconButton* selectAllButton() const { return m_selectAll; }
    GlassIconButton* deleteButton() const { return m_delete; }
    /// The header row shown: false for the normal row, true for the selection bar.
    bool showsSelectionBar() const;
    /// The reading view of the full-screen recording; null while none.
    RecordingDetailContent* fullScreenContent() const { return m_fullScreenContent; }
    QWidget* fullScreenView() const { return m_fullScreen; }
    /// Where the recording-details sheet goes; the page keeps it empty.
    QWidget* infoSheetSlot() const { return m_infoSlot; }
    /// The side sheet of "Show info", once opened.
    SideSheet* infoSheet() const;
    void showInfo(const Recording& recording);

    /// Asks to delete the selection (the alert), as the Delete button does.
    void requestDeleteSelection();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateHeader();
    void updateFullScreen();
    void layOutOverlays();

    Dependencies m_deps;
    HistoryPageController m_controller;
    QPointer<SideSheet> m_infoSheet;
    QStackedWidget* m_header;
    QWidget* m_normalRow;
    QWidget* m_selectionRow;
    ExpandingSearchField* m_search;
    QLabel* m_count;
    GlassIconButton* m_selectAll;
    GlassIconButton* m_copy;
    GlassIconButton* m_delete;
    ScrollableContent* m_list;
    QWidget* m_fullScreen;
    QScrollArea* m_fullScreenScroll;
    RecordingDetailContent* m_fullScreenContent = nullptr;
    QWidget* m_infoSlot;
};

} // namespace velm

#pragma once

#include "history/Recording.h"
#include "ui/history/RecordingDetailsSummary.h"

#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace velm {

class CalendarEventOpener;
class HistoryManager;
class MeetingCalendarDetails;
class MeetingTemplateManager;
class ModeManager;
class ModelManager;
class PasteClipboard;
class RecordingFolderRevealer;
class ReportIssueForm;
class ReportUploadManager;

/// The information view of one recording: its date, mode and template,
/// device, models and times, the meeting's calendar event and the prompt,
/// with "Open file location" and "Report issue" (the form then takes the
/// place of the details). The back button closes the form, else asks the
/// owner (`backRequested`) or closes the enclosing side sheet. Main thread only.
class RecordingDetailsSheet : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kSideSheetWidth = 300;
    static constexpr int kPromptCollapsedLines = 5;

    struct Dependencies {
        ModeManager& modes;
        HistoryManager& history;
        PasteClipboard& clipboard;
        RecordingFolderRevealer& revealer;
        ReportUploadManager& reports;
        MeetingTemplateManager* templates = nullptr;
        CalendarEventOpener* calendar = nullptr;
        /// The catalogue the model rows take their logos from; none: plain symbols.
        ModelManager* models = nullptr;
    };

    RecordingDetailsSheet(Dependencies dependencies, Recording recording, bool showsHeader = true,
                          bool ownerHandlesBack = false, QWidget* parent = nullptr);

    const Recording& recording() const { return m_recording; }
    /// The recording shown: the history's selected copy when it is this one.
    Recording displayedRecording() const;
    const RecordingDetailsSummary& summary() const { return m_summary; }
    QString headerTitle() const;
    bool isReportingIssue() const;
    ReportIssueForm* reportForm() const;
    MeetingCalendarDetails* calendarCard() const { return m_calendar; }
    bool showsFullPrompt() const { return m_showFullPrompt; }
    QLabel* promptLabel() const { return m_prompt; }
    QPushButton* openFileButton() const { return m_openFile; }
    QPushButton* reportButton() const { return m_report; }
    QPushButton* promptToggle() const { return m_promptToggle; }

    void openReportForm();
    void closeReportForm();
    void revealRecordingFolder();
    void goBack();
    void setShowFullPrompt(bool full);
    /// Builds the details again from the current data.
    void rebuild();

signals:
    void backRequested();
    /// The folder was shown (true: by a file manager, false: opened instead).
    void folderRevealed(bool byFileManager);

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildDetails();

    Dependencies m_deps;
    Recording m_recording;
    bool m_showsHeader;
    bool m_ownerHandlesBack;
    bool m_showFullPrompt = false;
    RecordingDetailsSummary m_summary;
    QLabel* m_title = nullptr;
    QStackedWidget* m_faces;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_detailsFace = nullptr;
    QPointer<ReportIssueForm> m_form;
    MeetingCalendarDetails* m_calendar = nullptr;
    QLabel* m_prompt = nullptr;
    QPushButton* m_promptToggle = nullptr;
    QPushButton* m_openFile = nullptr;
    QPushButton* m_report = nullptr;
};

} // namespace velm

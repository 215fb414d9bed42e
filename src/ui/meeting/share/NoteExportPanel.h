#pragma once

#include "meeting/share/MeetingNoteExport.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/paper/MeetingNoteDragSource.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QVBoxLayout;

namespace velm {

class FloatingNotePanelController;
class NoteCardBitmapCache;
class NoteCardView;
class Pasteboard;

/// The upper part of the share sheet: the meeting's notes as a paper card
/// to drag into another application or copy as a Markdown file, a heading
/// and a caption, then the link section and the destination row that the
/// embedder puts in, and an error line. Leaving this application with the
/// panel on screen pops the note out into the floating note panel, unless
/// the user has just copied the share link or is dragging the card.
/// Main thread only.
class NoteExportPanel : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kConfirmationMilliseconds = 2000;

    struct Services {
        Pasteboard* pasteboard = nullptr;
        /// Where note files are written; empty: MeetingNoteExport::exportRoot().
        QString exportRoot;
        NoteCardBitmapCache* bitmaps = nullptr;
        FloatingNotePanelController* floating = nullptr;
        MeetingNoteDragSource::Services drag;
        DelayScheduler* scheduler = nullptr; ///< none: Qt timers
    };

    explicit NoteExportPanel(Services services, QWidget* parent = nullptr);
    ~NoteExportPanel() override;

    void setNote(const QString& title, const QString& markdown, const std::optional<QString>& subtitle);
    MeetingNoteExport note() const { return m_note; }

    /// The fourth row (the share link's controls), owned by the panel from now on.
    void setLinkSection(QWidget* section);
    /// The fifth row (the destination buttons), owned by the panel from now on.
    void setDestinationRow(QWidget* row);
    QWidget* linkSection() const { return m_linkSection; }
    QWidget* destinationRow() const { return m_destinationRow; }

    /// Copies the note to the clipboard as a Markdown file; false, with the
    /// error line, when it could not be written or the clipboard refused it.
    bool copyNoteFile(bool showConfirmation = true);
    /// The embedder copied the share link: the confirmation ends, and
    /// leaving the application no longer pops the note out.
    void linkCopied();
    /// The destination row opened the note in an application.
    void noteOpenedInApplication();
    /// Hands the note to the floating panel as this application loses the front.
    void popOutNote();
    /// The paper bitmap of the card's drag at `scale` pixels per point.
    QImage paperImage(qreal scale);

    /// The destination row's failed open, or none.
    void setExportError(const std::optional<QString>& error);
    std::optional<QString> exportError() const { return m_error; }
    /// An open in an application is running: the destination row is disabled.
    void setOpeningApp(bool opening);
    bool isOpeningApp() const { return m_openingApp; }
    /// The destination row's application search is open.
    void setShowingAppSearch(bool showing);

    bool isCopyConfirmationActive() const { return m_confirmation; }
    bool lastActionWasLinkCopy() const { return m_lastActionWasLinkCopy; }
    bool isDraggingNote() const { return m_dragging; }
    /// Whether clicks outside the sheet must be ignored (a drag or the search).
    bool outsideDismissalGuard() const { return m_dragging || m_showingAppSearch; }
    /// The card's paper on screen (Qt coordinates) while it is in a visible window.
    std::optional<QRectF> cardScreenRect() const;

    NoteCardView* card() const { return m_card; }
    MeetingNoteDragSource* dragSource() const { return m_source; }
    QString captionText() const;

protected:
    void changeEvent(QEvent* event) override;

signals:
    /// Another application took the dragged note (from the card or the floating panel).
    void dropAccepted();
    void outsideDismissalGuardChanged(bool guarded);
    void draggingNoteChanged(bool dragging);
    void copyConfirmationChanged(bool active);

private:
    void setDragging(bool dragging);
    void setConfirmation(bool active);
    void updateGuard(bool before);
    void updateTexts();

    Services m_services;
    MeetingNoteExport m_note;
    QVBoxLayout* m_layout;
    QWidget* m_cardArea;
    NoteCardView* m_card;
    MeetingNoteDragSource* m_source;
    QLabel* m_heading;
    QLabel* m_caption;
    QPointer<QWidget> m_linkSection;
    QPointer<QWidget> m_destinationRow;
    QPointer<QWidget> m_linkHolder;
    QPointer<QWidget> m_rowHolder;
    QLabel* m_errorLabel;

    std::optional<QString> m_error;
    bool m_openingApp = false;
    bool m_dragging = false;
    bool m_showingAppSearch = false;
    bool m_confirmation = false;
    bool m_lastActionWasLinkCopy = false;
    std::shared_ptr<DelayScheduler::Handle> m_confirmationEnd;
};

} // namespace velm

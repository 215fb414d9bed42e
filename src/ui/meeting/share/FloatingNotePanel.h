#pragma once

#include "meeting/share/MeetingNoteExport.h"
#include "ui/meeting/paper/MeetingNoteDragSource.h"

#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class NoteCardBitmapCache;
class NoteCardView;
class WindowCompositing;

/// The small floating window a meeting note pops out into: the note card
/// with a round close button in its top right corner and, along its bottom,
/// the dark caption "Drag into <name>" by which the window is moved. It
/// stays above other applications' windows on every workspace and never
/// takes the focus. The close button and caption are transparent until
/// the owner reveals them (chromeOpacity); while the note is dragged out,
/// the card and its controls are fully transparent. Main thread only.
class FloatingNotePanel : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kPadding = 16;
    static constexpr qreal kCornerRadius = 18;
    static constexpr qreal kTitleTrailingInset = 22;

    struct Setup {
        MeetingNoteExport note;
        QString destinationName;
        MeetingNoteTransferStyle transferStyle = MeetingNoteTransferStyle::file;
        MeetingNoteDragSource::Services drag;
        NoteCardBitmapCache* bitmaps = nullptr;
        WindowCompositing* compositing = nullptr;
    };

    explicit FloatingNotePanel(Setup setup);
    ~FloatingNotePanel() override;

    QString destinationName() const { return m_destinationName; }
    QString captionText() const;
    /// The close button's and the caption's opacity (0 until revealed).
    qreal chromeOpacity() const { return m_chromeOpacity; }
    void setChromeOpacity(qreal opacity);
    bool isDraggingNote() const { return m_dragging; }
    /// The card's paper in the window.
    QRect cardFrame() const;
    QRect captionFrame() const;
    QRect closeButtonFrame() const;
    NoteCardView* card() const { return m_card; }
    MeetingNoteDragSource* dragSource() const { return m_source; }
    /// The drag's paper bitmap at `scale` pixels per point, shared with the
    /// export panel's through the bitmap cache.
    QImage paperImage(qreal scale) const;

public slots:
    /// Follows the drag source: the card and its controls hide while the
    /// note is dragged out.
    void setDraggingNote(bool dragging);

signals:
    /// The close button or Escape (while this window is active).
    void closeRequested();
    /// Another application took the dragged note.
    void dropAccepted();
    void draggingNoteChanged(bool dragging);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class CloseButton;
    class Caption;
    void updateShape();
    void showExportError(const QString& message);

    QString m_destinationName;
    /// Why the note could not be dragged, while that is so.
    std::optional<QString> m_exportError;
    MeetingNoteExport m_note;
    NoteCardBitmapCache* m_bitmaps;
    WindowCompositing* m_compositing;
    NoteCardView* m_card;
    MeetingNoteDragSource* m_source;
    CloseButton* m_close;
    Caption* m_caption;
    qreal m_chromeOpacity = 0;
    bool m_dragging = false;
};

} // namespace velm

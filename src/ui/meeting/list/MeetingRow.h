#pragma once

#include "history/Recording.h"
#include "ui/meeting/list/MeetingListCard.h"

#include <QPointer>

class QString;

namespace velm {

class RecoveringMeetings;

/// One saved meeting in the meetings list: its title (or the list's
/// fallback title) and start time, then a preview line from its notes or
/// its transcript, the search words marked in both. A meeting cut off by
/// a crash leads its preview with "Ended unexpectedly" and, while the
/// recovery runs, how its last part fares. Padding 16. Main thread only.
class MeetingRow : public MeetingListCard {
    Q_OBJECT
public:
    static constexpr int kPadding = 16;
    /// The most characters of a preview line kept: more than two lines of
    /// the widest row hold.
    static constexpr qsizetype kPreviewCharacters = 2000;

    MeetingRow(Recording recording, QString fallbackTitle, QString searchText, QWidget* parent = nullptr,
               const RecoveringMeetings* recovering = nullptr);

    const Recording& recording() const { return m_recording; }
    /// The stored title when there is one (also an empty one), else the fallback.
    QString shownTitle() const;
    const QString& preview() const { return m_preview; }
    const QString& searchText() const { return m_searchText; }

    /// The first line of the notes, else of the transcript, that holds
    /// something and is no heading ("#") or checklist item ("- ["), trimmed
    /// of spaces and tabs, a note's line shown as its text without Markdown,
    /// and cut after `kPreviewCharacters` (with an ellipsis); empty when
    /// none does. Notes made only of
    /// headings and checklist items give none, whatever the transcript says.
    static QString previewLine(const Recording& recording);
    /// While searching: the line of the notes, private notes or transcript
    /// where a word of `search` first occurs, cut to start shortly before
    /// it; empty when none holds one.
    static QString matchLine(const Recording& recording, const QString& search);
    /// The preview as the row shows it at `width`: two lines at most, the
    /// second ending with an ellipsis where the text is cut.
    static QString shownPreview(const QString& preview, qreal width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    /// Times any row painted itself (benchmarks: the live card must not
    /// make the list repaint).
    static int paintCount();

signals:
    /// The row was painted: it is on screen.
    void shown(const QUuid& id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal textWidth(int width) const;
    QString shownPreview() const;
    void recoveryChanged(const QString& folderName);
    int previewHeight(qreal width) const;

    Recording m_recording;
    QString m_fallbackTitle;
    QString m_searchText;
    QString m_preview;
    QPointer<const RecoveringMeetings> m_recovering;
};

} // namespace velm

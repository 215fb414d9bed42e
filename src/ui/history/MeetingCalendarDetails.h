#pragma once

#include "ui/history/MeetingCalendarDetailsLines.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QVariantAnimation;

namespace velm {

class AnimatedCopyButton;
class PasteClipboard;

/// Opens one calendar event in the desktop's calendar program. No Linux
/// backend can yet, so the card's "Open in Calendar" stays hidden; a backend
/// that can answers `canOpen` and `open`.
class CalendarEventOpener {
public:
    virtual ~CalendarEventOpener() = default;
    virtual bool canOpen(const QString& eventID) const = 0;
    virtual void open(const QString& eventID) = 0;

    /// The calendar application's address of an event: "ical://ekevent/",
    /// the percent-encoded identifier, then "?method=show&options=more".
    static QUrl eventAddress(const QString& eventID);
};

/// The calendar card of a meeting: the event's title, how many were invited,
/// their names and a button that copies the names one per line.
///
/// The meetings tour fills a card in: made with `fillingIn`, the card lays
/// out all its lines but shows none and no background until the tour hands
/// the lines over (its flying lines land where the card's own lines stand,
/// which `lines()` tells, also while they are invisible). Once revealed, the
/// event's time and the count line arrive: they fade in while rising 4
/// points, after 0.1 s over 0.32 s times the tour's duration scale (a pure
/// fade with reduced motion); hidden again, they go at once. Main thread only.
class MeetingCalendarDetails : public WidgetBase {
    Q_OBJECT
public:
    MeetingCalendarDetails(PasteClipboard& clipboard, std::optional<QString> eventTitle, QStringList attendees,
                           std::optional<QString> eventID, CalendarEventOpener* opener = nullptr,
                           QWidget* parent = nullptr);

    /// A card in the fill-in mode: no copy button, no calendar link, no
    /// selectable text; neither revealed nor handed over.
    static MeetingCalendarDetails* fillingIn(const QString& eventTitle, const QStringList& attendees,
                                             const std::optional<QString>& eventTime, QWidget* parent = nullptr);

    bool fillsIn() const { return m_fillsIn; }
    bool isRevealed() const { return m_revealed; }
    bool handedOver() const { return m_handedOver; }
    void setRevealed(bool revealed);
    void setHandedOver(bool handedOver);
    /// How far the arriving lines have come, 0 to 1.
    qreal arrival() const { return m_arrival; }
    /// The event's time as the card shows it; empty when it has none.
    QString eventTime() const { return m_eventTime.value_or(QString()); }

    /// The card, its title text and (filling in) its names text, in the
    /// card's coordinates, laid out at the card's current width.
    MeetingCalendarDetailsLines lines() const;

    /// "3 invited" (one: "1 invited").
    static QString invitedText(qsizetype count);
    /// "Ana, Ben, Cy"; past a list's budget, "…, and 5 more", each name
    /// cut to one line's budget.
    static QString namesText(const QStringList& attendees);
    /// What the copy button copies: the names, one per line.
    static QString copyText(const QStringList& attendees);

    QString titleText() const;
    bool showsOpenInCalendar() const { return m_showsOpen; }
    AnimatedCopyButton* copyButton() const { return m_copy; }

signals:
    /// The lines moved (the card was laid out anew) or changed state.
    void linesChanged();
    /// The arriving lines moved on (0 to 1); a caller that draws the card
    /// into a picture of its own redraws then.
    void arrivalChanged(qreal arrival);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct FillInTag {};
    MeetingCalendarDetails(FillInTag, const QString& eventTitle, const QStringList& attendees,
                           const std::optional<QString>& eventTime, QWidget* parent);
    void applyFillInInks();
    void setArrival(qreal arrival);

    QStringList m_attendees;
    bool m_showsOpen = false;
    AnimatedCopyButton* m_copy = nullptr;
    QString m_title;
    std::optional<QString> m_eventTime;
    bool m_fillsIn = false;
    bool m_revealed = true;
    bool m_handedOver = true;
    qreal m_arrival = 1;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_countLabel = nullptr;
    QLabel* m_namesLabel = nullptr;
    QVariantAnimation* m_arrivalAnimation = nullptr;
};

} // namespace velm

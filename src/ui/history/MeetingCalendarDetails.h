#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <optional>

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
/// their names and a button that copies the names one per line. Main thread only.
class MeetingCalendarDetails : public QWidget {
    Q_OBJECT
public:
    MeetingCalendarDetails(PasteClipboard& clipboard, std::optional<QString> eventTitle, QStringList attendees,
                           std::optional<QString> eventID, CalendarEventOpener* opener = nullptr,
                           QWidget* parent = nullptr);

    /// "3 invited" (one: "1 invited").
    static QString invitedText(qsizetype count);
    /// "Ana, Ben, Cy".
    static QString namesText(const QStringList& attendees);
    /// What the copy button copies: the names, one per line.
    static QString copyText(const QStringList& attendees);

    QString titleText() const;
    bool showsOpenInCalendar() const { return m_showsOpen; }
    AnimatedCopyButton* copyButton() const { return m_copy; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_attendees;
    bool m_showsOpen = false;
    AnimatedCopyButton* m_copy = nullptr;
    QString m_title;
};

} // namespace velm

#pragma once

#include "history/Recording.h"
#include "modes/Mode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

class MeetingTemplateManager;

/// What the details sheet of one recording shows, read from its metadata:
/// the date title, the mode and template, the device, models and times, the
/// prompt and the meeting's calendar event. Pure; main thread only (it reads
/// the managers it is given).
struct RecordingDetailsSummary {
    struct TimingRow {
        QString title;
        QString value;
    };

    QString title;
    QString modeName;
    QString modeSymbol;
    std::optional<QString> templateName;
    QString deviceName;
    QString deviceSymbol;
    TimingRow inputRow;
    std::optional<TimingRow> voiceModelRow;
    std::optional<TimingRow> languageModelRow;
    /// Names to look the logos up by (key first, then name).
    std::optional<QString> voiceModelKey;
    std::optional<QString> languageModelKey;
    QString prompt;
    QStringList attendees;
    std::optional<QString> calendarEventID;
    std::optional<QString> calendarEventTitle;

    bool showsCalendarCard() const { return !attendees.isEmpty() || calendarEventID.has_value(); }
    bool showsPromptCard() const { return !prompt.isEmpty(); }

    /// `templates` may be absent: the name stored with the recording is shown.
    static RecordingDetailsSummary make(const Recording& recording, const QList<Mode>& modes,
                                        const MeetingTemplateManager* templates,
                                        const std::optional<QString>& languageCode);
    /// The device's name from its stored "a:b:c" text: the third piece of
    /// three or more, the second of two, else the text; "Default Input" for none.
    static QString inputDeviceDisplayName(const QString& stored);
    /// "Mar 5, 2025 at 3:07 PM" in English, the locale's pattern otherwise;
    /// a time without a zone is UTC; an unreadable text is returned as it is.
    static QString formattedRecordingDate(const QString& stored, const std::optional<QString>& languageCode);
    /// The first language of the user interface ("en"), none without one.
    static std::optional<QString> interfaceLanguageCode();
};

} // namespace velm

#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTranslator;

namespace velm {

/// The sample meeting's texts in the tour's language (context
/// "MeetingsTour"): the English text is the key, except for the speakers'
/// names, which have ids of their own. A text the translator lacks falls
/// back to English. Main thread only.
class MeetingsTourTexts {
public:
    static constexpr int kLineCount = 23;
    static constexpr int kActionItemCount = 3;

    /// The translation shipped for `language` (":/velm/tour/i18n/
    /// tour_<language>.qm"), English when there is none.
    explicit MeetingsTourTexts(const QString& language = tourLanguage());
    /// A translator of the caller's (null for English).
    explicit MeetingsTourTexts(std::shared_ptr<const QTranslator> translator);

    /// The first of `uiLanguages` the application ships a translation for
    /// (`isShipped`); "en" when none is shipped.
    static QString tourLanguage(const QStringList& uiLanguages, const std::function<bool(const QString&)>& isShipped);
    /// The same for the desktop's languages (QLocale::uiLanguages()).
    static QString tourLanguage();
    /// Whether a translation of the tour ships for `language`.
    static bool isShipped(const QString& language);

    QString title() const;
    QString hostName() const;
    QString guestName() const;
    /// Line `index` (0 to 22) of the conversation.
    QString line(int index) const;
    QString privateNotes() const;
    /// Action item `index` (0 to 2).
    QString actionItem(int index) const;
    QString defaultSummary() const;
    QString emailSummary() const;
    QString actionItemsSummary() const;

private:
    QString translate(const char* english) const;

    std::shared_ptr<const QTranslator> m_translator;
};

} // namespace velm

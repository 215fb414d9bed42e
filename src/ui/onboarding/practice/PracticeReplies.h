#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class QTranslator;

namespace velm {

/// One message of the practice chat.
struct ChatMessage {
    enum class Author { teammate, you };

    QUuid id;
    Author author = Author::teammate;
    QString text;
    QDateTime date;

    /// A message with a fresh id.
    static ChatMessage make(Author author, const QString& text, const QDateTime& date);
};

/// A chosen reply not yet shown.
struct QueuedPracticeReply {
    QUuid id;
    QString text;

    static QueuedPracticeReply make(const QString& text);
};

/// The practice chat's texts in one language, English text as the key
/// (context "OnboardingPractice"); a text the translator lacks falls back to
/// its English form. Main thread only.
class PracticeTexts {
public:
    /// The translation shipped for `locale` (":/velm/onboarding/practice/
    /// i18n/practice_<language>.qm"), English when there is none.
    explicit PracticeTexts(const QLocale& locale = QLocale());
    /// A translator of the caller's (null for English).
    explicit PracticeTexts(std::shared_ptr<const QTranslator> translator);

    /// The teammate's fixed first name (never translated).
    static QString teammateName();

    QString opening() const;
    QString coachHint() const;
    QString youLabel() const;
    QString placeholder() const;
    QString fieldLabel() const;
    QString fieldHint(const QString& keyName) const;
    QString sendLabel() const;
    /// Line `index` (0 to 7) of the script for dictated messages.
    QString dictatedReply(int index) const;
    /// Variant 0 to 3 of the typed script naming `keyName`; others give 3.
    QString typedReply(int variant, const QString& keyName) const;

    static constexpr int kDictatedReplyCount = 8;

private:
    QString translate(const char* english) const;

    std::shared_ptr<const QTranslator> m_translator;
};

/// The teammate's reply cursor through its two scripts. Eight dictated
/// lines cap the conversation: after them nothing more is said.
struct OnboardingPracticeReplies {
    int index = 0;      ///< next line of the dictated script
    int typedIndex = 0; ///< typed-script replies given so far

    /// The reply to a message just sent, resolved at once; none when the
    /// conversation is over (then nothing moves).
    std::optional<QString> nextReply(bool dictated, const QString& keyName, const PracticeTexts& texts);
};

} // namespace velm

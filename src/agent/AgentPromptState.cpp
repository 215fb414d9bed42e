/*
 * Turns the draft, the chosen options and the permission replies into the one text that is sent.
 * messageForSend() tries its sources in a fixed order: answers to questions, a batch of permission
 * replies, then a plain reply with attachments. The first two become compact JSON, and text that
 * cannot be encoded gives an empty string. It works on copies and leaves the state as it was.
 */
#include "agent/AgentPromptState.h"

#include "agent/AgentReplyPhrases.h"
#include "util/Logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace velm {

namespace {

// A QSet has no stable order; sorting makes equal choices give equal messages. By code point
// U+FF01 comes before U+1F600, while QString's own order compares UTF-16 units and would put the
// surrogate 0xD83D first.
QStringList sortedByCodePoint(const QSet<QString>& texts)
{
    QStringList list;
    for (const QString& text : texts)
        list.append(text.normalized(QString::NormalizationForm_C));
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return list;
}

// Compact JSON of one object; empty when it cannot be encoded, so an
// internal failure never turns into an approval.
QString encodeAnswer(const QJsonObject& object)
{
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const QString text = QString::fromUtf8(bytes);
    if (bytes.isEmpty() || text.toUtf8() != bytes) {
        logErrorMessage("normalizedMessageForSend: the answer could not be encoded; writing the empty answer");
        return {};
    }
    return text;
}

// Run on the texts before encoding, since UTF-8 has no form for half a surrogate pair.
bool hasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return true;
            // Steps over the low half; otherwise the next round would report a good pair as
            // broken.
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

QString encodeAnswers(const QList<QStringList>& answers)
{
    QJsonArray array;
    for (const QStringList& list : answers) {
        for (const QString& answer : list) {
            if (hasLoneSurrogate(answer)) {
                logErrorMessage("normalizedMessageForSend: an answer is not valid text; writing the empty answer");
                return {};
            }
        }
        array.append(QJsonArray::fromStringList(list));
    }
    return encodeAnswer(QJsonObject{{"answers", array}});
}

} // namespace

QString AgentPromptState::messageForSend() const
{
    const QString draft = AgentReplyPhrases::trimmed(pendingMessage);
    if (elicitation) {
        logMessage(QStringLiteral("normalizedMessageForSend: %1 questions, answers=%2, selected=%3")
                       .arg(elicitation->questions.size())
                       .arg(elicitationAnswers.size())
                       .arg(selectedOptions.size()));
        if (!elicitationAnswers.isEmpty()) {
            QList<QStringList> answers;
            // Goes by question, not by stored answer, so positions hold: answers to questions 0
            // and 2 of three give [["A"],[],["B"]].
            for (int index = 0; index < elicitation->questions.size(); ++index)
                answers.append(sortedByCodePoint(elicitationAnswers.value(index)));
            return encodeAnswers(answers);
        }
        if (!selectedOptions.isEmpty())
            return encodeAnswers({sortedByCodePoint(selectedOptions)});
        // With nothing answered, selected or typed, control falls through to the permission and
        // plain replies below.
        if (!draft.isEmpty())
            return encodeAnswers({QStringList{draft}});
    }
    if (permissionBatch && !permissionReplies.isEmpty()) {
        QMap<QString, QString> replies = permissionReplies;
        if (permissionIndex >= 0 && permissionIndex < permissionBatch->size()) {
            const PermissionData& entry = permissionBatch->at(permissionIndex);
            // The draft fills in for the current entry only when it has no stored reply; a stored
            // one wins.
            if (entry.permissionId && !replies.contains(*entry.permissionId))
                replies.insert(*entry.permissionId, AgentReplyPhrases::normalize(draft, entry));
        }
        QJsonObject object;
        for (auto it = replies.begin(); it != replies.end(); ++it) {
            if (hasLoneSurrogate(it.key()) || hasLoneSurrogate(it.value())) {
                logErrorMessage("normalizedMessageForSend: a reply is not valid text; writing the empty answer");
                return {};
            }
            object.insert(it.key(), it.value());
        }
        return encodeAnswer(QJsonObject{{"replies", object}});
    }
    const QString reply = permission ? AgentReplyPhrases::normalize(draft, permission) : draft;
    if (attachments.isEmpty())
        return reply;
    // Attachments "a" and "b" with the reply "ok" make three lines; without a reply no line break
    // trails.
    QString text = attachments.join(u'\n');
    if (!reply.isEmpty())
        text += u'\n' + reply;
    return text;
}

bool AgentPromptState::hasReplyToSend() const
{
    if (!selectedOptions.isEmpty())
        return true;
    // Looks at the current question alone, while messageForSend() sends the answers to all of
    // them.
    if (!elicitationAnswers.value(elicitationQuestionIndex).isEmpty())
        return true;
    return !AgentReplyPhrases::trimmed(pendingMessage).isEmpty();
}

} // namespace velm

#include "accessibility/AxManager.h"

#include "accessibility/BuildVLUITree.h"
#include "accessibility/WebAreaReaders.h"
#include "platform/ApplicationElementProvider.h"
#include "util/Logger.h"
#include "util/NameTagger.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <unistd.h>

namespace velm {

namespace {

/// The system word list stands in for a spell checker: a word it lacks is
/// unknown. Loaded once; empty (everything unknown is dropped) without it.
const QSet<QString>& knownWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        QFile file(QStringLiteral("/usr/share/dict/american-english"));
        if (!file.open(QIODevice::ReadOnly)) {
            logErrorMessage("Word list not readable; no unknown words are reported");
            return set;
        }
        while (!file.atEnd())
            set.insert(QString::fromUtf8(file.readLine()).trimmed().toLower());
        return set;
    }();
    return words;
}

QStringList nameTokens(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}']+"));
    const NameTagger& tagger = defaultNameTagger();
    QStringList names;
    QString current;
    qsizetype end = -1;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        if (!tagger.containsName(match.captured())) {
            if (!current.isEmpty())
                names.append(current);
            current.clear();
            continue;
        }
        if (!current.isEmpty() && text.mid(end, match.capturedStart() - end) == QLatin1String(" ")) {
            current += QLatin1Char(' ') + match.captured();
        } else {
            if (!current.isEmpty())
                names.append(current);
            current = match.captured();
        }
        end = match.capturedEnd();
    }
    if (!current.isEmpty())
        names.append(current);
    return names;
}

} // namespace

QStringList AxManager::mentions(const QString& text)
{
    QStringList found;
    for (const QString& piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (piece.startsWith(QLatin1Char('@')))
            found.append(piece);
    return found;
}

QStringList AxManager::frequentUnknownWords(const QString& text)
{
    static const QRegularExpression separator(QStringLiteral("[^\\p{L}\\p{N}]+"));
    QHash<QString, int> counts;
    for (const QString& piece : text.toLower().split(separator, Qt::SkipEmptyParts))
        ++counts[piece];
    QStringList found;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() >= 4 && !knownWords().contains(it.key()))
            found.append(it.key());
    return found;
}

QStringList AxManager::fetchUITrees(TreeWalkBudget budget)
{
    const auto front = m_frontmost.frontmostApplication();
    if (!front) {
        logErrorMessage("Failed to get frontmost application");
        return {};
    }
    const VLUIElementPtr window = frontmostWindowElement(*front);
    if (!window) {
        logErrorMessage("Failed to get frontmost window");
        return {};
    }
    // Linux has no global menu bar to read; the window is the whole tree.
    const bool useSearch = webTextBrowsers().contains(front->bundleIdentifier) ||
                           front->bundleIdentifier.startsWith(QLatin1String("org.mozilla.")) ||
                           front->bundleIdentifier == QLatin1String("org.chromium.Chromium");
    BuildVLUITree builder(useSearch, budget);
    const std::unique_ptr<VLUITree> tree = builder.build(window, *front);
    const VLUIElementPtr root = tree->root();
    if (!root) {
        logErrorMessage("Couldnt find frontmost window UI tree");
        return {};
    }
    QSet<QString> parts;
    for (const VLUIElementPtr& element : tree->descendants(root))
        for (const auto& text : {element->title, element->value, element->description})
            if (text)
                parts.insert(*text);
    QString text = QStringList(parts.cbegin(), parts.cend()).join(QLatin1Char(' '));

    const VLUIElementPtr focused = focusedElement();
    text += QLatin1Char(' ') + (focused ? focused->title.value_or(QString()) : QString()) + QStringLiteral("  ") +
            (focused ? focused->description.value_or(QString()) : QString()) + QStringLiteral("  ") +
            (focused ? focused->value.value_or(QString()) : QString());

    if (webTextBrowsers().contains(front->bundleIdentifier))
        if (const AccessibleElementPtr area = focusedWebArea())
            if (const auto pageText = webAreaText(*area))
                text += QLatin1Char(' ') + *pageText;

    QSet<QString> words;
    for (const QString& name : nameTokens(text))
        for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            words.insert(word);
    for (const QString& word : frequentUnknownWords(text))
        words.insert(word);
    for (const QString& mention : mentions(text))
        words.insert(mention);
    return QStringList(words.cbegin(), words.cend());
}

} // namespace velm

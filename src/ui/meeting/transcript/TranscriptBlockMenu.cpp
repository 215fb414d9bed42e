#include "ui/meeting/transcript/TranscriptBlockMenu.h"

#include <QCoreApplication>
#include <QMenu>
#include <utility>

namespace velm {

namespace {

QString blockMenuText(const char* text)
{
    return QCoreApplication::translate("TranscriptBlockMenu", text);
}

/// Menu titles treat "&" as a mnemonic: a name shows it as typed.
QString verbatim(const QString& name)
{
    QString escaped = name;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

bool isDirectionControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

/// An item that closes its menu before it acts: an item pressed through
/// the accessibility bus is only triggered, and a menu left open keeps the
/// keyboard from the name field the item opens.
QAction* addItem(QMenu& menu, const QString& text, std::function<void()> call)
{
    QAction* item = menu.addAction(text);
    QObject::connect(item, &QAction::triggered, &menu, [menu = &menu, call = std::move(call)] {
        menu->hide();
        if (call)
            call();
    });
    return item;
}

} // namespace

void TranscriptBlockMenu::fill(QMenu& menu, const Options& options, const Actions& actions)
{
    addItem(menu, blockMenuText("Copy"), actions.copy);
    if (options.canReassign && !options.readOnly) {
        menu.addSeparator();
        menu.addSection(blockMenuText("Reassign this block to"));
        for (const TranscriptSpeakerChoice& choice : options.choices) {
            QAction* item = addItem(menu, verbatim(choice.name), [call = actions.reassign, index = choice.index] {
                if (call)
                    call(index);
            });
            item->setCheckable(true);
            item->setChecked(choice.index == options.speakerIndex);
        }
        addItem(menu, blockMenuText("New speaker…"), actions.newSpeaker);
    }
    // Renaming changes no block's words: offered wherever the block is shown
    // and may be edited, live or ended.
    if (options.canRename && !options.readOnly && options.speakerIndex >= 0) {
        menu.addSeparator();
        addItem(menu,
                QCoreApplication::translate("TranscriptBlockMenu", "Rename \"%1\"…").arg(verbatim(options.speakerName)),
                actions.rename);
    }
    if (options.canRelabelAll && !options.readOnly && options.speakerIndex >= 0) {
        menu.addSeparator();
        addItem(menu, blockMenuText("Assign speakers…"), actions.relabelAll);
    }
}

void TranscriptBlockMenu::fillSelection(QMenu& menu, qint64 currentSpeaker,
                                        const QList<TranscriptSpeakerChoice>& choices, const Actions& actions)
{
    addItem(menu, blockMenuText("Copy selection"), actions.copy);
    menu.addSeparator();
    menu.addSection(blockMenuText("Assign selected words to"));
    for (const TranscriptSpeakerChoice& choice : choices) {
        QAction* item = addItem(menu, verbatim(choice.name), [call = actions.reassign, index = choice.index] {
            if (call)
                call(index);
        });
        item->setCheckable(true);
        item->setChecked(choice.index == currentSpeaker);
    }
    menu.addSeparator();
    addItem(menu, blockMenuText("New speaker"), actions.newSpeaker);
}

QString TranscriptBlockMenu::cleanedName(const QString& typed)
{
    qsizetype end = 0;
    while (end < typed.size() && typed.at(end) != QLatin1Char('\n') && typed.at(end) != QLatin1Char('\r') &&
           typed.at(end) != QChar(0x2028) && typed.at(end) != QChar(0x2029))
        ++end;
    const auto keeps = [](char32_t c) {
        return c == U'\t' || (QChar::category(c) != QChar::Other_Control && !isDirectionControl(c));
    };
    // A character at `at`: a pair of surrogates is one, a lone one stands for
    // the replacement character.
    const auto characterAt = [&](qsizetype at) -> std::pair<char32_t, qsizetype> {
        const QChar unit = typed.at(at);
        if (unit.isHighSurrogate() && at + 1 < end && typed.at(at + 1).isLowSurrogate())
            return {QChar::surrogateToUcs4(unit, typed.at(at + 1)), 2};
        if (unit.isSurrogate())
            return {char32_t(QChar::ReplacementCharacter), 1};
        return {unit.unicode(), 1};
    };
    // Names are mostly clean: such a name is kept as it is, not rebuilt
    // character by character (a transcript labels thousands of speakers).
    qsizetype clean = 0;
    while (clean < end) {
        const auto [c, units] = characterAt(clean);
        if (!keeps(c) || (units == 1 && typed.at(clean).isSurrogate()))
            break;
        clean += units;
    }
    QString kept;
    if (clean == end) {
        kept = typed.left(end);
    } else {
        kept.reserve(end);
        kept.append(typed.constData(), clean);
        for (qsizetype at = clean; at < end;) {
            const auto [c, units] = characterAt(at);
            if (keeps(c)) {
                if (units == 2)
                    kept.append(typed.constData() + at, 2);
                else
                    kept.append(QChar(char16_t(c)));
            }
            at += units;
        }
    }
    qsizetype from = 0;
    qsizetype to = kept.size();
    while (from < to && (kept.at(from) == QLatin1Char(' ') || kept.at(from) == QLatin1Char('\t')))
        ++from;
    while (to > from && (kept.at(to - 1) == QLatin1Char(' ') || kept.at(to - 1) == QLatin1Char('\t')))
        --to;
    if (from == 0 && to == kept.size())
        return kept;
    return kept.mid(from, to - from);
}

} // namespace velm

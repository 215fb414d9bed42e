/*
 * Supplies the tip cards for the modes list and the vocabulary page. Both lists are built anew on
 * each call through one helper, so their texts follow the translators installed at that moment.
 */
#include "modes/OnboardingToastItem.h"

#include <QCoreApplication>

namespace velm {

namespace {

// Leaves introducedAt unset, so visibleToasts never holds these toasts back for their date; only a
// dismissal hides them.
OnboardingToastItem toast(const char* id, const char* title, const char* body)
{
    OnboardingToastItem item;
    item.id = QLatin1String(id);
    item.title = QCoreApplication::translate("OnboardingToasts", title);
    item.body = QCoreApplication::translate("OnboardingToasts", body);
    item.icon = {OnboardingToastItem::Icon::Kind::symbol, QStringLiteral("lightbulb.fill"), std::nullopt};
    return item;
}

} // namespace

QList<OnboardingToastItem> OnboardingToastItem::modesToasts()
{
    // The IDs tie each toast to its rule in OnboardingToastManager::autoDismissRules, which is why
    // both places use the same constants.
    return {
        toast(kModesCreate, "Create a new mode",
              "Modes let you tailor Velmorandine to every task, each with its own voice, format, and style. Start "
              "from a preset or build one from scratch."),
        toast(kModesActivation, "Auto-switch with activation",
              "Link a mode to specific apps or websites so Velmorandine picks the right one automatically when you "
              "record."),
        toast(kModesShortcut, "Switch modes with a shortcut",
              "Set a keyboard shortcut on any mode to jump straight to it and start recording without opening "
              "settings."),
    };
}

QList<OnboardingToastItem> OnboardingToastItem::vocabularyToasts()
{
    // These two have no automatic rule there, so that manager does not dismiss them by itself.
    return {
        toast(kVocabularyFirstItem, "Add your first word",
              "Teach Velmorandine people's names, company names, acronyms, or jargon so it transcribes them "
              "correctly."),
        toast(kVocabularyFirstReplacement, "Create your first replacement",
              "Map a spoken word or phrase to something else \u2014 a link, a different spelling, or a longer snippet "
              "of text."),
    };
}

} // namespace velm

/*
 * Lets a text find the registry around it without being handed one: the registry hangs itself on
 * its host as a dynamic property, and `of` climbs the parents until it meets one. Texts are held
 * weakly, so one destroyed simply drops out.
 */
#include "ui/meeting/notes/MeetingCoveredTexts.h"

#include <QVariant>

namespace velm {

namespace {
constexpr auto kProperty = "velmCoveredTexts";
}

MeetingCoveredTexts::MeetingCoveredTexts(QWidget& host) : QObject(&host)
{
    host.setProperty(kProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

MeetingCoveredTexts::~MeetingCoveredTexts()
{
    // An invalid variant removes the property, so `of` does not find a registry that is gone.
    if (auto* host = qobject_cast<QWidget*>(parent()))
        host->setProperty(kProperty, QVariant());
}

MeetingCoveredTexts* MeetingCoveredTexts::of(const QWidget& widget)
{
    for (const QWidget* w = &widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kProperty);
        if (value.isValid())
            return qobject_cast<MeetingCoveredTexts*>(value.value<QObject*>());
    }
    return nullptr;
}

bool MeetingCoveredTexts::enrol(QWidget& text, Cover cover)
{
    MeetingCoveredTexts* registry = of(text);
    if (!registry)
        return false;
    // A text enrolling again keeps its first cover; the new one is dropped.
    if (!registry->contains(text))
        registry->add(text, std::move(cover));
    return true;
}

void MeetingCoveredTexts::add(QWidget& text, Cover cover)
{
    m_entries.removeIf([](const Entry& entry) { return entry.text.isNull(); });
    m_entries.append({&text, std::move(cover)});
    if (m_covered)
        m_entries.last().cover(true);
}

bool MeetingCoveredTexts::contains(const QWidget& text) const
{
    for (const Entry& entry : m_entries) {
        if (entry.text == &text)
            return true;
    }
    return false;
}

int MeetingCoveredTexts::count() const
{
    int n = 0;
    for (const Entry& entry : m_entries)
        n += entry.text ? 1 : 0;
    return n;
}

void MeetingCoveredTexts::setCovered(bool covered)
{
    // Set before the covers run, so that a text enrolling from inside one is given the new state
    // by `add`.
    m_covered = covered;
    m_entries.removeIf([](const Entry& entry) { return entry.text.isNull(); });
    // A copy: a text's cover may make another text enrol.
    const QList<Entry> entries = m_entries;
    for (const Entry& entry : entries) {
        if (entry.text)
            entry.cover(covered);
    }
}

} // namespace velm

/*
 * Holds the content of one hint and decides when it goes away. show() fills the fields, hide() and
 * fadeOut() lead to clear() at once or through m_timer, and changed() tells the view to read the
 * fields again. At most one timer is pending, because each of these calls cancels the previous one
 * first.
 */
#include "ui/pill/PillHint.h"

#include <QCoreApplication>

namespace velm {

PillHint::PillHint(DelayScheduler& scheduler, std::function<bool()> blocked, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_blocked(std::move(blocked))
{
}

PillHint::~PillHint()
{
    // The pending callback captures this, so it must not outlive the hint.
    cancelTimer();
}

void PillHint::cancelTimer()
{
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
}

void PillHint::show(Kind kind, const Labels& labels)
{
    const bool alwaysPasses = kind == Kind::modeSelected || kind == Kind::cancelRecord;
    // Returns before cancelTimer(), so a blocked request leaves the hint already on show, and its
    // pending hide, as they were.
    if (!alwaysPasses && m_blocked && m_blocked())
        return;
    cancelTimer();
    m_icon.clear();
    m_keybind.clear();
    switch (kind) {
    case Kind::mode:
        m_text = QCoreApplication::translate("PillHint", "Change mode");
        m_keybind = labels.changeModeKeys;
        break;
    case Kind::modeSelected:
        m_text = QCoreApplication::translate("PillHint", "%1 mode active").arg(labels.activeModeName);
        m_icon = labels.activeModeIcon;
        break;
    case Kind::startRecord:
        m_text = QCoreApplication::translate("PillHint", "Start recording");
        m_keybind = labels.toggleRecordingKeys;
        break;
    case Kind::stopRecord:
        m_text = QCoreApplication::translate("PillHint", "Stop recording");
        m_keybind = labels.toggleRecordingKeys;
        break;
    case Kind::expand: m_text = QCoreApplication::translate("PillHint", "Expand window"); break;
    case Kind::cancelRecord:
        m_text = QCoreApplication::translate("PillHint", "Discard recording?");
        m_keybind = QStringLiteral("\u23CE");
        break;
    }
    m_kind = kind;
    m_shown = true;
    m_shownAnimated = true;
    emit changed();
}

void PillHint::hide(double seconds)
{
    cancelTimer();
    if (seconds <= 0) {
        clear();
        return;
    }
    m_timer = m_scheduler.schedule(seconds, [this] {
        // Dropped before clear(), whose changed() may lead a listener to schedule a new timer; a
        // reset afterwards would lose that one.
        m_timer.reset();
        clear();
    });
}

void PillHint::fadeOut(double seconds)
{
    cancelTimer();
    // Only the animated flag falls now. Text and kind stay until the delay ends, so the view still
    // has something to lay out.
    m_shownAnimated = false;
    emit changed();
    m_timer = m_scheduler.schedule(seconds, [this] {
        m_timer.reset();
        clear();
    });
}

void PillHint::clear()
{
    // The icon stays: every show sets it anew.
    const bool wasShown = m_shown;
    m_text.clear();
    m_keybind.clear();
    m_shown = false;
    m_shownAnimated = false;
    m_kind.reset();
    if (wasShown)
        emit changed();
}

} // namespace velm

/*
 * Draws a two-part title and runs the timed reveal of its second part, character by character. The
 * constructor splits the feature name into letters and measures them; showing the widget schedules
 * a reveal per letter, which starts a fade and then schedules the settling that turns the accent
 * into the text colour. Timers and animations only write progress values into the letters and ask
 * for a repaint. Painting, opacity, colour and the sideways glide are derived from those values,
 * so the measured widths and the letters must stay in step. With reduced motion the values are
 * ignored and the finished title is drawn.
 */
#include "ui/tour/flow/MeetingsWordmark.h"

#include "ui/kit/DelayScheduler.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/VelmorandineWordmark.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <numeric>

namespace velm {

// The reveal state of one character. `timer` holds first the pending reveal and then the pending
// settle, and `animation` first the fade and then the colour turn, so cancelling both fields halts
// the letter at any stage. The animations delete themselves when they stop, which is why
// `animation` is a QPointer that then reads as null.
struct MeetingsWordmark::Letter {
    QString text;
    qreal shown = 0;   ///< 0 hidden … 1 visible
    qreal settled = 0; ///< 0 accent … 1 text colour
    bool visible = false;
    std::shared_ptr<DelayScheduler::Handle> timer;
    QPointer<QVariantAnimation> animation;
};

// A scheduler passed in is kept by reference, so it must outlive the widget.
MeetingsWordmark::MeetingsWordmark(qreal size, bool animates, DelayScheduler* scheduler, Measure measurer,
                                   QWidget* parent)
    : WidgetBase(parent), m_size(size), m_animates(animates), m_reduceMotion(ReducedMotion::shared().isOn()),
      m_scheduler(scheduler ? *scheduler : DelayScheduler::qtTimers()),
      m_measure(measurer ? std::move(measurer) : Measure(&VelmorandineWordmark::advances)),
      m_featureName(featureName())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QCoreApplication::translate("MeetingsTour", "Velmorandine meetings"));
    for (const QChar c : m_featureName) {
        auto letter = std::make_unique<Letter>();
        letter->text = QString(c);
        m_letters.push_back(std::move(letter));
    }
    // Needs the letters above, since it stores one width per letter.
    measure();
    connect(&ReducedMotion::shared(), &ReducedMotion::changed, this, &MeetingsWordmark::setReduceMotion);
}

MeetingsWordmark::~MeetingsWordmark()
{
    for (auto& letter : m_letters)
        if (letter->timer)
            letter->timer->cancel();
}

QString MeetingsWordmark::featureName()
{
    // An id, so that a translation may choose its own word; each of its
    // characters is revealed separately.
    static const QString name = [] {
        const QString translated = QCoreApplication::translate("MeetingsTour", "onboarding.meetings.wordmark.title");
        // translate() hands back the key itself when no translation is installed, and that case
        // gives "meetings". The result is kept in a static, so a language change after the first
        // call has no effect on it.
        return translated == QLatin1String("onboarding.meetings.wordmark.title") ? QStringLiteral("meetings")
                                                                                  : translated;
    }();
    return name;
}

QFont MeetingsWordmark::wordmarkFont(int weight)
{
    QFont font = VelmorandineWordmark::markFont(kReferenceSize);
    // fontconfig picks the face nearest to this weight.
    font.setWeight(QFont::Weight(weight));
    return font;
}

QColor MeetingsWordmark::accent(int index)
{
    static const QColor colors[3] = {QColor(15, 183, 250), QColor(147, 233, 33), QColor(255, 82, 185)};
    // The double remainder keeps a negative index in range: -1 gives -1, then 2, the third colour,
    // while 4 gives 1, the second.
    return colors[((index % 3) + 3) % 3];
}

// Letter spacing goes between letters, not after the last. With a brand width of 200 and letters
// of 10, 12 and 8 this is 200 + 2 + 1 + 30 - 2 * 0.5 = 232; without letters it is 203.
qreal MeetingsWordmark::referenceWidth(const std::vector<qreal>& letterWidths, qreal brandWidth)
{
    qreal width = featureX(brandWidth) + kOrSpacing + std::accumulate(letterWidths.begin(), letterWidths.end(), 0.0);
    if (!letterWidths.empty())
        width += kLetterSpacing * qreal(letterWidths.size() - 1);
    return width;
}

qreal MeetingsWordmark::brandWidth(const std::vector<qreal>& brandAdvances)
{
    qreal width = 0;
    // Tracking follows the last character too. Twelve advances of 10 give 120 - 12 * 0.3 + 1 =
    // 117.4. paintEvent steps through the word with the same terms, so a change here belongs there
    // as well.
    for (size_t i = 0; i < brandAdvances.size(); ++i)
        width += brandAdvances[i] + kBrandTracking + (i == 4 ? kOrSpacing : 0);
    return width;
}

qreal MeetingsWordmark::hiddenWidth(const std::vector<qreal>& letterWidths, const std::vector<qreal>& shown,
                                    qreal brandWidth)
{
    qreal hidden = 0;
    for (size_t i = 0; i < letterWidths.size(); ++i) {
        // The first letter carries the gap before the feature name, the others their letter
        // spacing, so the parts add up to referenceWidth minus brandWidth. For letters of 10, 12
        // and 8 they are 13, 11.5 and 7.5, together 32. A letter without an entry in `shown`
        // counts as hidden.
        const qreal part = i == 0 ? kOrSpacing + featureX(brandWidth) - brandWidth + letterWidths[0]
                                  : letterWidths[i] + kLetterSpacing;
        hidden += part * (1 - (i < shown.size() ? shown[i] : 0));
    }
    return hidden;
}

void MeetingsWordmark::measure()
{
    m_letterWidths.clear();
    const QFont letters = wordmarkFont(kLetterWeight);
    for (const auto& letter : m_letters) {
        const auto widths = m_measure(letter->text, letters);
        // A measurer that returns nothing yields a zero width instead of a missing entry, because
        // paintEvent indexes the widths by letter.
        m_letterWidths.push_back(widths.empty() ? 0 : widths.front());
    }
    m_brandAdvances = m_measure(brand(), wordmarkFont(kBrandWeight));
    m_brandWidth = brandWidth(m_brandAdvances);
    updateGeometry();
}

bool MeetingsWordmark::animatesNow() const
{
    return m_animates && !m_reduceMotion;
}

qreal MeetingsWordmark::offset() const
{
    if (!animatesNow())
        return 0;
    std::vector<qreal> shown;
    for (const auto& letter : m_letters)
        shown.push_back(letter->shown);
    // Half the hidden width moves the visible part to the middle. With 32 of 232 points hidden,
    // the brand word's centre lies at 100 instead of 116, and the shift of 16 corrects that before
    // scaling.
    return scale() * hiddenWidth(m_letterWidths, shown, m_brandWidth) * 0.5;
}

// Turns true when the letter's fade begins, not when it is fully opaque; letterOpacity tells how
// far the fade has come.
bool MeetingsWordmark::isLetterVisible(int index) const
{
    return index >= 0 && index < letterCount() && m_letters[size_t(index)]->visible;
}

qreal MeetingsWordmark::letterOpacity(int index) const
{
    if (index < 0 || index >= letterCount())
        return 0;
    return animatesNow() ? m_letters[size_t(index)]->shown : 1.0;
}

QColor MeetingsWordmark::primary() const
{
    return palette().color(QPalette::WindowText);
}

QColor MeetingsWordmark::letterColor(int index) const
{
    if (index < 0 || index >= letterCount())
        return primary();
    if (!animatesNow())
        return primary();
    // `settled` blends the channels linearly, so 0.5 lies halfway between accent and text colour.
    const qreal t = m_letters[size_t(index)]->settled;
    const QColor a = accent(index);
    const QColor b = primary();
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

void MeetingsWordmark::setReduceMotion(bool on)
{
    if (m_reduceMotion == on)
        return;
    m_reduceMotion = on;
    if (on) {
        // Everything not yet shown appears at once in the text colour.
        for (auto& letter : m_letters) {
            // Timer and animation end before the fields are set, since a fade still running would
            // write its own value over them.
            if (letter->timer)
                letter->timer->cancel();
            letter->timer.reset();
            if (letter->animation)
                letter->animation->stop();
            letter->visible = true;
            letter->shown = 1;
            letter->settled = 1;
        }
    } else if (m_started) {
        // startReveal returns early while this is set. Once it runs, it schedules only letters not
        // yet marked visible, so those already shown do not fade in again.
        m_started = false;
        startReveal();
    }
    update();
}

void MeetingsWordmark::holdWithLetters(int count)
{
    // Marking the reveal as started keeps a later showEvent from scheduling letters over the held
    // state. A count of 3 shows indexes 0 to 2, 0 hides the whole feature name, and a count past
    // the end shows all of it.
    m_started = true;
    for (int i = 0; i < letterCount(); ++i) {
        auto& letter = *m_letters[size_t(i)];
        if (letter.timer)
            letter.timer->cancel();
        letter.timer.reset();
        if (letter.animation)
            letter.animation->stop();
        letter.visible = i < count;
        letter.shown = letter.settled = i < count ? 1 : 0;
    }
    update();
}

void MeetingsWordmark::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startReveal();
}

void MeetingsWordmark::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new font changes the advances, so the widths are taken again; a palette change needs only
    // a repaint, because colours are read while painting.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        measure();
    if (event->type() == QEvent::PaletteChange)
        update();
}

// Runs once: hiding and showing the widget again does not replay the reveal.
void MeetingsWordmark::startReveal()
{
    if (m_started || !animatesNow())
        return;
    m_started = true;
    for (int i = 0; i < letterCount(); ++i) {
        auto& letter = *m_letters[size_t(i)];
        if (letter.visible)
            continue;
        QPointer<MeetingsWordmark> self(this);
        // Delays are in seconds: letter 0 comes at 0.5, letter 7 at 1.2. The guarded pointer makes
        // a callback that outlives the widget do nothing.
        letter.timer = m_scheduler.schedule((kFirstRevealMs + kRevealStepMs * i) / 1000.0, [self, i] {
            if (self)
                self->reveal(i);
        });
    }
}

void MeetingsWordmark::reveal(int index)
{
    auto& letter = *m_letters[size_t(index)];
    letter.visible = true;
    auto* fade = new QVariantAnimation(this);
    fade->setDuration(int(kFadeSeconds * 1000));
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QVariantAnimation::valueChanged, this, [this, index](const QVariant& value) {
        m_letters[size_t(index)]->shown = value.toReal();
        update();
    });
    letter.animation = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    QPointer<MeetingsWordmark> self(this);
    // Counted from the start of the fade. The fade takes 0.2 s, so the letter rests in its accent
    // for about 0.15 s before it turns. Letter 0 thus appears at 0.5 s, starts turning at 0.85 s
    // and is done at about 1.05 s.
    letter.timer = m_scheduler.schedule(kSettleDelay, [self, index] {
        if (self)
            self->settle(index);
    });
}

void MeetingsWordmark::settle(int index)
{
    auto& letter = *m_letters[size_t(index)];
    letter.timer.reset();
    // Full opacity no longer depends on the fade having delivered its last value.
    letter.shown = 1;
    auto* turn = new QVariantAnimation(this);
    turn->setDuration(int(kFadeSeconds * 1000));
    turn->setEasingCurve(QEasingCurve::InOutCubic);
    turn->setStartValue(0.0);
    turn->setEndValue(1.0);
    connect(turn, &QVariantAnimation::valueChanged, this, [this, index](const QVariant& value) {
        m_letters[size_t(index)]->settled = value.toReal();
        update();
    });
    letter.animation = turn;
    turn->start(QAbstractAnimation::DeleteWhenStopped);
}

QSize MeetingsWordmark::sizeHint() const
{
    // Uses the full width whatever has been revealed, so the surrounding layout does not move
    // while letters appear.
    return {int(std::ceil(referenceWidth(m_letterWidths, m_brandWidth) * scale())), kFrameHeight};
}

void MeetingsWordmark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal s = scale();
    const qreal width = referenceWidth(m_letterWidths, m_brandWidth);
    // The reference frame, scaled about its centre and centred in ours.
    painter.translate(this->width() / 2.0 + offset(), height() / 2.0);
    // The transforms act on the drawing in reverse order: the frame's centre moves to the origin,
    // is scaled, then placed. offset() already includes the scale and so belongs to the
    // translation before this line.
    painter.scale(s, s);
    painter.translate(-width / 2, -kLineHeight / 2);

    const QFont brandFont = wordmarkFont(kBrandWeight);
    painter.setFont(brandFont);
    const QFontMetricsF brandMetrics(brandFont);
    // Centres the box from ascent to descent on the line height. With an ascent of 38 and a
    // descent of 10 the baseline is (70.841 + 38 - 10) / 2, about 49.42.
    const qreal brandBaseline = (kLineHeight + brandMetrics.ascent() - brandMetrics.descent()) / 2;
    painter.setPen(primary());
    qreal x = 0;
    const QString word = brand();
    for (qsizetype i = 0; i < word.size(); ++i) {
        painter.drawText(QPointF(x, brandBaseline), QString(word.at(i)));
        const qreal advance = size_t(i) < m_brandAdvances.size() ? m_brandAdvances[size_t(i)] : 0;
        x += advance + kBrandTracking + (i == 4 ? kOrSpacing : 0);
    }

    const QFont letterFont = wordmarkFont(kLetterWeight);
    painter.setFont(letterFont);
    const QFontMetricsF letterMetrics(letterFont);
    const qreal letterBaseline = (kLineHeight + letterMetrics.ascent() - letterMetrics.descent()) / 2;
    // Starts from the measured brand width, the same origin that referenceWidth uses.
    x = featureX(m_brandWidth) + kOrSpacing;
    for (int i = 0; i < letterCount(); ++i) {
        // A hidden letter is still drawn, at opacity 0, and still advances x, so letters keep
        // their places in the frame and only the glide moves them.
        painter.setOpacity(letterOpacity(i));
        painter.setPen(letterColor(i));
        painter.drawText(QPointF(x, letterBaseline), m_letters[size_t(i)]->text);
        x += m_letterWidths[size_t(i)] + kLetterSpacing;
    }
}

} // namespace velm

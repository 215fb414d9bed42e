#include "ui/meeting/notes/MeetingSummaryPane.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/FocusFollowingScroll.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/TabOrder.h"
#include "ui/kit/ThinScrollBar.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingEditsSaveErrorLine.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingTitleField.h"
#include "ui/motion/MotionClock.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

constexpr double kEntranceSeconds = 0.36;
constexpr double kEntranceStagger = 0.1;
constexpr double kEntranceRise = 6;
constexpr int kHInset = 10;

/// Fades the column out over its last 40 points by painting the pane's own
/// colour over it, leaving the scroll bar's strip at the trailing edge clear.
class BottomFade : public WidgetBase {
public:
    explicit BottomFade(QWidget* parent) : WidgetBase(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double h = height();
        const double f = h > 1 ? std::min(MeetingSummaryPane::kBottomFade / h, 0.45) : 0.45;
        QColor opaque = palette().color(QPalette::Window);
        QColor clear = opaque;
        clear.setAlpha(0);
        QLinearGradient gradient(0, 0, 0, h);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1 - f, clear);
        gradient.setColorAt(1, opaque);
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, std::max(0, width() - 24), h), gradient);
    }
};

bool blank(const QString& text)
{
    // Asked on every key: a note of megabytes is not copied to be trimmed.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

QColor summaryInk(bool dark)
{
    return dark ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 230);
}

QColor privateNotesInk(bool dark)
{
    return dark ? QColor(235, 235, 245, 204) : QColor(60, 60, 67, 217);
}

QColor faintText(bool dark)
{
    return dark ? QColor(235, 235, 245, 77) : QColor(60, 60, 67, 89);
}

} // namespace

MeetingSummaryPane::MeetingSummaryPane(MeetingViewModel& model, velmomarkdown::CommandBus& bus, double columnWidth,
                                       bool reduceMotion, QWidget* parent, Clock clock)
    : WidgetBase(parent), m_model(model), m_columnWidth(columnWidth), m_reduceMotion(reduceMotion),
      m_clock(clock ? std::move(clock) : Clock(motionClockNow))
{
    m_pages = new QStackedWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);

    // The placeholder: a document sign above "No summary yet", centred.
    m_placeholder = new QWidget;
    auto* empty = new QVBoxLayout(m_placeholder);
    empty->setSpacing(8);
    empty->addStretch(1);
    auto* sign = new QLabel;
    sign->setObjectName(QStringLiteral("summaryPlaceholderSign"));
    sign->setAlignment(Qt::AlignCenter);
    auto* message = new QLabel(tr("No summary yet"));
    message->setObjectName(QStringLiteral("summaryPlaceholderText"));
    QFont medium = message->font();
    medium.setPixelSize(13);
    medium.setWeight(QFont::Medium);
    message->setFont(medium);
    message->setAlignment(Qt::AlignCenter);
    empty->addWidget(sign);
    empty->addWidget(message);
    empty->addStretch(1);
    m_pages->addWidget(m_placeholder);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Scrolled with the wheel and to the focused field; no Tab stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBar(new ThinScrollBar(m_scroll));
    auto* content = new QWidget;
    auto* centring = new QHBoxLayout(content);
    // The split view keeps the playback pill's band clear below the pane.
    centring->setContentsMargins(16, 16, 16, 40);
    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(14);
    centring->addStretch(1);
    centring->addWidget(m_column, 0, Qt::AlignTop);
    centring->addStretch(1);
    m_scroll->setWidget(content);
    m_pages->addWidget(m_scroll);

    m_title = new MeetingTitleField;
    m_title->setFieldName(tr("Meeting title"));
    m_summary = new MeetingNotesEditor(MeetingNotesEditorInputs{}, bus, nullptr, m_clock);
    m_summary->setAccessibleName(tr("Summary"));
    m_notesTitle = new MeetingTitleField;
    m_notesTitle->setFieldName(tr("Private notes heading"));
    m_notes = new MeetingNotesEditor(MeetingNotesEditorInputs{}, bus);
    // Under its heading field; the live window's own pane is "Private notes".
    m_notes->setAccessibleName(tr("Notes"));
    column->addWidget(new MeetingEditsSaveErrorLine(model));
    for (int i = 0; i < 3; ++i) {
        m_sections[i] = new QWidget;
        auto* box = new QVBoxLayout(m_sections[i]);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        column->addWidget(m_sections[i]);
    }
    // Both titles start where the editors' text starts.
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(kHInset, 0, 0, 0);
    titleRow->addWidget(m_title);
    static_cast<QVBoxLayout*>(m_sections[0]->layout())->addLayout(titleRow);
    m_sections[1]->layout()->addWidget(m_summary);
    auto* notesTitleRow = new QHBoxLayout;
    notesTitleRow->setContentsMargins(kHInset, 0, 0, 0);
    notesTitleRow->addWidget(m_notesTitle);
    static_cast<QVBoxLayout*>(m_sections[2]->layout())->addLayout(notesTitleRow);
    m_sections[2]->layout()->addWidget(m_notes);
    column->addStretch(1);

    m_fade = new BottomFade(m_scroll->viewport());
    m_scroll->viewport()->installEventFilter(this);
    FocusFollowingScroll::attach(m_scroll);
    placeInTabOrder();
    for (MeetingNotesEditor* editor : {m_summary, m_notes})
        connect(editor, &MeetingNotesEditor::textEditChanged, this, &MeetingSummaryPane::placeInTabOrder);

    m_entranceTimer.setInterval(16);
    connect(&m_entranceTimer, &QTimer::timeout, this, &MeetingSummaryPane::applyEntrance);

    connect(m_title, &ResizingTextView::textChanged, this, [this](const QString& text) {
        if (text != m_model.session().name)
            m_model.setMeetingName(text);
    });
    connect(m_summary, &MeetingNotesEditor::textChanged, this, [this](const QString& text) {
        if (text != m_model.session().summaryBody)
            m_model.setSummaryBody(text);
    });
    // The private notes are stored in the session directly: this is no new
    // note taken during the meeting, so their edit time stays as it was.
    connect(m_notes, &MeetingNotesEditor::textChanged, this, [this](const QString& text) {
        if (text == m_model.session().privateNotes)
            return;
        m_model.amendPrivateNotes(text);
    });
    // A flush stores what an input method was still composing.
    connect(&model.editsWriter(), &MeetingEditsWriter::aboutToFlush, this, [this] {
        m_title->commitComposition();
        m_summary->commitComposition();
        m_notesTitle->commitComposition();
        m_notes->commitComposition();
    });
    for (auto signal : {&MeetingViewModel::sessionChanged, &MeetingViewModel::sessionNotesChanged,
                        &MeetingViewModel::reviewRecordingChanged, &MeetingViewModel::lockedChanged,
                        &MeetingViewModel::isStreamingSummaryChanged, &MeetingViewModel::speakerNamesChanged,
                        &MeetingViewModel::speakerMentionColorsChanged})
        connect(&model, signal, this, &MeetingSummaryPane::refresh);
    // A saved meeting being opened changes many of these in turn: its notes
    // editors are given their inputs once, when all of them are set.
    connect(&model, &MeetingViewModel::savedMeetingApplied, this, [this] {
        if (std::exchange(m_refreshHeld, false))
            refresh();
    });
    connect(qApp, &QApplication::focusChanged, this, &MeetingSummaryPane::noteFocusChange);
    refresh();
    applyEntrance();
}

void MeetingSummaryPane::placeInTabOrder()
{
    // Made apart and put together after, the parts would take Tab in another
    // order than they read: title, summary, notes heading, notes.
    QList<QWidget*> stops;
    for (QWidget* section : m_sections) {
        for (QWidget* widget : TabOrder::chainOf(section)) {
            if (widget != section && widget->focusPolicy() != Qt::NoFocus && !stops.contains(widget))
                stops << widget;
        }
    }
    TabOrder::arrange(stops);
}

QString MeetingSummaryPane::identityKey() const
{
    const auto& recording = m_model.reviewRecording();
    return recording ? recording->id.toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("live");
}

QString MeetingSummaryPane::summaryDocumentId(const QString& key)
{
    // Other template's notes or notes written again are another text: the
    // editor's undo history of the notes before must not act on them.
    if (const auto& running = m_model.regenerationID(); running && running != m_lastRegeneration) {
        m_lastRegeneration = running;
        ++m_summaryGeneration;
    }
    QString id = QStringLiteral("meeting-summary-body-") + key;
    if (const auto& templateKey = m_model.displayedTemplateKey(); templateKey && !templateKey->isEmpty())
        id += u'-' + *templateKey;
    if (m_summaryGeneration > 0)
        id += u'-' + QString::number(m_summaryGeneration);
    return id;
}

bool MeetingSummaryPane::showsPlaceholder() const
{
    return blank(m_model.session().summaryBody) && m_model.locked() && !m_model.isStreamingSummary();
}

bool MeetingSummaryPane::showsPrivateNotes() const
{
    return !(m_model.locked() && blank(m_model.session().privateNotes));
}

void MeetingSummaryPane::setColumnWidth(double width)
{
    // The split layout passes the width on every resize step.
    if (width == m_columnWidth)
        return;
    m_columnWidth = width;
    refresh();
}

void MeetingSummaryPane::setCursorExclusion(std::function<bool(QPoint inWindow)> excluded)
{
    m_cursorExcluded = std::move(excluded);
    refresh();
}

MeetingSummaryPane::Entrance MeetingSummaryPane::entranceAt(int index, double elapsed, bool reduceMotion)
{
    if (reduceMotion)
        return {};
    if (elapsed < 0)
        return {0, kEntranceRise};
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.165, 0.84), QPointF(0.44, 1), QPointF(1, 1));
    const double t = std::clamp((elapsed - index * kEntranceStagger) / kEntranceSeconds, 0.0, 1.0);
    const double p = curve.valueForProgress(t);
    return {p, kEntranceRise * (1 - p)};
}

MeetingSummaryPane::Entrance MeetingSummaryPane::entrance(int index) const
{
    return entranceAt(index, m_appearedAt < 0 ? -1 : m_clock() - m_appearedAt, m_reduceMotion);
}

void MeetingSummaryPane::applyEntrance()
{
    const auto setOpacity = [](QWidget* widget, double opacity) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        if (opacity >= 1) {
            if (effect)
                widget->setGraphicsEffect(nullptr);
            return;
        }
        if (!effect) {
            effect = new QGraphicsOpacityEffect(widget);
            widget->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    };
    // An opacity effect paints its widget whole into a picture on every
    // frame: a section holding long notes appears without fading in. The
    // text counts too, since a large note is laid out (and grows) only after
    // its first frames.
    const auto fades = [](const QWidget& section, const MeetingNotesEditor& editor) {
        return section.height() <= kLongestFadedNotes && editor.inputs().text.size() <= kLongestFadedUnits;
    };
    bool settled = true;
    for (int i = 0; i < 3; ++i) {
        const Entrance e = entrance(i);
        if (i == 0) {
            setOpacity(m_sections[i], e.opacity);
        } else if (i == 1) {
            setOpacity(m_sections[i], fades(*m_sections[i], *m_summary) ? e.opacity : 1.0);
        } else {
            // The notes' own ink is dimmed: an opacity effect paints the whole
            // editor, as tall as its text, into a picture on every frame, which
            // long notes make hundreds of megabytes and seconds. The title keeps
            // the effect (it is small), the editor has one only while it fades
            // in, and only while it is short.
            setOpacity(m_notesTitle, e.opacity * kNotesOpacity);
            setOpacity(m_notes, fades(*m_notes, *m_notes) ? e.opacity : 1.0);
        }
        m_sections[i]->setContentsMargins(0, static_cast<int>(e.offset + 0.5), 0, 0);
        settled = settled && e.opacity >= 1;
    }
    if (settled)
        m_entranceTimer.stop();
}

void MeetingSummaryPane::refresh()
{
    if (m_model.applyingSavedMeeting()) {
        m_refreshHeld = true;
        return;
    }
    const bool placeholder = showsPlaceholder();
    m_pages->setCurrentWidget(placeholder ? m_placeholder : static_cast<QWidget*>(m_scroll));
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const bool locked = m_model.locked();
    const QString key = identityKey();
    const auto& session = m_model.session();

    // The placeholder's sign and text change with the appearance only; the
    // rest of this runs on every streamed line and every keystroke.
    auto* sign = m_placeholder->findChild<QLabel*>(QStringLiteral("summaryPlaceholderSign"));
    const qreal scale = sign->devicePixelRatioF();
    if (m_placeholderLook != std::pair{dark, scale}) {
        m_placeholderLook = std::pair{dark, scale};
        QPixmap symbol = QPixmap::fromImage(SymbolIcons::image(QStringLiteral("doc.text"), 28, faintText(dark), scale));
        symbol.setDevicePixelRatio(scale);
        sign->setPixmap(symbol);
        QPalette quiet = m_placeholder->palette();
        quiet.setColor(QPalette::WindowText,
                       MeetingStyle::color(MeetingStyle::Color::secondaryText, colorSchemeOf(palette())));
        m_placeholder->findChild<QLabel*>(QStringLiteral("summaryPlaceholderText"))->setPalette(quiet);
    }

    // The column, its 12-point padding included, is as wide as the split layout allows: wider, it
    // would run under the transcript panel.
    m_column->setFixedWidth(static_cast<int>(std::max(m_columnWidth, 1.0)));

    QHash<QString, QColor> mentions;
    const auto colors = m_model.speakerMentionColors();
    for (auto it = colors.cbegin(); it != colors.cend(); ++it)
        mentions.insert(it.key(), dark ? it.value().second : it.value().first);

    MeetingTitleInputs title;
    title.text = session.name;
    title.isEditable = !locked;
    title.fontSize = 19.5;
    title.placeholder = tr("Meeting title");
    title.identity = key;
    title.onMoveToNotes = [this] {
        if (!m_model.locked()) {
            ++m_bodyFocusToken;
            refresh();
        }
    };
    m_title->applyInputs(title);

    MeetingNotesEditorInputs body;
    body.text = session.summaryBody;
    body.editable = !locked;
    body.fontSize = 13;
    body.placeholder = tr("Your meeting summary will appear here.");
    body.documentId = summaryDocumentId(key);
    body.focusToken = m_bodyFocusToken;
    body.mentionColors = mentions;
    body.moreMentionColors = m_model.speakerMentionColorIndex();
    body.bodyInk = summaryInk(dark);
    body.fadesAppendedText = m_model.isStreamingSummary();
    body.dark = dark;
    body.isCursorExcluded = m_cursorExcluded;
    m_summary->applyInputs(body);

    m_sections[2]->setVisible(showsPrivateNotes());
    MeetingTitleInputs notesTitle;
    notesTitle.text = session.privateNotesTitle.isEmpty() ? tr("Private Notes") : session.privateNotesTitle;
    notesTitle.isEditable = false;
    notesTitle.fontSize = 17;
    notesTitle.placeholder = tr("Private Notes");
    notesTitle.identity = key;
    notesTitle.onMoveToNotes = [this] {
        if (!m_model.locked()) {
            ++m_notesFocusToken;
            refresh();
        }
    };
    m_notesTitle->applyInputs(notesTitle);
    m_sections[2]->layout()->setContentsMargins(0, 14, 0, 0);

    MeetingNotesEditorInputs notes = body;
    notes.text = session.privateNotes;
    notes.placeholder = tr("A space for private notes about your meeting.");
    notes.documentId = QStringLiteral("meeting-summary-private-notes-") + key;
    notes.focusToken = m_notesFocusToken;
    QColor ink = privateNotesInk(dark);
    ink.setAlphaF(float(ink.alphaF() * kNotesOpacity));
    notes.bodyInk = ink;
    notes.fadesAppendedText = false;
    m_notes->applyInputs(notes);
    if (!locked && m_takenPart != Part::none)
        QTimer::singleShot(0, this, &MeetingSummaryPane::giveBackTakenFocus);
}

MeetingSummaryPane::Part MeetingSummaryPane::partOf(const QWidget* widget) const
{
    if (!widget)
        return Part::none;
    if (m_title->isAncestorOf(widget))
        return Part::title;
    if (m_summary->isAncestorOf(widget))
        return Part::summary;
    if (m_notesTitle->isAncestorOf(widget))
        return Part::notesTitle;
    if (m_notes->isAncestorOf(widget))
        return Part::notes;
    return Part::none;
}

void MeetingSummaryPane::noteFocusChange(QWidget* old, QWidget* now)
{
    const Part part = partOf(old);
    if (part == Part::none) {
        // The user took the keyboard on from where it fell: it stays theirs.
        if (old && now)
            m_takenPart = Part::none;
        return;
    }
    if (partOf(now) != Part::none)
        return;
    // Only a text frozen or swapped under the keyboard (the notes written
    // again) loses it for the user; one left by Tab or a click kept working.
    const auto* edit = qobject_cast<const QTextEdit*>(old);
    const auto* plain = qobject_cast<const QPlainTextEdit*>(old);
    const bool frozen = (edit && (edit->isReadOnly() || edit->textInteractionFlags() == Qt::NoTextInteraction)) ||
                        (plain && plain->isReadOnly());
    if (!old->isVisible() || !old->isEnabled() || frozen)
        m_takenPart = part;
}

void MeetingSummaryPane::giveBackTakenFocus()
{
    // Held until the notes are written and this pane shows again.
    if (m_takenPart == Part::none || m_model.locked() || !isVisible())
        return;
    const Part part = std::exchange(m_takenPart, Part::none);
    // The user went on elsewhere in a text meanwhile: left there.
    const QWidget* focused = QApplication::focusWidget();
    if (focused && (qobject_cast<const QTextEdit*>(focused) || qobject_cast<const QPlainTextEdit*>(focused) ||
                    qobject_cast<const QLineEdit*>(focused)))
        return;
    QWidget* target = nullptr;
    switch (part) {
    case Part::title: target = m_title->editor(); break;
    case Part::summary: target = &m_summary->editor().textEdit(); break;
    case Part::notesTitle: target = m_notesTitle->editor(); break;
    case Part::notes: target = &m_notes->editor().textEdit(); break;
    case Part::none: break;
    }
    if (target && target->isVisible() && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

void MeetingSummaryPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_takenPart != Part::none)
        QTimer::singleShot(0, this, &MeetingSummaryPane::giveBackTakenFocus);
    // The entrance plays once, the first time the column is shown.
    if (m_appearedAt < 0) {
        m_appearedAt = m_clock();
        if (!m_reduceMotion)
            m_entranceTimer.start();
        applyEntrance();
    }
}

bool MeetingSummaryPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        m_fade->setGeometry(m_scroll->viewport()->rect());
        m_fade->raise();
    }
    return QWidget::eventFilter(watched, event);
}

void MeetingSummaryPane::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Mentions and the completed ink have a light and a dark colour.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

} // namespace velm

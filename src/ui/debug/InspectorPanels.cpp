/*
 * Draws the sections of the Inspector: a panel of debug actions and five panels that each show
 * part of a DebugInfo. The five build their widgets once in the constructor and end it with
 * show(DebugInfo{}), which puts them in their empty state; each later show() rewrites texts and
 * visibility from the snapshot it gets, and keeps no copy of it. The actions panel takes no
 * snapshot: it works on the settings, the toast store and the clipboard it was given, and writes
 * its result to a feedback string owned by the creator.
 */
#include "ui/debug/InspectorPanels.h"

#include "input/PasteClipboard.h"
#include "modes/OnboardingToastStore.h"
#include "ui/debug/DebugTextCuts.h"
#include "ui/debug/DebugWidgets.h"
#include "ui/kit/VelmoToggleSwitch.h"
#include "util/UserDefaults.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velm {

using namespace debugui;

namespace {

// Lays out a caption on the left and a control on the right. The row is returned so that the
// caller can append more widgets after the control; a null `control` leaves just the caption.
QHBoxLayout* actionRow(QVBoxLayout& column, const QString& caption, QWidget* control)
{
    auto* row = new QHBoxLayout;
    // The qualifier is needed, because the parameter `caption` hides the function of that name.
    row->addWidget(debugui::caption(caption));
    row->addStretch(1);
    if (control)
        row->addWidget(control);
    // The caption was created without a parent; adding the row to the panel's column gives it one,
    // and with it an owner.
    column.addLayout(row);
    return row;
}

QPushButton* smallButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    QFont font = button->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    button->setFont(font);
    return button;
}

// Missing text hides the label, and the old text stays in it unseen. Text that is present but
// empty still shows the label, so callers that want it hidden test with nonEmpty() first.
void setShown(QLabel& label, const std::optional<QString>& text)
{
    label.setVisible(bool(text));
    if (text)
        label.setText(*text);
}

// Missing and empty both count as nothing to show. Text made only of spaces is not empty and is
// shown.
bool nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// The suffix brings its own leading space: 12 with " chars" gives "12 chars".
QString characters(qsizetype count, const char* suffix)
{
    return QString::number(count) + QString::fromLatin1(suffix);
}

} // namespace

// ---- Debug actions

DebugActionsPanel::DebugActionsPanel(Dependencies dependencies, QString& feedback, QWidget* parent)
    : WidgetBase(parent), m_dependencies(std::move(dependencies)), m_feedback(feedback)
{
    // Comes before the switch reads the key below, so that the default of false is already
    // registered by then.
    m_dependencies.defaults.registerDefaults({{QString::fromLatin1(kAutoVocabCaptureKey), false}});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(sectionTitle(QStringLiteral("Debug Actions")));

    QPushButton* reset = smallButton(QStringLiteral("Reset"), this);
    reset->setObjectName(QStringLiteral("resetToasts"));
    connect(reset, &QPushButton::clicked, this, &DebugActionsPanel::resetToasts);
    actionRow(*column, QStringLiteral("Onboarding toasts"), reset);

    m_autoVocab = new VelmoToggleSwitch(this);
    m_autoVocab->setObjectName(QStringLiteral("autoVocabCapture"));
    m_autoVocab->setCheckable(true);
    // Set before the signal is connected, so loading the stored value does not write it back.
    m_autoVocab->setChecked(m_dependencies.defaults.boolValue(QString::fromLatin1(kAutoVocabCaptureKey)));
    connect(m_autoVocab, &QAbstractButton::toggled, this,
            [this](bool on) { m_dependencies.defaults.setValue(QString::fromLatin1(kAutoVocabCaptureKey), on); });
    m_dependencies.defaults.observe(QString::fromLatin1(kAutoVocabCaptureKey), this, [this](const QVariant& value) {
        // Without the blocker, a change made elsewhere would make the switch emit toggled and
        // write the value just received into the settings again.
        const QSignalBlocker blocker(m_autoVocab);
        m_autoVocab->setChecked(value.toBool());
    });
    actionRow(*column, QStringLiteral("Auto vocab capture"), m_autoVocab);

    // Built as its own label, not as a caption, because it needs a fixed-width font and must be
    // selectable by hand as well as through Copy.
    auto* identifier = new QLabel(m_dependencies.deviceIdentifier, this);
    identifier->setObjectName(QStringLiteral("deviceIdentifier"));
    makeSelectablePlain(*identifier);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(QFont().pointSizeF() * 0.78);
    identifier->setFont(mono);
    // The row is kept so that the Copy button can follow the identifier.
    QHBoxLayout* idRow = actionRow(*column, QStringLiteral("Device ID"), identifier);
    QPushButton* copy = smallButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("copyDeviceIdentifier"));
    connect(copy, &QPushButton::clicked, this, &DebugActionsPanel::copyDeviceIdentifier);
    idRow->addWidget(copy);

    // The row sits in a widget of its own because a layout cannot be hidden, and the whole line,
    // caption included, disappears while there is no feedback.
    m_feedbackLine = new QWidget(this);
    auto* feedbackRow = new QHBoxLayout(m_feedbackLine);
    feedbackRow->setContentsMargins(0, 0, 0, 0);
    feedbackRow->addWidget(debugui::caption(QStringLiteral("Last action")));
    feedbackRow->addStretch(1);
    m_feedbackLabel = debugui::caption(QString(), true);
    m_feedbackLabel->setObjectName(QStringLiteral("debugActionFeedback"));
    feedbackRow->addWidget(m_feedbackLabel);
    column->addWidget(m_feedbackLine);
    // m_feedback may already hold text when the panel is built, so the line is brought up to date
    // at once.
    showFeedback();
}

void DebugActionsPanel::resetToasts()
{
    if (m_dependencies.toasts)
        m_dependencies.toasts->reset();
}

// A missing clipboard takes the same path as a refused write: the && stops before the call and the
// line reads "copy failed".
void DebugActionsPanel::copyDeviceIdentifier()
{
    // A write the clipboard refused is told, not reported as copied.
    const bool written =
        m_dependencies.clipboard && m_dependencies.clipboard->setString(m_dependencies.deviceIdentifier, false);
    m_feedback = written ? QStringLiteral("copied") : QStringLiteral("copy failed");
    showFeedback();
}

QString DebugActionsPanel::feedbackText() const
{
    return m_feedback;
}

void DebugActionsPanel::showFeedback()
{
    m_feedbackLine->setVisible(!m_feedback.isEmpty());
    m_feedbackLabel->setText(m_feedback);
}

// ---- Active application

ActiveApplicationPanel::ActiveApplicationPanel(QWidget* parent) : WidgetBase(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    // Holds both rows about the application, so one call hides them together. The address line is
    // added to the outer column and can be shown without them.
    m_rows = new QWidget(this);
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(3);
    auto* first = new QHBoxLayout;
    first->setSpacing(2);
    m_name = debugui::caption(QString());
    QFont medium = m_name->font();
    medium.setWeight(QFont::Medium);
    m_name->setObjectName(QStringLiteral("applicationName"));
    m_name->setFont(medium);
    makeSelectablePlain(*m_name);
    m_domain = debugui::caption(QString());
    m_domain->setObjectName(QStringLiteral("applicationDomain"));
    m_domain->setFont(medium);
    makeSelectablePlain(*m_domain);
    m_description = debugui::caption(QString());
    m_description->setObjectName(QStringLiteral("applicationDescription"));
    first->addWidget(m_name);
    first->addWidget(m_domain);
    first->addStretch(1);
    first->addWidget(m_description);
    rows->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(2);
    m_category = debugui::caption(QString());
    m_category->setObjectName(QStringLiteral("applicationCategory"));
    m_format = debugui::caption(QString());
    m_format->setObjectName(QStringLiteral("applicationFormat"));
    second->addWidget(m_category);
    second->addWidget(m_format);
    second->addStretch(1);
    rows->addLayout(second);
    column->addWidget(m_rows);
    m_url = debugui::caption(QString(), true);
    m_url->setObjectName(QStringLiteral("applicationURL"));
    makeSelectablePlain(*m_url);
    m_url->setWordWrap(true);
    // Room for two wrapped lines and 2 pixels more: a line spacing of 14 gives 30.
    m_url->setMaximumHeight(m_url->fontMetrics().lineSpacing() * 2 + 2);
    // The width the address asks for is ignored, so a long one cannot widen the window.
    m_url->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_url);
    show(DebugInfo{});
}

void ActiveApplicationPanel::show(const DebugInfo& info)
{
    m_rows->setVisible(bool(info.activeApplicationName));
    // Without a name the labels inside keep their old text, which is not visible since m_rows is
    // hidden. The next snapshot with a name sets or hides each of them again.
    if (info.activeApplicationName) {
        m_name->setText(*info.activeApplicationName);
        // The parentheses are added only around a domain that exists: "example.com" is shown as
        // "(example.com)", and a missing one hides the label, where "()" would otherwise appear.
        setShown(*m_domain, info.activeApplicationDomain ? std::optional(u'(' + *info.activeApplicationDomain + u')')
                                                         : std::nullopt);
        setShown(*m_description, info.activeAppShortDescription);
        setShown(*m_category, info.activeAppCategory);
        setShown(*m_format, info.activeAppTextInputFormat ? std::optional(u'(' + *info.activeAppTextInputFormat + u')')
                                                          : std::nullopt);
    }
    setShown(*m_url, info.activeApplicationURL);
}

// ---- Selected text

SelectedTextPanel::SelectedTextPanel(QWidget* parent) : WidgetBase(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->addWidget(sectionTitle(QStringLiteral("Selected Text")));
    m_count = badge(this);
    m_count->setObjectName(QStringLiteral("selectedCount"));
    header->addWidget(m_count);
    header->addStretch(1);
    m_before = new QLabel(this);
    m_before->setObjectName(QStringLiteral("textBeforeCursor"));
    makeSelectablePlain(*m_before);
    header->addWidget(m_before);
    m_range = badge(this);
    m_range->setObjectName(QStringLiteral("rangeBadge"));
    header->addWidget(m_range);
    column->addLayout(header);
    m_box = contentBox(QColor(Qt::blue), 6, 4);
    m_box->setObjectName(QStringLiteral("selectedBox"));
    column->addWidget(m_box);
    m_placeholder = placeholder();
    column->addWidget(m_placeholder);
    show(DebugInfo{});
}

// The box with its count and the "None" placeholder exclude each other. The text before the cursor
// is handled apart from them, because it can be known when nothing is selected.
void SelectedTextPanel::show(const DebugInfo& info)
{
    const bool selected = nonEmpty(info.selectedText);
    m_count->setVisible(selected);
    m_box->setVisible(selected);
    m_placeholder->setVisible(!selected);
    if (selected) {
        // Counted on the whole selection, not on the text placed in the box, so the badge and the
        // tooltip give the full length whatever the box shows.
        const qsizetype count = debugtext::characterCount(*info.selectedText);
        m_count->setText(characters(count, " chars"));
        m_box->setText(debugtext::selectionShown(*info.selectedText));
        m_box->setToolTip(characters(count, " characters selected"));
    }
    // The arrow stands where the cursor is: the character "a" is shown as "a→".
    setShown(*m_before,
             info.textBeforeCursor ? std::optional(*info.textBeforeCursor + QStringLiteral("\u2192")) : std::nullopt);
    m_range->setVisible(bool(info.selectedRange));
    if (info.selectedRange) {
        m_range->setText(debugtext::rangeBadge(info.selectedRange->location, info.selectedRange->length));
        m_range->setToolTip(QStringLiteral("Position: %1, Length: %2")
                                .arg(info.selectedRange->location)
                                .arg(info.selectedRange->length));
    }
}

// ---- Clipboard

ClipboardPanel::ClipboardPanel(QWidget* parent) : WidgetBase(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->addWidget(sectionTitle(QStringLiteral("Clipboard")));
    header->addStretch(1);
    m_count = badge(this);
    m_count->setObjectName(QStringLiteral("clipboardCount"));
    header->addWidget(m_count);
    m_dot = new TintedLabel(this);
    m_dot->setObjectName(QStringLiteral("clipboardDot"));
    m_dot->setFixedSize(6, 6);
    // The casts are valid because the label was created as a TintedLabel just above; they are
    // needed for the setters QLabel lacks.
    static_cast<TintedLabel*>(m_dot)->setBackground(QColor(0x34, 0xC7, 0x59));
    // Half of the 6 pixel side, which turns the square into a circle.
    static_cast<TintedLabel*>(m_dot)->setCornerRadius(3);
    header->addWidget(m_dot);
    column->addLayout(header);
    m_box = contentBox(QColor(Qt::green), 6, 0);
    m_box->setObjectName(QStringLiteral("clipboardBox"));
    column->addWidget(m_box);
    m_empty = placeholder(QStringLiteral("Empty"));
    m_empty->setObjectName(QStringLiteral("clipboardEmpty"));
    column->addWidget(m_empty);
    show(DebugInfo{});
}

void ClipboardPanel::show(const DebugInfo& info)
{
    // This is the clipboard's change counter, not a length: a count of 42 reads "#42", and it is
    // shown even when the clipboard holds no text.
    m_count->setText(u'#' + QString::number(info.clipboardChangeCount));
    // The dot shows only for a snapshot that found recently copied text, so it goes out with the
    // first one that does not.
    m_dot->setVisible(bool(info.clipboardLastUpdated));
    if (info.clipboardLastUpdated)
        m_dot->setToolTip(QStringLiteral("Updated at ") + debugtext::timeOfDay(*info.clipboardLastUpdated));
    const bool content = nonEmpty(info.clipboardContent);
    m_box->setVisible(content);
    m_empty->setVisible(!content);
    if (content) {
        // The box gets at most the first kSelectionShown characters, while the tooltip below
        // counts the whole text.
        m_box->setText(debugtext::firstCharacters(*info.clipboardContent, debugtext::kSelectionShown));
        m_box->setToolTip(characters(debugtext::characterCount(*info.clipboardContent), " characters"));
    }
}

// ---- Focused element

FocusedElementPanel::FocusedElementPanel(QWidget* parent) : WidgetBase(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    m_role = debugui::caption(QString());
    m_role->setObjectName(QStringLiteral("focusedRole"));
    makeSelectablePlain(*m_role);
    header->addWidget(m_role);
    // This text is fixed; show() only switches its visibility.
    m_input = debugui::caption(QStringLiteral("(Input \u2713)"));
    m_input->setObjectName(QStringLiteral("focusedIsInput"));
    header->addWidget(m_input);
    header->addStretch(1);
    m_frame = badge(this);
    m_frame->setObjectName(QStringLiteral("frameBadge"));
    header->addWidget(m_frame);
    column->addLayout(header);
    m_title = debugui::caption(QString());
    m_title->setObjectName(QStringLiteral("focusedTitle"));
    m_title->setToolTip(QStringLiteral("Title"));
    makeSelectablePlain(*m_title);
    column->addWidget(m_title);
    m_value = contentBox(QColor(Qt::yellow), 6, 4);
    m_value->setObjectName(QStringLiteral("focusedValue"));
    column->addWidget(m_value);
    m_description = debugui::caption(QString());
    m_description->setObjectName(QStringLiteral("focusedDescription"));
    m_description->setToolTip(QStringLiteral("Description"));
    makeSelectablePlain(*m_description);
    column->addWidget(m_description);
    show(DebugInfo{});
}

void FocusedElementPanel::show(const DebugInfo& info)
{
    setShown(*m_role, info.focusedElementRole);
    // When it is not known whether the element takes input, the mark stays hidden, as it does for
    // false.
    m_input->setVisible(info.focusedElementIsInput.value_or(false));
    m_frame->setVisible(bool(info.focusedElementFrame));
    if (info.focusedElementFrame)
        m_frame->setText(debugtext::frameBadge(*info.focusedElementFrame));
    // An empty title is treated as missing, and so is an empty description below. The role has no
    // such test and is hidden only when it is absent.
    setShown(*m_title, nonEmpty(info.focusedElementTitle) ? info.focusedElementTitle : std::nullopt);
    const bool value = nonEmpty(info.focusedElementValue);
    m_value->setVisible(value);
    if (value) {
        // FocusedContentPanel shows the same value with a cut of its own, so the two boxes can
        // differ for one element.
        m_value->setText(debugtext::valueShown(*info.focusedElementValue));
        m_value->setToolTip(characters(debugtext::characterCount(*info.focusedElementValue), " characters"));
    }
    setShown(*m_description, nonEmpty(info.focusedElementDescription) ? info.focusedElementDescription : std::nullopt);
}

// ---- Focused content

FocusedContentPanel::FocusedContentPanel(QWidget* parent) : WidgetBase(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->addWidget(sectionTitle(QStringLiteral("Focused Content (LLM Context)")));
    header->addStretch(1);
    m_count = badge(this);
    m_count->setObjectName(QStringLiteral("contentCount"));
    m_count->setToolTip(QStringLiteral("Characters that would be sent as focused element content to the LLM"));
    header->addWidget(m_count);
    column->addLayout(header);
    // Ten lines instead of the six of the other boxes, in a fixed-width font.
    m_box = contentBox(QColor(255, 149, 0), 10, 4, true);
    m_box->setObjectName(QStringLiteral("contentBox"));
    column->addWidget(m_box);
    m_placeholder = placeholder();
    column->addWidget(m_placeholder);
    show(DebugInfo{});
}

// Reads only focusedElementValue. The badge counts the whole value, while the box shows what
// contentShown() leaves of it.
void FocusedContentPanel::show(const DebugInfo& info)
{
    const bool value = nonEmpty(info.focusedElementValue);
    m_count->setVisible(value);
    m_box->setVisible(value);
    m_placeholder->setVisible(!value);
    // Everything below dereferences the value, so a missing or empty one must leave here, after
    // the three visibilities are set.
    if (!value)
        return;
    const QString& text = *info.focusedElementValue;
    m_count->setText(characters(debugtext::characterCount(text), " chars"));
    QColor red(Qt::red);
    red.setAlphaF(0.3f);
    // Both cases set a colour because the badge keeps its last one: after an oversized value, a
    // shorter one has to replace the red with the usual 20% tint.
    setBadgeBackground(*m_count, debugtext::contentIsOversized(text) ? red : secondaryColor(*m_count, 0.2));
    m_box->setText(debugtext::contentShown(text));
}

} // namespace velm

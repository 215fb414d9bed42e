/*
 * Builds a frameless sheet with one text field per speaker number and reports the edited names on
 * saving. The constructor lays everything out with empty names; the first show fills them in from
 * the stored speakers. From then on typing flows from each field into m_names, which is what
 * save() reads, with the rules for defaults left to SpeakerNames. Fields and names share the raw
 * speaker number as key, while the display offset affects only labels. Height is refitted to the
 * parent window at each show.
 */
#include "ui/dialogs/SpeakerEditorModal.h"

#include "history/SpeakerLabel.h"
#include "ui/dialogs/SpeakerNames.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/ThinScrollBar.h"
#include "ui/text/PlainInputField.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

const QColor kAppBlue(0x00, 0x7A, 0xFF);
const QColor kAppLightBlue(0x67, 0xC6, 0xFD);

QFont uiFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

/// The rounded plate a name field sits on.
class SpeakerNameField : public WidgetBase {
public:
    // The layout makes the field a child of this plate, which is why the fields can be created
    // without a parent.
    explicit SpeakerNameField(PlainInputField* field, QWidget* parent) : WidgetBase(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 6, 10, 6);
        layout->addWidget(field);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), dark ? whiteAt(0.10) : blackAt(0.05));
    }
};

/// The full-width "Save" capsule.
class SaveButton : public ButtonBase {
public:
    explicit SaveButton(QWidget* parent) : ButtonBase(parent)
    {
        setText(SpeakerEditorModal::tr("Save"));
        setFont(uiFont(13, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        // Measured after setFont(), so the height fits the button's own font: 16 pixels of text
        // give 32.
        setFixedHeight(fontMetrics().height() + 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        // Half the height gives fully round ends up to a radius of 28; a 32 pixel button gets 16.
        painter.fillPath(continuousRoundedRect(QRectF(rect()), std::min(28.0, height() / 2.0)),
                         dark ? kAppLightBlue : kAppBlue);
        painter.setPen(dark ? Qt::black : Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

/// The close control: the filled circled cross in the secondary colour.
class CloseButton : public ButtonBase {
public:
    explicit CloseButton(QWidget* parent) : ButtonBase(parent)
    {
        setFixedSize(18, 18);
        setCursor(Qt::PointingHandCursor);
        setToolTip(SpeakerEditorModal::tr("Close"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        SymbolIcons::paint(painter, QRectF(rect()).adjusted(1, 1, -1, -1), QStringLiteral("xmark.circle.fill"),
                           dark ? whiteAt(0.55) : blackAt(0.5));
    }
};

} // namespace

SpeakerEditorModal::SpeakerEditorModal(std::vector<RecordingSpeaker> stored, QList<qint64> speakerNumbers,
                                       QList<qint64> speakerCount, QWidget* parent)
    : QDialog(parent, Qt::Sheet | Qt::FramelessWindowHint), m_stored(std::move(stored)),
      m_numbers(std::move(speakerNumbers)), m_speakerCount(std::move(speakerCount))
{
    setWindowModality(Qt::WindowModal);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(tr("Update Speaker Names"));
    setFixedWidth(kWidth);
    // std::unique only removes neighbours, so the sort must come first: 2, 0, 2 becomes 0, 2. A
    // repeated number would otherwise get two fields, of which m_fields could hold only one.
    std::sort(m_numbers.begin(), m_numbers.end());
    m_numbers.erase(std::unique(m_numbers.begin(), m_numbers.end()), m_numbers.end());
    // Gives each number an entry up front, so speakerNames() is complete even before the stored
    // names are loaded.
    for (const qint64 number : m_numbers)
        m_names.insert(number, QString());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(25, 0, 25, 25);
    outer->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 15, 0, 6);
    auto* title = new QLabel(tr("Update Speaker Names"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(uiFont(13, QFont::Medium));
    header->addWidget(title);
    header->addStretch();
    m_close = new CloseButton(this);
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close);
    outer->addLayout(header);
    outer->addSpacing(16 - 6);

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    // Shifts only what the user sees. If the transcript contains speaker 0, that speaker's
    // placeholder says 1, but its key stays 0.
    const qint64 offset = SpeakerNames::displayOffset(m_speakerCount);
    for (const qint64 number : m_numbers) {
        auto* field = new PlainInputField;
        field->setFont(uiFont(13));
        field->setPlaceholderText(localizedSpeakerLabel(QStringLiteral("Speaker ") + QString::number(number + offset)));
        // The number is captured by value because the loop variable is gone when the user types.
        // This keeps m_names current without reading the fields back on save.
        connect(field, &PlainInputField::valueChanged, this,
                [this, number](const QString& text) { m_names.insert(number, text); });
        m_fields.insert(number, field);
        rows->addWidget(new SpeakerNameField(field, list));
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setVerticalScrollBar(new ThinScrollBar(m_scroll)); // the card's own thin bar, no trough or arrows
    // The scroll area takes ownership of the list, which was created without a parent.
    m_scroll->setWidget(list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_scroll->setVisible(!m_numbers.isEmpty());
    m_scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns background filling on for the widget it receives. With
    // both fills off, the sheet's own ground shows through.
    list->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    outer->addSpacing(16 + 15);
    m_save = new SaveButton(this);
    connect(m_save, &QAbstractButton::clicked, this, &SpeakerEditorModal::save);
    outer->addWidget(m_save);
    applyColors();
    // Needs m_scroll and m_save to exist, as it caps the one and measures the other.
    fitToParent();
}

void SpeakerEditorModal::loadStoredNames()
{
    // Replaces the whole map, so calling this again discards unsaved edits. The flag keeps later
    // shows from doing that.
    m_names = SpeakerNames::load(m_stored, m_numbers);
    for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it)
        it.value()->setValue(m_names.value(it.key()));
    m_loaded = true;
}

void SpeakerEditorModal::save()
{
    // Blank names become default labels in the reported copy only; m_names is left as typed. The
    // signal goes out before accept() so that receivers run while the sheet is still open.
    emit saved(SpeakerNames::save(m_names, m_numbers, m_speakerCount));
    accept();
}

// Without a parent the list height is unlimited. With a 600 pixel parent window and a 32 pixel
// button, chrome is 139 and the list may take 600 - 139 - 40 = 421.
void SpeakerEditorModal::fitToParent()
{
    // The list grows with its rows up to what the parent window leaves.
    int limit = QWIDGETSIZE_MAX;
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        // Repeats the constructor's margins and gaps around the list; a change there has to be
        // made here too.
        const int chrome = 15 + 20 + 6 + 10 + 31 + m_save->height() + 25;
        limit = std::max(60, owner->height() - chrome - 40);
    }
    m_scroll->setMaximumHeight(limit);
    // A scroll bar only when the rows do not fit.
    const bool overflows = m_scroll->widget()->sizeHint().height() > limit;
    m_scroll->setVerticalScrollBarPolicy(overflows ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    adjustSize();
}

void SpeakerEditorModal::showEvent(QShowEvent* event)
{
    // Names are loaded before the fit and before the base handler, so the sheet is filled and
    // sized first. The fit runs on every show because the parent may have been resized since.
    if (!m_loaded)
        loadStoredNames();
    fitToParent();
    QDialog::showEvent(event);
    // No field takes the keyboard until the user picks one.
    setFocus(Qt::OtherFocusReason);
}

void SpeakerEditorModal::applyColors()
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    // as_const keeps the loop from detaching the shared map. The fields hold explicit colours, so
    // they must be set again whenever the palette changes.
    for (PlainInputField* field : std::as_const(m_fields)) {
        field->setTextColor(dark ? QColor(Qt::white) : QColor(Qt::black));
        field->setPlaceholderColor(dark ? whiteAt(0.25) : blackAt(0.25));
    }
}

void SpeakerEditorModal::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QDialog::changeEvent(event);
}

void SpeakerEditorModal::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace velm

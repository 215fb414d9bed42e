/*
 * Builds the sheet from a RecordingDetailsSummary and swaps two faces in one stack: the details
 * and, on request, the issue form. The constructor sets up the optional header and the stack, then
 * rebuild() makes the summary and has buildDetails() create a new details face from it. A changed
 * history selection or palette runs rebuild() again, so pointers to widgets inside the details
 * hold only until the next one. The form lives beside the details in the stack and outlasts a
 * rebuild. Whether m_form is set decides the visible face, the header title and what goBack()
 * does.
 */
#include "ui/history/RecordingDetailsSheet.h"

#include "catalog/ModelManager.h"
#include "history/HistoryManager.h"
#include "modes/ModeManager.h"
#include "ui/content/ModelLogo.h"
#include "ui/history/MeetingCalendarDetails.h"
#include "ui/history/RecordingDetailsTimingRow.h"
#include "ui/history/RecordingFolderRevealer.h"
#include "ui/history/ReportIssueForm.h"
#include "ui/kit/CardBackground.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SideSheet.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/ThinScrollBar.h"
#include "util/HexColor.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace details_sheet {

// The context must stay "RecordingDetailsSheet", since translations are looked up by context and
// text together. The summary uses the same context for its own text.
QString sheetText(const char* text)
{
    return QCoreApplication::translate("RecordingDetailsSheet", text);
}

/// A rounded card of the sheet.
class DetailsCard : public WidgetBase {
public:
    // The area outside the rounded corners must stay see-through, so the widget gets no opaque
    // background of its own.
    explicit DetailsCard(QWidget* parent) : WidgetBase(parent) { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    // The colour scheme is read from the palette at paint time, so a card follows a palette change
    // at its next repaint.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        CardBackground{16}.paint(painter, QRectF(rect()), colorSchemeOf(palette()), 0);
    }
};

// Plain text is forced because the texts include stored names and prompts: a prompt holding "<b>"
// must show those characters, not turn bold.
QLabel* textLabel(const QString& text, qreal size, QFont::Weight weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(size);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

/// A symbol as a fixed-size picture, optionally on a rounded tile.
QLabel* symbolLabel(const QString& symbol, int side, qreal symbolSize, const QColor& color, std::optional<QColor> tile,
                    QWidget* parent)
{
    auto* label = new QLabel(parent);
    const qreal scale = parent ? parent->devicePixelRatioF() : 1.0;
    // The image is sized in device pixels but painted in logical ones: a side of 18 at a ratio of
    // 2 gives 36 by 36 pixels, while the drawing below still counts to 18. The ratio is taken
    // once, from the parent, when the label is built.
    QImage image(QSize(side, side) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (tile) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*tile);
        painter.drawRoundedRect(QRectF(0, 0, side, side), 5, 5);
    }
    // Centres the symbol in the square: side 18 and symbol size 11 leave 3.5 on each edge.
    const qreal offset = (side - symbolSize) / 2;
    // A device symbol the icon set lacks is drawn as a microphone.
    const QString drawn = SymbolIcons::resourcePath(symbol).isEmpty() ? QStringLiteral("mic.fill") : symbol;
    SymbolIcons::paint(painter, QRectF(offset, offset, symbolSize, symbolSize), drawn, color);
    // The painter has to finish before the image is turned into a pixmap.
    painter.end();
    label->setPixmap(QPixmap::fromImage(image));
    label->setFixedSize(side, side);
    return label;
}

/// The catalogue's model behind a stored model row: by its key, else by the
/// name stored with the recording.
std::optional<Model> detailsSheetModel(ModelManager* models, const std::optional<QString>& key, const QString& name,
                                       bool voice)
{
    // Without a catalogue there is no model, and the caller draws a plain symbol instead.
    if (!models)
        return std::nullopt;
    // A missing, empty or unknown key falls through to the search by name. The key lookup takes no
    // account of `voice`; only the name lookup is split by kind.
    if (key && !key->isEmpty())
        if (std::optional<Model> found = models->model(*key))
            return found;
    return voice ? models->voiceModelNamed(name) : models->languageModelNamed(name);
}

} // namespace details_sheet

// Keeps its own copy of the recording, so the sheet still has something to show when the history
// selects another one. With `showsHeader` false, m_title stays null, which is why later code tests
// it before setting the title.
RecordingDetailsSheet::RecordingDetailsSheet(Dependencies dependencies, Recording recording, bool showsHeader,
                                             bool ownerHandlesBack, QWidget* parent)
    : WidgetBase(parent), m_deps(dependencies), m_recording(std::move(recording)), m_showsHeader(showsHeader),
      m_ownerHandlesBack(ownerHandlesBack), m_faces(new QStackedWidget(this))
{
    using namespace details_sheet;
    setFixedWidth(kSideSheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_showsHeader) {
        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(0, 0, 0, 0);
        bar->setSpacing(0);
        auto* back = new QPushButton(this);
        back->setFlat(true);
        KitFocusRing::attach(back, 4);
        back->setFixedSize(44, 44);
        back->setCursor(Qt::PointingHandCursor);
        back->setIcon(QIcon(QPixmap::fromImage(SymbolIcons::image(
            QStringLiteral("chevron.left"), 14, palette().color(QPalette::PlaceholderText), devicePixelRatioF()))));
        back->setAccessibleName(sheetText("Back"));
        connect(back, &QPushButton::clicked, this, &RecordingDetailsSheet::goBack);
        bar->addWidget(back);
        bar->addStretch(1);
        // Created empty; the rebuild() at the end of the constructor fills in the text.
        m_title = textLabel(QString(), 11, QFont::DemiBold, this);
        bar->addWidget(m_title);
        bar->addStretch(1);
        // Matches the 44 pixel width of the back button on the other side, so the title sits in
        // the middle of the bar and not off to the right.
        bar->addSpacing(44);
        column->addLayout(bar);
        auto* rule = new QWidget(this);
        rule->setFixedHeight(1);
        rule->setAutoFillBackground(true);
        QPalette rulePalette = rule->palette();
        rulePalette.setColor(QPalette::Window, forScheme(colorSchemeOf(palette()), blackAt(0.1), whiteAt(0.1)));
        rule->setPalette(rulePalette);
        column->addWidget(rule);
    }
    column->addWidget(m_faces, 1);
    // The selected copy may carry newer data for this recording, so a change of selection builds
    // the details again. When another recording is selected, the sheet stays on its own copy.
    connect(&m_deps.history, &HistoryManager::selectionChanged, this, &RecordingDetailsSheet::rebuild);
    // Comes last because it needs the stack and, with a header, the title label.
    rebuild();
}

// Matches by id and returns by value, so the result stays valid when the history's selection
// changes later.
Recording RecordingDetailsSheet::displayedRecording() const
{
    const auto& selected = m_deps.history.selectedRecording();
    if (selected && selected->id == m_recording.id)
        return *selected;
    return m_recording;
}

// m_form is a QPointer, so this also turns false if the form is destroyed by something other than
// closeReportForm().
bool RecordingDetailsSheet::isReportingIssue() const
{
    return !m_form.isNull();
}

ReportIssueForm* RecordingDetailsSheet::reportForm() const
{
    return m_form.data();
}

// Outside the form the title is the recording's formatted date from m_summary, so it is current
// only after rebuild() has refreshed that summary.
QString RecordingDetailsSheet::headerTitle() const
{
    return isReportingIssue() ? details_sheet::sheetText("Report Issue") : m_summary.title;
}

// The summary comes first, because both buildDetails() and headerTitle() read it.
void RecordingDetailsSheet::rebuild()
{
    m_summary = RecordingDetailsSummary::make(displayedRecording(), m_deps.modes.modes(), m_deps.templates,
                                              RecordingDetailsSummary::interfaceLanguageCode());
    // The old face leaves the stack at once but is deleted later, from the event loop, so events
    // still being handled in it do not meet a destroyed widget.
    if (m_detailsFace) {
        m_faces->removeWidget(m_detailsFace);
        m_detailsFace->deleteLater();
    }
    m_detailsFace = buildDetails();
    // Index 0 keeps the details ahead of the form, and the stack becomes the face's parent and
    // owner.
    m_faces->insertWidget(0, m_detailsFace);
    // With the form open, the details are renewed behind it and the user stays on the form with
    // what was typed.
    if (!isReportingIssue())
        m_faces->setCurrentWidget(m_detailsFace);
    if (m_title)
        m_title->setText(headerTitle());
}

// Returns a face without a parent, which rebuild() must put into the stack. On the way it resets
// the members that point into the face: the scroll area, calendar card, prompt, prompt toggle and
// both action buttons.
QWidget* RecordingDetailsSheet::buildDetails()
{
    using namespace details_sheet;
    const ColorScheme scheme = colorSchemeOf(palette());
    const QColor primary = forScheme(scheme, blackAt(0.85), whiteAt(0.85));
    auto* face = new QWidget;
    auto* faceColumn = new QVBoxLayout(face);
    faceColumn->setContentsMargins(0, 0, 0, 0);
    faceColumn->setSpacing(0);
    m_scroll = new QScrollArea(face);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBar(new ThinScrollBar(m_scroll));
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 12, 16, 16);
    stack->setSpacing(12);

    // Mode card.
    auto* mode = new DetailsCard(content);
    mode->setMinimumHeight(50);
    auto* modeRow = new QHBoxLayout(mode);
    modeRow->setContentsMargins(14, 10, 14, 10);
    modeRow->setSpacing(8);
    modeRow->addWidget(
        symbolLabel(m_summary.modeSymbol, 18, 11, forScheme(scheme, Qt::black, Qt::white), std::nullopt, mode));
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* modeName = textLabel(m_summary.modeName, 13, QFont::Medium, mode);
    // The object names set in this method let a label or row be found with findChild().
    modeName->setObjectName(QStringLiteral("modeName"));
    names->addWidget(modeName);
    if (m_summary.templateName) {
        auto* templateName = textLabel(*m_summary.templateName, 11, QFont::Normal, mode);
        templateName->setObjectName(QStringLiteral("templateName"));
        templateName->setForegroundRole(QPalette::PlaceholderText);
        names->addWidget(templateName);
    }
    modeRow->addLayout(names, 1);
    stack->addWidget(mode);

    // Cleared first because the card is optional: otherwise calendarCard() would still point into
    // the previous face when the new summary has no event to show.
    m_calendar = nullptr;
    if (m_summary.showsCalendarCard()) {
        m_calendar = new MeetingCalendarDetails(m_deps.clipboard, m_summary.calendarEventTitle, m_summary.attendees,
                                                m_summary.calendarEventID, m_deps.calendar, content);
        stack->addWidget(m_calendar);
    }

    // Timing card.
    auto* timing = new DetailsCard(content);
    auto* rows = new QVBoxLayout(timing);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(16);
    // Adds one line to the timing card. The `name` is the stem of the object names: "device" gives
    // "deviceTitle", "deviceValue" and "deviceRow".
    auto addRow = [&](QWidget* icon, const RecordingDetailsSummary::TimingRow& row, const QString& name) {
        auto* title = textLabel(row.title, 13, QFont::Normal, timing);
        title->setObjectName(name + QStringLiteral("Title"));
        auto* value = textLabel(row.value, 13, QFont::Normal, timing);
        value->setObjectName(name + QStringLiteral("Value"));
        // The texts' own widths decide, never an English length.
        auto* line = new RecordingDetailsTimingRow(icon, title, value, timing);
        line->setObjectName(name + QStringLiteral("Row"));
        rows->addWidget(line);
    };
    addRow(symbolLabel(m_summary.deviceSymbol, 19, 11, Qt::white, colorFromHex(u"FF0049"), timing), m_summary.inputRow,
           QStringLiteral("device"));
    const QColor logoTile = forScheme(scheme, blackAt(0.08), whiteAt(0.12));
    // A model the catalogue knows shows its provider's logo; one it no
    // longer knows keeps a plain symbol.
    const auto modelIcon = [&](const RecordingDetailsSummary::TimingRow& row, const std::optional<QString>& key,
                               bool voice) -> QWidget* {
        // The row's title is the stored model name, so it doubles as the name to search for when
        // the key finds nothing.
        if (std::optional<Model> model = detailsSheetModel(m_deps.models, key, row.title, voice)) {
            auto* logo = new ModelLogo(std::move(model), IntelligenceProvider::velmorandine(), 5, false, timing);
            logo->setFixedSize(19, 19);
            return logo;
        }
        return symbolLabel(voice ? QStringLiteral("waveform") : QStringLiteral("sparkles"), 19, 11, primary, logoTile,
                           timing);
    };
    if (m_summary.voiceModelRow)
        addRow(modelIcon(*m_summary.voiceModelRow, m_summary.voiceModelKey, true), *m_summary.voiceModelRow,
               QStringLiteral("voiceModel"));
    if (m_summary.languageModelRow)
        addRow(modelIcon(*m_summary.languageModelRow, m_summary.languageModelKey, false), *m_summary.languageModelRow,
               QStringLiteral("languageModel"));
    stack->addWidget(timing);

    // Both are reset together, because setShowFullPrompt() tests only m_prompt and then uses the
    // toggle too.
    m_prompt = nullptr;
    m_promptToggle = nullptr;
    if (m_summary.showsPromptCard()) {
        auto* card = new DetailsCard(content);
        auto* promptColumn = new QVBoxLayout(card);
        promptColumn->setContentsMargins(16, 12, 16, 14);
        promptColumn->setSpacing(8);
        m_prompt = textLabel(m_summary.prompt, 13, QFont::Normal, card);
        m_prompt->setWordWrap(true);
        m_prompt->setTextInteractionFlags(Qt::TextSelectableByMouse);
        promptColumn->addWidget(m_prompt);
        m_promptToggle = new QPushButton(card);
        m_promptToggle->setFlat(true);
        KitFocusRing::attach(m_promptToggle, 4);
        m_promptToggle->setCursor(Qt::PointingHandCursor);
        QPalette link = m_promptToggle->palette();
        link.setColor(QPalette::ButtonText, colorFromHex(u"0A82FF"));
        m_promptToggle->setPalette(link);
        connect(m_promptToggle, &QPushButton::clicked, this, [this] { setShowFullPrompt(!m_showFullPrompt); });
        promptColumn->addWidget(m_promptToggle, 0, Qt::AlignLeft);
        stack->addWidget(card);
        // The new label and toggle start without a height limit or a caption. This call applies
        // the remembered state, so an expanded prompt stays expanded over a rebuild.
        setShowFullPrompt(m_showFullPrompt);
    }
    // Takes up the spare height, so a few cards stay at the top and are not stretched to fill the
    // view.
    stack->addStretch(1);
    m_scroll->setWidget(content);
    // The scroll area gives its content a filled background; over the
    // sheet's material that fill came out black once embedded in a window.
    content->setAutoFillBackground(false);
    // The buttons are added below the scroll area, not inside it, so they stay visible while the
    // cards scroll.
    faceColumn->addWidget(m_scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 16, 16, 16);
    actions->setSpacing(8);
    m_report = new QPushButton(sheetText("Report issue"), face);
    m_report->setToolTip(sheetText("Report an issue with this recording"));
    m_openFile = new QPushButton(sheetText("Open file location"), face);
    m_openFile->setToolTip(sheetText("Show in the file manager"));
    for (QPushButton* button : {m_report, m_openFile}) {
        button->setMinimumHeight(28);
        button->setCursor(Qt::PointingHandCursor);
        actions->addWidget(button, 1);
    }
    const bool dark = scheme == ColorScheme::dark;
    // The alpha values run from 0 to 255: 31 is about 12 percent white, and 46 on hover about 18
    // percent.
    m_report->setStyleSheet(
        dark ? QStringLiteral("QPushButton{border:none;border-radius:8px;background:rgba(255,255,255,31);color:white}"
                              "QPushButton:hover{background:rgba(255,255,255,46)}")
             : QStringLiteral("QPushButton{border:none;border-radius:8px;background:rgba(0,0,0,15);color:black}"
                              "QPushButton:hover{background:rgba(0,0,0,26)}"));
    m_openFile->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:8px;background:#0A82FF;color:white}"
                                             "QPushButton:hover{background:rgba(10,130,255,217)}"));
    connect(m_report, &QPushButton::clicked, this, &RecordingDetailsSheet::openReportForm);
    connect(m_openFile, &QPushButton::clicked, this, &RecordingDetailsSheet::revealRecordingFolder);
    faceColumn->addLayout(actions);
    return face;
}

// The test of m_detailsFace covers a palette change that arrives before the first rebuild() has
// made any details.
void RecordingDetailsSheet::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The cards' symbols and buttons are drawn for one appearance.
    if (event->type() == QEvent::PaletteChange && m_detailsFace)
        rebuild();
}

// The choice is stored before the early return, so it is kept even when no prompt card is shown
// and applies to the next one built.
void RecordingDetailsSheet::setShowFullPrompt(bool full)
{
    m_showFullPrompt = full;
    if (!m_prompt)
        return;
    // Collapsing only limits the label's height; the full text stays in it. With a line spacing of
    // 16 pixels, five lines give a limit of 80.
    m_prompt->setMaximumHeight(full ? QWIDGETSIZE_MAX : m_prompt->fontMetrics().lineSpacing() * kPromptCollapsedLines);
    m_prompt->setProperty("elidesByDesign", !full); // "Show more" tells the rest is there
    m_promptToggle->setText(full ? details_sheet::sheetText("Show less") : details_sheet::sheetText("Show more"));
}

// Does nothing while a form is open, so a second click neither stacks another form nor loses the
// text in the first.
void RecordingDetailsSheet::openReportForm()
{
    if (m_form)
        return;
    auto* form = new ReportIssueForm(m_deps.reports, m_recording.folderPath, m_faces);
    // Set before the title is updated, since headerTitle() looks at m_form to choose "Report
    // Issue".
    m_form = form;
    connect(form, &ReportIssueForm::closeRequested, this, &RecordingDetailsSheet::closeReportForm);
    m_faces->addWidget(form);
    m_faces->setCurrentWidget(form);
    if (m_title)
        m_title->setText(headerTitle());
}

// Can run from the form's own closeRequested signal, so the form must outlive this call: it is
// hidden now and deleted later. Clearing m_form first makes the title below the date again, and
// lets a new form be opened before the old one is gone.
void RecordingDetailsSheet::closeReportForm()
{
    if (!m_form)
        return;
    ReportIssueForm* form = m_form.data();
    m_form = nullptr;
    m_faces->removeWidget(form);
    // An upload in flight goes on; its outcome no longer reaches the form.
    form->hide();
    form->deleteLater();
    m_faces->setCurrentWidget(m_detailsFace);
    if (m_title)
        m_title->setText(headerTitle());
}

// Returns before the folder is shown. The task finishes later and its result goes out as
// folderRevealed(); with `this` as context, the callback is not run once the sheet is destroyed.
void RecordingDetailsSheet::revealRecordingFolder()
{
    auto revealing = m_deps.revealer.reveal(m_recording.folderPath);
    QCoro::connect(std::move(revealing), this, [this](bool byFileManager) { emit folderRevealed(byFileManager); });
}

// The order matters: an open form is closed first, even when the owner handles going back. Leaving
// the sheet from the form therefore takes two calls, one to the details and one out.
void RecordingDetailsSheet::goBack()
{
    if (isReportingIssue()) {
        closeReportForm();
        return;
    }
    if (m_ownerHandlesBack) {
        emit backRequested();
        return;
    }
    SideSheet::dismissEnclosing(this);
}

} // namespace velm

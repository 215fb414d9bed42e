/*
 * Shows the details of one model and offers the actions that fit its state. The constructor lays
 * out the header, the optional description, the specs card, the download caption and an empty
 * action row. Signals from the model manager and the settings then lead to refresh(), which reads
 * the current values again and rebuilds the buttons when the state has changed. Starting or
 * cancelling a download acts at once, while deleting the model or putting it into all compatible
 * modes first asks through a warning. The decisions about state, wording and compatibility are
 * left to ModelDetailsRules.
 */
#include "ui/models/ModelDetailsPanel.h"

#include "catalog/ModelManager.h"
#include "modes/ModeLanguages.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "ui/content/AppThemePreference.h"
#include "ui/content/ModelLogo.h"
#include "ui/dialogs/WarningConfig.h"
#include "ui/dialogs/WarningState.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/FavoriteStarButton.h"
#include "ui/kit/HoverTooltip.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/models/ModelLibraryRow.h"
#include "ui/models/ModelLibraryStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The header: back chevron, logo, name with the "NEW" badge, and the star.
class DetailsBackButton : public ButtonBase {
public:
    explicit DetailsBackButton(QWidget* parent) : ButtonBase(parent)
    {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QCoreApplication::translate("ModelDetailsPanel", "Back"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 13 by 13 symbol is centred in the 22 pixel button: (22 - 13) / 2 = 4.5.
        SymbolIcons::paint(painter, QRectF(4.5, 4.5, 13, 13), QStringLiteral("chevron.left"),
                           library::tone(library::isDark(this), 0.85, 0.6));
    }
};

// Keeps its own copy of the model, so painting does not depend on the caller's object. The theme
// and colour scheme are read at each paint and need no update call of their own.
class LogoView : public WidgetBase {
public:
    LogoView(const Model& model, QWidget* parent) : WidgetBase(parent), m_model(model) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ModelLogo::paint(painter, QRectF(rect()), m_model, IntelligenceProvider::velmorandine(), 5, false,
                         AppThemePreference::shared().current(), colorSchemeOf(palette()));
    }

private:
    Model m_model;
};

class NewBadge : public WidgetBase {
public:
    explicit NewBadge(QWidget* parent) : WidgetBase(parent) { setFixedSize(26, 12); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = library::isDark(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(library::tone(dark, 0.08, 0.06));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        QFont font = library::font(this->font(), 8, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        painter.setFont(font);
        painter.setPen(library::tone(dark, 0.4, 0.35));
        painter.drawText(rect(), Qt::AlignCenter, QCoreApplication::translate("ModelDetailsPanel", "NEW"));
    }
};

/// The specs card: type, chips, gauges and size, painted; the chips carry
/// hover tooltips through small child areas.
class SpecsCard : public WidgetBase {
public:
    SpecsCard(const Model& model, ModelType modelType, const QList<ModelSpecChip>& chips, QWidget* parent)
        : WidgetBase(parent), m_model(model), m_modelType(modelType), m_chips(chips)
    {
        // A cloud model has no Size row. With 16 of padding at both ends, rows of 19 and gaps of
        // 14, the height is 32 + 76 + 42 = 150 for a cloud model and 32 + 95 + 56 = 183 otherwise.
        // paintEvent() must draw the same number of rows.
        const int rows = m_model.isCloud() ? 4 : 5;
        setFixedHeight(16 * 2 + rows * 19 + (rows - 1) * 14);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        for (const ModelSpecChip& chip : m_chips) {
            // The chips are only painted, and a tooltip needs a widget to hang on, so each chip
            // gets an empty child over it. m_areas runs parallel to m_chips: the same index means
            // the same chip.
            auto* area = new QWidget(this);
            HoverTooltip::attachCard(area, chip.hint, chip.subtitle, HoverTooltipPlacement::above,
                                     QStringLiteral("SettingsWindow"), 2);
            m_areas.append(area);
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Chip rectangles have fractional edges; toAlignedRect() rounds outwards, so the hover
        // area covers the whole chip.
        for (qsizetype index = 0; index < m_areas.size(); ++index)
            m_areas.at(index)->setGeometry(chipRect(index).toAlignedRect());
    }

    // Uses the same padding, row height and gap as the height set in the constructor, and they
    // have to change together. Row 3 starts at 16 + 3 * 33 = 115 and ends at 134, which leaves 16
    // below it on a card of 150.
    QRectF rowRect(int row) const { return QRectF(16, 16 + row * (19 + 14), width() - 32, 19); }

    // Places the chips as one group against the right edge of the Specs row, in list order from
    // left to right. Three chips take 3 * 24.4 + 2 * 8 = 89.2, so the first starts that far from
    // the edge and each next one 32.4 further on. Painting and hover areas share this result.
    QRectF chipRect(qsizetype index) const
    {
        const QRectF row = rowRect(1);
        const qsizetype count = m_chips.size();
        const qreal left = row.right() - count * 24.4 - (count - 1) * 8;
        return QRectF(left + index * (24.4 + 8), row.top(), 24.4, 19);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = library::isDark(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(library::tone(dark, 0.04, 0.03));
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
        painter.setFont(library::font(font(), 13));
        const auto label = [&](int row, const QString& text) {
            painter.setPen(library::tone(dark, 0.5, 0.5));
            painter.drawText(rowRect(row), Qt::AlignVCenter | Qt::AlignLeft, text);
        };
        const auto value = [&](int row, const QString& text) {
            painter.setPen(library::tone(dark, 0.85, 0.85));
            painter.drawText(rowRect(row), Qt::AlignVCenter | Qt::AlignRight, text);
        };
        const auto tr = [](const char* text) { return QCoreApplication::translate("ModelDetailsPanel", text); };
        label(0, tr("Type"));
        value(0, m_modelType == ModelType::language ? tr("Language model") : tr("Voice model"));
        label(1, tr("Specs"));
        for (qsizetype index = 0; index < m_chips.size(); ++index) {
            const ModelSpecChip& chip = m_chips.at(index);
            const QColor tint(dark ? chip.darkColor : chip.lightColor);
            const QRectF box = chipRect(index);
            // Dims the fill and the symbol of an inactive chip together. The opacity is set back
            // to 1 at the end of each round, or the rows painted afterwards would be faded too.
            painter.setOpacity(chip.isActive ? 1 : 0.35);
            QColor fill = chip.isActive ? tint : library::tone(dark, 0.1, 0.06);
            // Only the copy in `fill` becomes translucent; the symbol is still drawn in the full
            // tint.
            if (chip.isActive)
                fill.setAlphaF(0.1f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(box, 5.86, 5.86);
            SymbolIcons::paint(painter, QRectF(box.center().x() - 6, box.center().y() - 6, 12, 12), chip.symbol,
                               chip.isActive ? tint : library::tone(dark, 0.5, 0.4));
            painter.setOpacity(1);
        }
        painter.setFont(library::font(font(), 13));
        label(2, tr("Speed"));
        gauge(painter, rowRect(2), m_model.speed, dark);
        label(3, tr("Accuracy"));
        gauge(painter, rowRect(3), m_model.accuracy, dark);
        if (!m_model.isCloud()) {
            painter.setFont(library::font(font(), 13));
            label(4, tr("Size"));
            value(4, m_model.size);
        }
    }

    // Draws five bars ending at the row's right edge, the first `filled` of them in the stronger
    // tone. Each bar is (122 - 16) / 5 = 21.2 wide, so the last starts at 4 * 25.2 = 100.8 and
    // ends at 122. A count of 0 or less fills none, and one above 5 fills all five.
    void gauge(QPainter& painter, const QRectF& row, int rating, bool dark) const
    {
        const int filled = filledGaugeBars(rating);
        const qreal barWidth = (122 - 4 * 4) / 5.0;
        painter.setPen(Qt::NoPen);
        for (int bar = 0; bar < 5; ++bar) {
            painter.setBrush(bar < filled ? library::tone(dark, 0.35, 0.3) : library::tone(dark, 0.05, 0.05));
            painter.drawRoundedRect(QRectF(row.right() - 122 + bar * (barWidth + 4), row.center().y() - 2, barWidth, 4),
                                    2, 2);
        }
    }

private:
    Model m_model;
    ModelType m_modelType;
    QList<ModelSpecChip> m_chips;
    QList<QWidget*> m_areas;
};

} // namespace

ModelDetailsActionButton::ModelDetailsActionButton(Look look, QWidget* parent) : ButtonBase(parent), m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    // The delete button shows a symbol without text, so its spoken name is set here. The other
    // looks get theirs from their title in rebuildActions(), and they expand to share the width of
    // the row.
    if (look == Look::remove) {
        setFixedSize(28, 28);
        setAccessibleName(tr("Delete"));
    } else {
        setFixedHeight(28);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

// Sets the filled share of the button; no value means no progress fill. refresh() calls this on
// each download signal, and the comparison spares a repaint when nothing has changed.
void ModelDetailsActionButton::setProgress(std::optional<double> progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    update();
}

QSize ModelDetailsActionButton::sizeHint() const
{
    return m_look == Look::remove ? QSize(28, 28) : QSize(120, 28);
}

void ModelDetailsActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = library::isDark(this);
    const QRectF box = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_look == Look::download ? library::tone(dark, 0.18, 0.12) : library::tone(dark, 0.12, 0.08));
    painter.drawRoundedRect(box, 8, 8);
    if (m_look == Look::remove) {
        SymbolIcons::paint(painter, QRectF(8.5, 8.5, 11, 11), QStringLiteral("trash.fill"),
                           library::tone(dark, 0.5, 0.4));
        return;
    }
    if (m_progress) {
        painter.save();
        // The fill is a plain rectangle, so the clip keeps it inside the rounded corners. A button
        // 200 wide at 0.25 is filled up to 50, and the clamp holds values outside 0 to 1 within
        // the box. restore() lifts the clip before the title is drawn.
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        painter.setClipPath(clip);
        painter.fillRect(QRectF(0, 0, box.width() * std::clamp(*m_progress, 0.0, 1.0), box.height()),
                         library::tone(dark, 0.16, 0.1));
        painter.restore();
    }
    painter.setFont(library::font(font(), 13));
    painter.setPen(dark ? QColor(Qt::white) : blackAt(0.85));
    painter.drawText(box, Qt::AlignCenter, text());
}

ModelDetailsPanel::ModelDetailsPanel(const Model& model, ModelType modelType, Dependencies dependencies,
                                     QWidget* parent)
    : WidgetBase(parent), m_model(model), m_modelType(modelType), m_deps(dependencies),
      m_chips(ModelDetailsRules::specChips(model, modelType))
{
    setObjectName(QStringLiteral("modelDetailsPanel"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(20);

    auto* header = new QWidget(this);
    header->setFixedHeight(22);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    m_back = new DetailsBackButton(header);
    connect(m_back, &QAbstractButton::clicked, this, &ModelDetailsPanel::backRequested);
    headerRow->addWidget(m_back);
    headerRow->addSpacing(8);
    headerRow->addWidget(new LogoView(model, header));
    m_name = new QLabel(model.name, header);
    // Plain text shows a name containing something like "<b>" literally instead of as markup.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(library::font(font(), 13, QFont::Medium));
    headerRow->addWidget(m_name, 1);
    if (model.isNew)
        headerRow->addWidget(new NewBadge(header));
    m_star = new FavoriteStarButton(header);
    m_star->setAccessibleName(tr("Favorite: %1").arg(model.name));
    // The click changes the settings only. The star is set from the stored favourites in
    // refresh(), which is connected to activeSettingsChanged below.
    connect(m_star, &QAbstractButton::clicked, this, [this] { m_deps.settings.toggleFavoriteModel(m_model.id); });
    headerRow->addWidget(m_star);
    column->addWidget(header);

    auto* content = new QVBoxLayout;
    content->setSpacing(14);
    if (model.description) {
        m_description = new QLabel(*model.description, this);
        m_description->setTextFormat(Qt::PlainText);
        m_description->setWordWrap(true);
        m_description->setFont(library::font(font(), 13));
        content->addWidget(m_description);
    }
    m_card = new SpecsCard(model, modelType, m_chips, this);
    content->addWidget(m_card);
    column->addLayout(content);
    // The stretch pushes the caption and buttons to the bottom of a tall panel, and the fixed
    // spacing keeps a gap when there is no room left to stretch.
    column->addStretch(1);
    column->addSpacing(20);

    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setAlignment(Qt::AlignCenter);
    QFont captionFont = library::font(font(), 11);
    captionFont.setStyleHint(QFont::Monospace);
    m_caption->setFont(captionFont);
    m_caption->setObjectName(QStringLiteral("downloadCaption"));
    column->addWidget(m_caption);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    column->addLayout(m_actions);

    connect(&m_deps.models, &ModelManager::downloadStateChanged, this, &ModelDetailsPanel::refresh);
    connect(&m_deps.models, &ModelManager::downloadBytesChanged, this, &ModelDetailsPanel::refresh);
    connect(&m_deps.models, &ModelManager::downloadStatusTick, this, &ModelDetailsPanel::refresh);
    connect(&m_deps.settings, &SettingsManager::activeSettingsChanged, this, &ModelDetailsPanel::refresh);
    applyColors();
    // Has to come after the star, the caption and the action row exist, since it uses all three.
    // It also creates the first set of buttons.
    refresh();
}

ModelDetailsState ModelDetailsPanel::state() const
{
    return ModelDetailsRules::state(m_model, m_deps.models.downloadStatus(m_model),
                                    m_deps.models.isModelReady(m_model));
}

std::optional<QString> ModelDetailsPanel::downloadProgressText() const
{
    // Held in a local so that the iterator found below stays valid. A model without an entry
    // passes no byte counts on, and the rules then decide from the status alone.
    const QHash<QString, DownloadByteProgress> bytes = m_deps.models.downloadBytes();
    const auto found = bytes.constFind(m_model.id);
    return ModelDetailsRules::downloadProgressText(
        m_deps.models.downloadStatus(m_model),
        found == bytes.constEnd() ? std::nullopt : std::optional<DownloadByteProgress>(*found));
}

// Looks the buttons up among the panel's children, so there is no second list to keep in step when
// rebuildActions() deletes them.
QList<ModelDetailsActionButton*> ModelDetailsPanel::actionButtons() const
{
    return findChildren<ModelDetailsActionButton*>();
}

void ModelDetailsPanel::refresh()
{
    m_star->setFavorite(m_deps.settings.activeSettings().favoriteModelIDs.contains(m_model.id));
    const std::optional<QString> caption = downloadProgressText();
    m_caption->setVisible(caption.has_value());
    m_caption->setText(caption.value_or(QString()));
    // Download signals can come often while the state stays the same. Rebuilding each time would
    // destroy a button between press and release and lose the click, so within one state the
    // existing buttons are only updated.
    if (m_shownState != state())
        rebuildActions();
    if (state() == ModelDetailsState::downloading) {
        const double fraction = m_deps.models.downloadStatus(m_model);
        // While downloading, the cancel button is the only one in the row, so the loop reaches
        // nothing else.
        for (ModelDetailsActionButton* button : actionButtons()) {
            button->setText(ModelDetailsRules::cancelTitle(fraction));
            button->setProgress(fraction);
        }
    }
}

// Replaces the action buttons with those for the current state. Deleting a widget also takes it
// out of the layout, so the row is empty before new buttons are added. m_shownState is set before
// the switch, which reads it, and refresh() compares against it later.
void ModelDetailsPanel::rebuildActions()
{
    for (ModelDetailsActionButton* button : actionButtons())
        delete button;
    m_shownState = state();
    using Look = ModelDetailsActionButton::Look;
    const auto add = [this](Look look, const QString& title, std::function<void()> action) {
        auto* button = new ModelDetailsActionButton(look, this);
        button->setText(title);
        // The delete button is added with an empty title and keeps the name its constructor gave
        // it.
        if (look != Look::remove)
            button->setAccessibleName(title);
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        m_actions->addWidget(button);
    };
    // The download callbacks hold the manager weakly and the model by value, so they need nothing
    // from the panel and do nothing once the manager is gone.
    QPointer<ModelManager> models(&m_deps.models);
    const Model model = m_model;
    switch (*m_shownState) {
    case ModelDetailsState::cloud: add(Look::useInAllModes, tr("Use in all modes"), [this] { useInAllModes(); }); break;
    case ModelDetailsState::downloading:
        add(Look::cancel, ModelDetailsRules::cancelTitle(m_deps.models.downloadStatus(m_model)), [models, model] {
            if (models)
                models->cancelDownload(model);
        });
        break;
    case ModelDetailsState::ready:
        add(Look::useInAllModes, tr("Use in all modes"), [this] { useInAllModes(); });
        add(Look::remove, {}, [this] { confirmDelete(); });
        break;
    case ModelDetailsState::notDownloaded:
        add(Look::download, ModelDetailsRules::downloadTitle(m_model), [models, model] {
            if (models)
                models->startDownload(model);
        });
        break;
    }
}

// Reads the modes from disk on each call, so the answer reflects what is saved now. The callback
// gives the rules the ids of the languages a mode supports, which depend on the model manager.
QList<Mode> ModelDetailsPanel::compatibleModes() const
{
    const QList<Mode> modes = m_deps.modes.readModesFromDisk();
    const ModelManager& models = m_deps.models;
    return ModelDetailsRules::compatibleModes(modes, m_model, m_modelType, [&models](const Mode& mode) {
        QStringList ids;
        for (const Language& language : ModeLanguages::supportedLanguages(models, mode))
            ids.append(language.id);
        return ids;
    });
}

void ModelDetailsPanel::useInAllModes()
{
    const qsizetype total = m_deps.modes.readModesFromDisk().size();
    const qsizetype compatible = compatibleModes().size();
    // Without a compatible mode there is nothing to confirm, so the warning gets empty callbacks
    // and no mode is touched.
    if (compatible == 0) {
        m_deps.warnings.present(WarningConfig::noCompatibleModes(), false, {}, {});
        return;
    }
    // A named local, because constData() points into it and the bytes must outlive the call below.
    const QByteArray message =
        ModelDetailsRules::useInAllModesMessage(compatible, total, m_modelType == ModelType::voice).toUtf8();
    // The warning can still be open when the panel is destroyed; confirming it then changes
    // nothing.
    QPointer<ModelDetailsPanel> self(this);
    m_deps.warnings.present(WarningConfig::useInAllModes(m_model.name, message.constData()), false,
                            [self] {
                                if (self)
                                    self->applyToCompatibleModes();
                            },
                            {});
}

// Works out the compatible modes again at confirmation, so changes saved while the warning was
// open are respected. Each mode is a copy in which one model id is replaced, by the kind of this
// model, and the rest is saved as it was read. The list is complete before the first save, so
// saving does not disturb the loop.
void ModelDetailsPanel::applyToCompatibleModes()
{
    for (Mode mode : compatibleModes()) {
        if (m_modelType == ModelType::voice)
            mode.voiceModelID = m_model.id;
        else
            mode.languageModelID = m_model.id;
        m_deps.modes.saveMode(mode);
    }
}

void ModelDetailsPanel::confirmDelete()
{
    QPointer<ModelManager> models(&m_deps.models);
    const Model model = m_model;
    // Unlike useInAllModes(), the callback does not depend on the panel: a confirmed deletion goes
    // ahead even if the panel has closed, as long as the manager exists.
    m_deps.warnings.present(WarningConfig::deleteModelConfirmation(m_model.name), false,
                            [models, model] {
                                if (models)
                                    models->deleteDownloadedModel(model);
                            },
                            {});
}

void ModelDetailsPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // applyColors() sets the palettes of the labels, not of the panel, so it does not trigger this
    // branch again.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void ModelDetailsPanel::applyColors()
{
    const bool dark = library::isDark(this);
    const auto paint = [](QWidget* widget, const QColor& color) {
        // Starts from the label's current palette, so only the text colour changes and the other
        // roles are kept.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color);
        widget->setPalette(palette);
    };
    paint(m_name, dark ? QColor(Qt::white) : blackAt(0.9));
    // The label exists only for a model that has a description.
    if (m_description)
        paint(m_description, library::tone(dark, 0.5, 0.5));
    paint(m_caption, library::tone(dark, 0.4, 0.4));
}

} // namespace velm

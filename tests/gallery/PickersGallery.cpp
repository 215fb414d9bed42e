// The picker family in the gallery. Panels are shot as their content views
// (plate, shadow margin and rows); the exit is shot on a real panel with the
// motion clock held halfway.
#include "PickersGallery.h"

#include "ViewGallery.h"

#include "modes/Mode.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/motion/MotionClock.h"
#include "ui/panel/Panel.h"
#include "ui/pickers/PickerButtonLook.h"
#include "ui/pickers/PickerDragState.h"
#include "ui/pickers/PickerRowLabel.h"
#include "ui/pickers/PickerRowTag.h"
#include "ui/pickers/VelmoGridPicker.h"
#include "ui/pickers/VelmoModeReprocessPicker.h"
#include "ui/pickers/VelmoPickerPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velm::gallery {

namespace {

/// A scheduler that never runs: shot panels stay as they are.
class PickersStillScheduler final : public DelayScheduler {
public:
    // The callback is dropped and the handle is null, so nothing runs later and the caller has
    // nothing to cancel.
    std::shared_ptr<Handle> schedule(double, std::function<void()>) override { return nullptr; }
};

/// A picker button in one state, drawn as the picker draws it.
class ButtonSample : public QWidget {
public:
    // One fixed size for each state keeps the pictures comparable whatever the look draws.
    explicit ButtonSample(PickerButtonLook look) : m_look(look) { setFixedSize(150, 36); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QSizeF size = PickerButtonLook::labelSize(QStringLiteral("30 days"));
        // Centres the label's frame: a label 70 wide would start at (150 - 70) / 2 = 40.
        const QRectF frame(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        m_look.paint(painter, frame, QStringLiteral("30 days"), colorSchemeOf(palette()));
    }

private:
    PickerButtonLook m_look;
};

/// Rows with a language name, a checkmark on the selected row and a tag on some.
PickerRowPainter languageRow()
{
    // The function captures nothing, so it can be stored in a setup and called long after
    // languageRow() has returned. The text colour comes in with the row state, which leaves hover
    // and disabled colours to the panel.
    return [](QPainter& painter, const QRectF& content, const QVariant& option, const PickerRowState& state) {
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(state.textColor);
        const QString name = option.toString();
        painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft, name);
        if (name == QLatin1String("German") || name == QLatin1String("English")) {
            // The name has to be measured with the same 13-pixel font it was drawn in, or the tag
            // would not sit 6 points behind it.
            const qreal x = content.left() + QFontMetricsF(font).horizontalAdvance(name) + 6;
            const QSizeF tag = PickerRowTag::sizeFor(QStringLiteral("RECOMMENDED"));
            PickerRowTag::paint(painter, QPointF(x, content.center().y() - tag.height() / 2),
                                QStringLiteral("RECOMMENDED"), state.hovering, state.scheme);
        }
        if (state.selected) {
            QColor mark = state.textColor;
            // Scales the text's own alpha instead of replacing it, so the mark fades with the row:
            // text at 0.5 gives a mark at 0.3.
            mark.setAlphaF(mark.alphaF() * 0.6f);
            SymbolIcons::paint(painter, QRectF(content.right() - 10, content.center().y() - 5, 10, 10),
                               QStringLiteral("checkmark"), mark);
        }
    };
}

void hoverAt(QWidget& widget, QPointF point)
{
    // No button is held, so the move reads as a hover and not as a drag. sendEvent() delivers it
    // before returning, so the picture can be taken straight afterwards without an event loop.
    QMouseEvent move(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

} // namespace

void shootPickers(const PickerShootFunction& shoot, ColorScheme scheme)
{
    const QPalette palette = paletteFor(scheme);
    for (const bool pill : {false, true}) {
        const QString component = pill ? QStringLiteral("picker-button-pill") : QStringLiteral("picker-button");
        // The flags go by position: pill shape, hovered, open, enabled. The disabled sample is
        // therefore the one whose last flag is false.
        ButtonSample rest({pill, false, false, true}), hovered({pill, true, false, true}),
            open({pill, false, true, true}), disabled({pill, false, false, false});
        shoot(component, QStringLiteral("rest"), rest);
        shoot(component, QStringLiteral("hover"), hovered);
        shoot(component, QStringLiteral("open"), open);
        shoot(component, QStringLiteral("disabled"), disabled);
    }

    // The hover states below address these by index: 1 is the selected French, 2 the tagged
    // German, 3 the disabled Italian and 4 the plain Nigerian Pidgin. Inserting a language or
    // changing the order changes what those pictures show.
    const QVariantList languages{"English", "French", "German", "Italian", "Nigerian Pidgin", "Spanish"};
    // Builds a new panel for each picture, so that hover, focus or a search query from one state
    // cannot carry over into the next. `set` may be null for a panel shown at rest.
    const auto generic = [&](const QString& state, bool searchable, const std::function<void(VelmoPickerPanel&)>& set) {
        PickerDragState drag;
        VelmoPickerPanel::Setup setup;
        setup.rows.options = languages;
        setup.rows.row = languageRow();
        setup.rows.searchText = [](const QVariant& option) { return option.toString(); };
        setup.rows.isOptionDisabled = [](const QVariant& option) { return option == "Italian"; };
        setup.selection = QStringLiteral("French");
        setup.searchable = searchable;
        setup.panelWidth = 240;
        // The optional is spelled out because a bare 230 and std::nullopt have no common type for
        // the conditional.
        setup.panelHeight = searchable ? std::optional<qreal>(230) : std::nullopt;
        VelmoPickerPanel view(setup, drag, nullptr, nullptr);
        view.setPalette(palette);
        // The size has to be final before `set` runs, since the hover states aim at the centres of
        // laid-out rows.
        view.resize(view.sizeHint());
        if (set)
            set(view);
        shoot(QStringLiteral("picker-panel"), state, view);
    };
    // Takes the view as an argument because the panel exists only while generic() runs.
    const auto rowCentre = [](VelmoPickerPanel& view, int index) { return view.rowRect(index).center(); };
    generic(QStringLiteral("rest"), false, nullptr);
    generic(QStringLiteral("hover"), false, [&](VelmoPickerPanel& view) { hoverAt(view, rowCentre(view, 4)); });
    generic(QStringLiteral("hover-disabled"), false,
            [&](VelmoPickerPanel& view) { hoverAt(view, rowCentre(view, 3)); });
    generic(QStringLiteral("hover-tag"), false, [&](VelmoPickerPanel& view) { hoverAt(view, rowCentre(view, 2)); });
    generic(QStringLiteral("selected-hover"), false,
            [&](VelmoPickerPanel& view) { hoverAt(view, rowCentre(view, 1)); });
    generic(QStringLiteral("focused"), false, [](VelmoPickerPanel& view) { view.moveFocus(1); });
    // Ignoring case, these letters occur in German and also inside Nigerian Pidgin.
    generic(QStringLiteral("search"), true, [](VelmoPickerPanel& view) { view.setSearchQuery(QStringLiteral("ger")); });
    // No language contains these letters, so this is the panel without a match.
    generic(QStringLiteral("search-empty"), true,
            [](VelmoPickerPanel& view) { view.setSearchQuery(QStringLiteral("zzz")); });
    generic(QStringLiteral("search-rest"), true, nullptr);

    {
        VelmoGridPicker::Layout layout;
        layout.panelWidth = 200;
        const QVariantList colours{"#FF3B30", "#FF9500", "#FFCC00", "#34C759", "#00C7BE", "#0A84FF",
                                   "#5E5CE6", "#AF52DE", "#FF2D55", "#A2845E", "#8E8E93", "#30B0C7"};
        // The option is the colour's own text, which QColor parses. The circle is inset 7 points
        // on each side, so it is 14 smaller than its cell both ways.
        const VelmoGridPicker::CellPainter cell = [](QPainter& painter, const QRectF& rect, const QVariant& option,
                                                     const QColor&) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(option.toString()));
            painter.drawEllipse(rect.adjusted(7, 7, -7, -7));
        };
        // The selection is given as the same text as the fourth option.
        GridPickerPanelView grid(colours, QStringLiteral("#34C759"), layout, cell, nullptr);
        grid.setPalette(palette);
        grid.resize(grid.sizeHint());
        shoot(QStringLiteral("grid-panel"), QStringLiteral("selected"), grid);
        // The same grid is used again, so the selected picture has to be taken first; the second
        // one adds the hover to the selection.
        grid.setHoveredOption(QStringLiteral("#0A84FF"));
        shoot(QStringLiteral("grid-panel"), QStringLiteral("hover"), grid);
    }

    {
        /// The reprocess list as its view paints it, over a panel plate.
        class ReprocessSample : public QWidget {
        public:
            ReprocessSample()
            {
                // Each entry starts as the built-in default mode, so the fields that are not set
                // here still hold usable values.
                for (const auto& [key, name, icon] :
                     {std::tuple{"default", "Default", "atom"}, std::tuple{"email", "Email", "bolt.fill"},
                      std::tuple{"notes", "Meeting notes", "star"}, std::tuple{"code", "Coding", "info.circle"}}) {
                    Mode mode = Mode::builtInDefault();
                    mode.key = QString::fromLatin1(key);
                    mode.name = QString::fromLatin1(name);
                    mode.iconName = QString::fromLatin1(icon);
                    m_modes.append(mode);
                }
                // The height follows from the number of modes, so it can be computed only after
                // the loop has filled the list. An entry added above makes the sample taller by
                // itself.
                setFixedSize(220, int(VelmoModeReprocessPicker::panelHeight(int(m_modes.size()))));
            }

        protected:
            void paintEvent(QPaintEvent*) override
            {
                QPainter painter(this);
                // Both keys belong to modes from the constructor: "email" is the second row and
                // "notes" the third. Renaming a key there means changing it here too.
                VelmoModeReprocessPicker::paintRows(painter, width(), m_modes, QStringLiteral("email"),
                                                    QStringLiteral("notes"), 0, colorSchemeOf(palette()));
            }

        private:
            QList<Mode> m_modes;
        } reprocess;
        shoot(QStringLiteral("reprocess-list"), QStringLiteral("checkmark"), reprocess);
    }

    {
        QWidget labels;
        labels.setFixedWidth(220);
        // Adding a row to this layout makes it a child of `labels`, which deletes it. That is why
        // the rows are created with plain new.
        auto* layout = new QVBoxLayout(&labels);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->setSpacing(2);
        layout->addWidget(new PickerRowLabel(QStringLiteral("Summary"), true, QStringLiteral("checkmark")));
        auto* wide = new PickerRowLabel(
            QStringLiteral("Action items"), false, [](QPainter& painter, const QRectF& rect, const QColor& color) {
                // A wide icon: wider than the 18-point column.
                painter.setPen(Qt::NoPen);
                painter.setBrush(color);
                // Reaches 2 points past the column on either side: 22 points for a column of 18.
                painter.drawRoundedRect(QRectF(rect.left() - 2, rect.center().y() - 5, rect.width() + 4, 10), 3, 3);
            });
        layout->addWidget(wide);
        // The other extreme, a bar 3 points wide in the middle of its column, beside a title that
        // does not fit the 220-point width.
        auto* narrow = new PickerRowLabel(QStringLiteral("A title long enough to be cut at the end"), false,
                                          [](QPainter& painter, const QRectF& rect, const QColor& color) {
                                              painter.fillRect(
                                                  QRectF(rect.center().x() - 1.5, rect.center().y() - 6, 3, 12), color);
                                          });
        narrow->setHovering(true);
        layout->addWidget(narrow);
        labels.setPalette(palette);
        // Has to come after the rows are added, because the height is taken from them; the width
        // stays fixed.
        labels.adjustSize();
        shoot(QStringLiteral("picker-row-label"), QStringLiteral("icon-widths"), labels);
    }

    {
        // The scheduler, the environment and the drag state are declared before the panel, so they
        // are destroyed after it.
        PickersStillScheduler scheduler;
        PanelEnvironment environment(scheduler);
        PickerDragState drag;
        VelmoPickerPanel::Setup setup;
        setup.rows.options = languages;
        setup.rows.row = languageRow();
        setup.selection = QStringLiteral("French");
        setup.panelWidth = 240;
        auto* view = new VelmoPickerPanel(setup, drag, nullptr, nullptr);
        view->setPalette(palette);
        Panel panel(std::nullopt, false, view, environment);
        panel.setPalette(palette);
        // The panel has to be really shown for its exit, so it is placed far outside the usual
        // desktop area.
        panel.showAt(QPointF(-2000, -2000));
        double now = 100;
        // The clock must be replaced before the exit begins, so that the exit starts at 100. The
        // function reads `now` by reference, so adding half the duration to it afterwards puts the
        // panel exactly halfway in time, however long the drawing takes.
        setMotionClockForTesting([&] { return now; });
        panel.dismissAnimated();
        now += Panel::kExitDuration / 2;
        shoot(QStringLiteral("panel-exit"), QStringLiteral("halfway"), panel);
        // The replaced clock is shared by the whole program and refers to the local `now`. It has
        // to be reset before this block ends, or later animations would read a dead variable.
        setMotionClockForTesting({});
        panel.close();
    }
}

} // namespace velm::gallery

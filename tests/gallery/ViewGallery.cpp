/*
 * Puts views and kit controls into named states, paints them into images and can save these as PNG
 * files. renderGallery builds or borrows the widgets and passes them to one local function, which
 * sets the palette, paints through render, measures cut-off text with clippedLabels and appends a
 * Shot to the result. The small sample widgets at the top give painters that are not widgets
 * something to be drawn on. While it runs, the shared motion source and the application's palette
 * are replaced, and both are put back before the list is returned. writeShots takes that list
 * afterwards and names the files through Shot::fileName.
 */
#include "ViewGallery.h"

#include "ActivationGallery.h"
#include "AnnouncementsGallery.h"
#include "AuroraGallery.h"
#include "PaperDragGallery.h"
#include "ChatSurfaceGallery.h"
#include "ConfigurationGallery.h"
#include "ContentViewsGallery.h"
#include "DebugWindowGallery.h"
#include "DialogsGallery.h"
#include "HistoryGallery.h"
#include "MarkdownEditorGallery.h"
#include "MarkdownGallery.h"
#include "MeetingToastsGallery.h"
#include "NoteCardGallery.h"
#include "MeetingNotesGallery.h"
#include "MeetingTranscriptGallery.h"
#include "ModelPickersGallery.h"
#include "ModelsGallery.h"
#include "ModesGallery.h"
#include "OnboardingFlowGallery.h"
#include "PickersGallery.h"
#include "MeetingPlaybackGallery.h"
#include "MeetingShareSheetGallery.h"
#include "MeetingToolbarGallery.h"
#include "MeetingsListGallery.h"
#include "MeetingWindowContentGallery.h"
#include "MeetingWindowGallery.h"
#include "PillGallery.h"
#include "PracticeGallery.h"
#include "RecordingDetailsGallery.h"
#include "TourFilmGallery.h"
#include "RecordingGallery.h"
#include "SettingsGallery.h"
#include "AgentAppsGallery.h"
#include "SoundAdvancedGallery.h"
#include "StatsGallery.h"
#include "TourScenesGallery.h"
#include "TranscribeGallery.h"
#include "MeetingSettingsCardsGallery.h"
#include "MeetingSettingsGallery.h"
#include "MeetingTemplatesGallery.h"
#include "MeetingsTourFlowGallery.h"
#include "MeetingsTourGallery.h"
#include "VocabularyGallery.h"

#include "platform/fake/ScriptedMotionPreference.h"
#include "shell/AppearanceService.h"
#include "shell/QtStatusTrayView.h"
#include "ui/kit/BackdropBlur.h"
#include "ui/kit/BlurFadeEffect.h"
#include "ui/kit/CardBackground.h"
#include "ui/kit/CircularProgress.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/ExpandingSearchField.h"
#include "ui/kit/FavoriteStarButton.h"
#include "ui/kit/FlowLayout.h"
#include "ui/kit/FolderSelectionView.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/GlassPress.h"
#include "ui/kit/HoverTooltipCard.h"
#include "ui/kit/InfoButton.h"
#include "ui/kit/InlineTextField.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/PillStyle.h"
#include "ui/kit/ProgressiveBlurView.h"
#include "ui/kit/SFCircleProgress.h"
#include "ui/kit/ShortcutHint.h"
#include "ui/kit/SideSheet.h"
#include "ui/kit/SpeakerColorPalette.h"
#include "ui/kit/TooltipPanel.h"
#include "ui/kit/VelmoSegmentedPicker.h"
#include "ui/kit/VelmoToggleSwitch.h"
#include "ui/motion/ReducedMotion.h"

#include "input/KeyboardLayoutManager.h"
#include "input/ModifierFlags.h"
#include "input/ShortcutManager.h"
#include "platform/fake/ScriptedGlobalHotKeys.h"
#include "platform/fake/ScriptedGlobalKeyMonitor.h"
#include "platform/fake/ScriptedKeyboardLayout.h"
#include "platform/linux/UnavailableFnComboTap.h"
#include "util/UserDefaults.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

namespace velm::gallery {

// The Window colour of this palette is also what render fills the image with, so a view that
// paints no background of its own stands on the same colour its child widgets expect.
QPalette paletteFor(ColorScheme scheme)
{
    // The program's own palettes, so that stock buttons, menus and fields
    // look as they do there.
    if (scheme == ColorScheme::dark)
        return AppearanceService::darkPalette();
    // The light scheme starts from the program's palette and replaces four roles: a grey window,
    // black text in both text roles, and a placeholder in black at about half strength (alpha 128
    // of 255).
    QPalette palette = AppearanceService::lightPalette();
    palette.setColor(QPalette::Window, QColor(0xF4, 0xF4, 0xF5));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    return palette;
}

namespace {

/// A plate painted with the panel style and its shadow, holding a label.
class PanelSample : public QWidget {
public:
    PanelSample() { setFixedSize(200, 90); }

protected:
    // The order of the layers matters: both shadows go down first, the background covers their
    // inner part, and the rim is drawn last so that neither the fill nor the label paints over it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const PanelShadow shadow{6};
        // The plate is inset by the shadow's own margins, because a widget cannot paint outside
        // its rectangle and the shadow would be cut at the edge.
        const QRectF plate = QRectF(rect()).marginsRemoved(shadow.margins());
        const PanelStyle style{8};
        shadow.paint(p, plate, 8);
        style.paintOutlineShadow(p, plate);
        style.paintBackground(p, plate, colorSchemeOf(palette()));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(plate, Qt::AlignCenter, QStringLiteral("Panel"));
        style.paintRim(p, plate);
    }
};

/// The speaker colours of slots -1 to 15 as numbered swatches.
class SpeakerPaletteSample : public QWidget {
public:
    // Room for 17 columns of 28 px plus 8 px: 17 * 28 + 8 = 484. A change to the slot range in
    // paintEvent needs the same change here, or the last swatches fall outside the widget.
    SpeakerPaletteSample() { setFixedSize(17 * 28 + 8, 40); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(palette());
        QFont font = p.font();
        font.setPixelSize(9);
        p.setFont(font);
        for (int slot = -1; slot <= 15; ++slot) {
            // The +1 moves slot -1 to the first column. Slot -1 starts at x = 4 and slot 15 at 4 +
            // 16 * 28 = 452, ending at 476 of 484; each swatch is 24 px wide with a 4 px gap.
            const QRectF swatch(4 + (slot + 1) * 28, 4, 24, 20);
            p.setPen(Qt::NoPen);
            p.setBrush(SpeakerColorPalette::color(slot, scheme));
            p.drawRoundedRect(swatch, 5, 5);
            // The pen was switched off for the swatch, so it has to be set again before the number
            // or no text would appear.
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(QRectF(swatch.left(), 26, swatch.width(), 12), Qt::AlignCenter, QString::number(slot));
        }
    }
};

/// A pill label with the pill style, optionally pressed through GlassPress.
class PillSample : public QWidget {
public:
    // The press is set once here and not changed later, so a sample shows one state for its whole
    // life and the gallery makes two of them.
    explicit PillSample(bool pressed)
    {
        setFixedSize(120, 40);
        m_press.setPressed(pressed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(palette());
        const QRectF frame = QRectF(rect()).adjusted(4, 4, -4, -4);
        // begin and end enclose all the drawing of the pill and get the same frame, so the base,
        // the pill style and the label are all drawn between them. For the base, QColor::darker
        // divides the brightness by factor / 100: 110 turns the light window's 245 into about 222,
        // while 80, being under 100, makes the dark window's colour lighter, by a quarter.
        m_press.begin(p, frame);
        // A glass control over an opaque base, so the pressed brightening shows.
        p.fillPath(continuousRoundedRect(frame, 8),
                   palette().color(QPalette::Window).darker(scheme == ColorScheme::dark ? 80 : 110));
        PillStyle{8, 0.5}.paint(p, frame, scheme);
        p.setPen(PillStyle::textColor(scheme));
        p.drawText(frame, Qt::AlignCenter, QStringLiteral("Model"));
        m_press.end(p, continuousRoundedRect(frame, 8));
    }

private:
    GlassPress m_press;
};

/// A card background, at rest or hovered.
class CardSample : public QWidget {
public:
    // The hover strength is handed to the card background as it is on each paint. The gallery uses
    // the two ends, 0 for rest and 1 for hover, so no pointer event and no wait is needed.
    explicit CardSample(qreal hover) : m_hover(hover) { setFixedSize(220, 80); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        CardBackground{16}.paint(p, QRectF(rect()).adjusted(8, 8, -8, -10), colorSchemeOf(palette()), m_hover);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Card"));
    }

private:
    qreal m_hover;
};

/// Three picker rows: plain, selected, hovered.
class PickerRowsSample : public QWidget {
public:
    PickerRowsSample() { setFixedSize(180, 84); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const ColorScheme scheme = colorSchemeOf(palette());
        // Runs parallel to the titles below: the first flag is the selected one, the second the
        // hovered one. The selected row also brings its own translucent blue. A new row needs an
        // entry in both arrays, a higher loop bound and 26 px more height.
        const PickerHoverStyle rows[] = {
            {false, false}, {true, false, std::nullopt, QColor(0, 122, 255, 40)}, {false, true}};
        const char* titles[] = {"Plain", "Selected", "Hovered"};
        for (int i = 0; i < 3; ++i) {
            // Rows are 24 px high at a pitch of 26, so they start at y = 4, 30 and 56, and the
            // last ends at 80 of the widget's 84.
            const QRectF row(4, 4 + i * 26, width() - 8, 24);
            rows[i].paintBackground(p, row);
            p.setPen(rows[i].textColor(scheme));
            p.drawText(row.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(titles[i]));
        }
    }
};

/// A tray image at 16, 22 and 32 points side by side.
class TrayIconSample : public QWidget {
public:
    // The width follows from the loop in paintEvent: icons start at x = 6, 30 and 60, and the 32
    // px one ends at 92 of 96. Another size in that list needs a wider widget.
    explicit TrayIconSample(QIcon icon) : m_icon(std::move(icon)) { setFixedSize(96, 40); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        int x = 6;
        for (const int size : {16, 22, 32}) {
            // Centred by height, so the sizes share a middle line: in 40 px the tops are at 12, 9
            // and 4.
            m_icon.paint(&p, QRect(x, (height() - size) / 2, size, size));
            x += size + 8;
        }
    }

private:
    QIcon m_icon;
};

// Paints the widget into a new image of its size times the scale, so a widget must have its final
// size before it comes here. A null milliseconds pointer asks for the picture alone, after two
// paints; otherwise the widget is painted nine times, eight of them timed, and the fastest is
// stored through the pointer.
QImage render(QWidget& widget, ColorScheme scheme, qreal scale, double* milliseconds)
{
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, painting stays in the widget's own units: a 200 x 90 widget at scale 2
    // fills a 400 x 180 image. It also has to be set before the first render call.
    image.setDevicePixelRatio(scale);
    // Only DrawChildren is passed to render, without DrawWindowBackground, so Qt does not lay down
    // the widget's window background. This fill takes its place and is repeated before each later
    // paint, as translucent edges would otherwise build up over the previous one.
    image.fill(paletteFor(scheme).color(QPalette::Window));
    // Once untimed (fonts and glyph caches warm up), then the best of a few
    // timed paints, so that other work on the machine does not count.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    if (!milliseconds) {
        // A first paint settles what a view lays out as it paints: the
        // picture is the second, as a timed one is a later paint.
        image.fill(paletteFor(scheme).color(QPalette::Window));
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        image.setDevicePixelRatio(1);
        return image;
    }
    double best = 1e9;
    for (int i = 0; i < 8; ++i) {
        // The fill comes before the timer starts, so clearing the image does not count as the
        // view's paint time.
        image.fill(paletteFor(scheme).color(QPalette::Window));
        QElapsedTimer timer;
        timer.start();
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Nanoseconds to milliseconds: 2,500,000 ns becomes 2.5. The smallest value is kept
        // because other load can only make a paint slower.
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    *milliseconds = best;
    // Back to 1 so that whoever gets the image sees plain pixels: the 400 x 180 image then reports
    // itself as that size and not as 200 x 90 at double density.
    image.setDevicePixelRatio(1);
    return image;
}

// qWait keeps the event loop running while it waits. A plain sleep would not do, since animation
// timers would not fire and a fade would still be at its start. Callers pass a longer time where
// the default is too short for the change they wait for.
void settle(int ms = 260)
{
    QTest::qWait(ms);
}

} // namespace

// Lists the texts under root, root included, that do not fit where they are shown, one readable
// line each; an empty list means none was found. Labels are compared by measured text size, empty
// line edits by their placeholder. It measures current geometry, so it has to run after layouts
// have settled, which is why shoot calls it after render.
QStringList clippedLabels(QWidget& root)
{
    QStringList found;
    // findChildren returns descendants only, so a root that is itself a label is added by hand.
    QList<QLabel*> labels = root.findChildren<QLabel*>();
    if (auto* self = qobject_cast<QLabel*>(&root))
        labels.prepend(self);
    for (QLabel* label : labels) {
        // isVisibleTo asks whether the label would show if root were shown; isVisible would be
        // false for everything under a window that is never shown. Root is exempt from the test,
        // since a root not yet shown counts as hidden. A view opts a label out with the
        // elidesByDesign property.
        const QString text = label->text();
        if (text.trimmed().isEmpty() || (label != &root && !label->isVisibleTo(&root)) ||
            label->property("elidesByDesign").toBool())
            continue;
        // Text drawn in no ink (a node for assistive technology) shows nothing to cut.
        if (label->palette().color(label->foregroundRole()).alpha() == 0)
            continue;
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            continue; // laid out by a document, not by these metrics
        const int margin = label->margin();
        // QLabel keeps its margin inside the contents rectangle, so the margin is taken off to get
        // the area left for text.
        QRect shown = label->contentsRect().adjusted(margin, margin, -margin, -margin);
        // What the parents leave of it, up to the shot's root, the first
        // scrolling viewport (scrolled out of sight is not cut off) or a
        // widget its parents show only a part of on purpose.
        QRect visible = shown.translated(label->mapTo(&root, QPoint(0, 0)));
        // Cuts the label's rectangle down by each parent in turn, in root's coordinates. A label
        // 80 px wide at x = 150 in a 200 px parent keeps 50 px, so a text needing 70 is reported
        // although the label itself is wide enough. A label that is root has no parents to look
        // at.
        for (QWidget* up = label->parentWidget(); up && label != &root; up = up->parentWidget()) {
            // Tested before the cut below, so a scroll area's viewport does not count against
            // labels inside it: its parent is the scroll area.
            if (qobject_cast<QAbstractScrollArea*>(up->parentWidget()))
                break;
            visible &= QRect(up->mapTo(&root, QPoint(0, 0)), up->size());
            // Tested after the cut, the other way round from the viewport: a widget marked
            // croppedByDesign still limits the label, but what its own parents hide of it is not
            // counted.
            if (up == &root || up->property("croppedByDesign").toBool())
                break;
        }
        const QFontMetrics metrics(label->font());
        const int flags = int(label->alignment()) | Qt::TextExpandTabs | (label->wordWrap() ? Qt::TextWordWrap : 0);
        // Wrapped text is measured at the label's real width, so the overflow shows up as height.
        // Other text gets a width of 1 << 20, about a million pixels, so that it is measured in
        // full and not bounded by the label.
        const QSize needed =
            metrics.boundingRect(QRect(0, 0, label->wordWrap() ? shown.width() : 1 << 20, 1 << 20), flags, text).size();
        QString why;
        // One pixel of slack absorbs rounding in the metrics: with 100 px shown, a need of 101
        // passes and 102 is reported. Only the first reason that applies is given, so a text too
        // wide is not also reported as too high. A text that fits but ends in an ellipsis is
        // listed too, as it may have been shortened before it reached the label.
        if (needed.width() > visible.width() + 1)
            why = QStringLiteral("needs %1 px wide, shows %2").arg(needed.width()).arg(visible.width());
        else if (needed.height() > visible.height() + 1)
            why = QStringLiteral("needs %1 px high, shows %2").arg(needed.height()).arg(visible.height());
        else if (text.endsWith(QChar(0x2026)))
            why = QStringLiteral("elided");
        // Both strings go into one arg call, which fills the places in a single pass, so a label
        // text that itself contains something like %2 is left as it is.
        if (!why.isEmpty())
            found << QStringLiteral("\"%1\" (%2)").arg(text.left(60), why);
    }
    // An empty field's placeholder is elided by the field where it does not fit.
    QList<QLineEdit*> fields = root.findChildren<QLineEdit*>();
    if (auto* self = qobject_cast<QLineEdit*>(&root))
        fields.prepend(self);
    for (QLineEdit* field : fields) {
        // Once a field holds text its placeholder is not drawn, so only empty fields with a
        // placeholder are measured.
        if (!field->text().isEmpty() || field->placeholderText().isEmpty() ||
            (field != &root && !field->isVisibleTo(&root)))
            continue;
        // The style works out the text area from this option as it would for painting. A frameless
        // field must give a line width of 0, or the frame would be subtracted although none is
        // drawn.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth =
            field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
        const QMargins margins = field->textMargins();
        // For example, a contents width of 150 with text margins of 8 on both sides leaves 150 -
        // 16 - 4 = 130. There is no slack here: a placeholder of 131 px is reported.
        const int room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).width() -
                         margins.left() - margins.right() - 4; // the field's own 2 px each side
        const int needed = QFontMetrics(field->font()).horizontalAdvance(field->placeholderText());
        if (needed > room)
            found << QStringLiteral("\"%1\" (placeholder needs %2 px, shows %3)")
                         .arg(field->placeholderText().left(60))
                         .arg(needed)
                         .arg(room);
    }
    return found;
}

// For instance toggle, hover and the light scheme give "toggle-hover-light.png". The scale is not
// part of the name, and two shots with the same component, state and scheme get the same name, so
// component and state together have to be unique within a gallery run.
QString Shot::fileName() const
{
    return component + QLatin1Char('-') + state + QLatin1Char('-') +
           (scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light")) + QStringLiteral(".png");
}

// Needs a QApplication and runs the event loop while it waits for fades, so it takes real time.
// Shots come back in the order they were taken, with their images held in memory. The blocks below
// keep their widgets in separate scopes, so one group is gone before the next is built.
QList<Shot> renderGallery(ColorScheme scheme, qreal scale, PaintTiming timing)
{
    QList<Shot> shots;
    // Springs jump, so every state is drawn at its end; hover and press fades
    // still run and are waited for.
    ScriptedMotionPreference reduced(false);
    // The shared object now holds the address of a local, which is why the source is reset at the
    // end of this function.
    ReducedMotion::shared().setSource(&reduced);
    const QPalette palette = paletteFor(scheme);
    // Menus and dialogs a view opens on its own take the application's
    // palette, as in the program.
    struct ApplicationPalette {
        // Initialised before the constructor's body runs, so it holds the palette from before
        // setPalette. The destructor puts that one back when renderGallery returns.
        QPalette before = QApplication::palette();
        explicit ApplicationPalette(const QPalette& palette) { QApplication::setPalette(palette); }
        ~ApplicationPalette() { QApplication::setPalette(before); }
    } applicationPalette(palette);

    // The one way into the list of shots. It captures the locals here by reference, so the
    // galleries that receive it must use it during their call and not keep it. The widget stays
    // the caller's and can be changed and shot again, which is how several states come from one
    // object.
    auto shoot = [&](const QString& component, const QString& state, QWidget& widget) {
        widget.setPalette(palette);
        widget.ensurePolished();
        // The paint time stays 0 when timing was not asked for, because render then gets a null
        // pointer.
        Shot shot{component, state, scheme, {}, 0};
        shot.image = render(widget, scheme, scale, timing == PaintTiming::timed ? &shot.paintMilliseconds : nullptr);
        shot.clippedLabels = clippedLabels(widget);
        // A view can name parts of itself through this property, a map from name to rectangle.
        // Without it the map is empty and the loop adds nothing.
        const QVariantMap regions = widget.property("galleryRegions").toMap();
        for (auto region = regions.begin(); region != regions.end(); ++region)
            shot.regions.insert(region.key(), region.value().toRectF());
        shots.append(shot);
    };

    {
        PanelSample panel;
        shoot("panel", "rest", panel);
        PickerRowsSample rows;
        shoot("picker-rows", "rest", rows);
        PillSample rest(false), pressed(true);
        shoot("glass-pill", "rest", rest);
        SpeakerPaletteSample speakers;
        shoot("speaker-palette", "slots", speakers);
        shoot("glass-pill", "pressed", pressed);
    }
    {
        QLabel text(QStringLiteral("Copied"));
        text.setFixedSize(90, 30);
        text.setAlignment(Qt::AlignCenter);
        text.setPalette(palette);
        // The label takes ownership of the effect in setGraphicsEffect, so it is not deleted here
        // and must not be used after the label is gone.
        auto* effect = new BlurFadeEffect(&text);
        text.setGraphicsEffect(effect);
        shoot("blur-fade", "shown", text);
        effect->setAmount(0.5);
        shoot("blur-fade", "half", text);
        effect->setActive(true);
        shoot("blur-fade", "hidden", text);
    }
    {
        // The palette is set before sizeHint is asked for and the size is fixed by hand, as no
        // layout does it for a widget without a parent.
        auto makeToggle = [&](bool on) {
            auto* t = new VelmoToggleSwitch;
            t->setPalette(palette);
            t->resize(t->sizeHint());
            t->setChecked(on);
            return t;
        };
        std::unique_ptr<VelmoToggleSwitch> off(makeToggle(false)), on(makeToggle(true));
        shoot("toggle", "rest", *off);
        shoot("toggle", "checked", *on);
        // The control is not on screen and gets no real pointer events, so the enter event is made
        // and sent by hand. The wait after it lets the hover fade reach its end.
        QEnterEvent enter(QPointF(20, 16), QPointF(20, 16), QPointF(20, 16));
        QApplication::sendEvent(off.get(), &enter);
        settle();
        shoot("toggle", "hover", *off);
        QTest::mousePress(on.get(), Qt::LeftButton, {}, on->trackRect().center().toPoint());
        settle();
        shoot("toggle", "pressed", *on);
        // Ends the press started above, with the pointer 60 px to the right of the track's centre.
        // It comes after the picture, so it does not affect the pressed shot.
        QTest::mouseRelease(on.get(), Qt::LeftButton, {}, on->trackRect().center().toPoint() + QPoint(60, 0));
        std::unique_ptr<VelmoToggleSwitch> realtime(makeToggle(true));
        realtime->setSymbol(QStringLiteral("bolt.fill"));
        shoot("toggle", "checked-symbol", *realtime);
        std::unique_ptr<VelmoToggleSwitch> disabled(makeToggle(true));
        disabled->setEnabled(false);
        shoot("toggle", "disabled", *disabled);
    }
    {
        auto makePicker = [&] {
            auto* picker = new VelmoSegmentedPicker;
            picker->setPalette(palette);
            picker->setOptions({{"cloud", "Cloud"}, {"offline", "Offline"}, {"auto", "Automatic"}});
            picker->resize(picker->sizeHint());
            return std::unique_ptr<VelmoSegmentedPicker>(picker);
        };
        auto none = makePicker();
        shoot("segmented-picker", "rest", *none);
        auto chosen = makePicker();
        chosen->setSelection("offline");
        shoot("segmented-picker", "checked", *chosen);
        // Segments count from 0: the pointer moves over index 2, "Automatic", while "Offline" at
        // index 1 is selected, so the picture shows selection and hover on different segments. The
        // press that follows is on the selected one.
        const QPointF over = chosen->segmentRect(2).center();
        QMouseEvent move(QEvent::MouseMove, over, chosen->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(chosen.get(), &move);
        settle();
        shoot("segmented-picker", "hover", *chosen);
        QTest::mousePress(chosen.get(), Qt::LeftButton, {}, chosen->segmentRect(1).center().toPoint());
        settle();
        shoot("segmented-picker", "pressed", *chosen);
        QTest::mouseRelease(chosen.get(), Qt::LeftButton, {}, chosen->segmentRect(1).center().toPoint());
        auto limited = makePicker();
        limited->setSelection("cloud");
        limited->setDisabledOptions({"offline"});
        shoot("segmented-picker", "option-disabled", *limited);
        // The same picker is used again, so this picture has one option disabled and the whole
        // control disabled on top.
        limited->setEnabled(false);
        shoot("segmented-picker", "disabled", *limited);
    }
    {
        QWidget host;
        host.setPalette(palette);
        auto* flow = new FlowLayout(6, 6, &host);
        for (const char* word : {"Slack", "Mail", "Terminal", "Browser", "Notes", "Calendar", "Editor"}) {
            auto* chip = new QLabel(QString::fromLatin1(word));
            chip->setMargin(4);
            chip->setStyleSheet("border: 1px solid rgba(128,128,128,0.5); border-radius: 6px;");
            flow->addWidget(chip);
        }
        // The height is asked for at the same 220 px the host gets; with another width the chips
        // would wrap differently and not match the height. The geometry is then applied directly,
        // as the host is not shown here.
        host.resize(220, flow->heightForWidth(220));
        flow->setGeometry(host.rect());
        shoot("flow-layout", "rest", host);
    }
    {
        TooltipPanel tooltip(QStringLiteral("Gallery"));
        tooltip.setPalette(palette);
        tooltip.setContent(new HoverTooltipCard(QStringLiteral("Realtime"),
                                                QStringLiteral("Words appear while you speak, from the cloud model"),
                                                std::nullopt, QStringLiteral("Needs an internet connection")),
                           HoverTooltipPlacement::above);
        tooltip.runEntrance(false);
        shoot("hover-tooltip", "rest", tooltip);
    }
    {
        QWidget host;
        host.setPalette(palette);
        host.resize(240, 40);
        auto* field = new ExpandingSearchField(QStringLiteral("Search history"), 220, &host);
        field->move(10, 6);
        shoot("search-field", "rest", host);
        field->setText(QStringLiteral("standup"));
        shoot("search-field", "checked", host);
    }
    {
        QWidget page;
        page.setPalette(palette);
        page.resize(360, 160);
        auto* text = new QLabel(QStringLiteral("The page under the sheet"), &page);
        text->adjustSize();
        text->move(12, 12);
        // The sheet gets a function that builds its content instead of a finished widget. It is
        // declared after page because locals are destroyed in reverse order, so it goes while the
        // page it was given still exists. The pictures are taken of page, to have both in view.
        SideSheet sheet(&page, [] {
            auto* content = new QLabel(QStringLiteral("Sheet content"));
            content->setFixedWidth(180);
            content->setAlignment(Qt::AlignCenter);
            return content;
        });
        shoot("side-sheet", "rest", page);
        sheet.setPresented(true, false);
        shoot("side-sheet", "checked", page);
    }
    {
        CardSample rest(0), hover(1);
        shoot("card", "rest", rest);
        shoot("card", "hover", hover);
    }
    {
        CircularProgress ring(72, 6);
        ring.resize(ring.sizeHint());
        shoot("progress-ring", "rest", ring);
        ring.setProgress(0.4);
        // A longer wait than the default, so that the ring has time to move to the new progress
        // before it is drawn.
        settle(450);
        shoot("progress-ring", "checked", ring);
    }
    {
        CloseButton close(28);
        close.resize(close.sizeHint());
        shoot("close-button", "rest", close);
        QEnterEvent enter(QPointF(14, 14), QPointF(14, 14), QPointF(14, 14));
        QApplication::sendEvent(&close, &enter);
        shoot("close-button", "hover", close);
        close.setDown(true);
        shoot("close-button", "pressed", close);
    }
    {
        FavoriteStarButton off, on;
        off.resize(off.sizeHint());
        on.resize(on.sizeHint());
        on.setFavorite(true);
        shoot("favorite-star", "rest", off);
        shoot("favorite-star", "checked", on);
    }
    {
        InlineTextField inline_(QStringLiteral("Standup notes"));
        inline_.resize(240, 28);
        shoot("inline-text-field", "rest", inline_);
        inline_.startEditing();
        // Sets the size again after editing has begun, so that the focused picture has the same
        // 240 x 28 as the one at rest.
        inline_.resize(240, 28);
        shoot("inline-text-field", "focused", inline_);
        inline_.setDisabled(true);
        shoot("inline-text-field", "disabled", inline_);
    }
    {
        FolderSelectionView folder;
        folder.resize(folder.sizeHint());
        shoot("folder-chooser", "rest", folder);
    }
    {
        // Each state gets its own button, so that a hover or press left over from one picture
        // cannot show in the next. The events below go to the inner circle, while the picture is
        // of the whole button.
        auto make = [&] {
            auto* b = new GlassIconButton(QStringLiteral("star"), QStringLiteral("Select all"),
                                          GlassIconButton::LabelEdge::leading);
            b->setPalette(palette);
            b->resize(b->sizeHint());
            return std::unique_ptr<GlassIconButton>(b);
        };
        auto rest = make();
        shoot("glass-icon-button", "rest", *rest);
        auto hover = make();
        QEnterEvent enter(QPointF(14, 14), QPointF(14, 14), QPointF(14, 14));
        QApplication::sendEvent(hover->circle(), &enter);
        settle();
        shoot("glass-icon-button", "hover", *hover);
        auto pressed = make();
        QTest::mousePress(pressed->circle(), Qt::LeftButton, {}, QPoint(14, 14));
        shoot("glass-icon-button", "pressed", *pressed);
        QTest::mouseRelease(pressed->circle(), Qt::LeftButton, {}, QPoint(14, 14));
        auto active = make();
        active->setActive(true);
        settle();
        shoot("glass-icon-button", "checked", *active);
    }
    {
        InfoButton info(QStringLiteral("Explains the setting."));
        info.resize(info.sizeHint());
        shoot("info-button", "rest", info);
        std::unique_ptr<InfoButton> help(InfoButton::questionMark(QStringLiteral("Explains the setting.")));
        help->resize(help->sizeHint());
        shoot("info-button", "question-mark", *help);
    }
    {
        // The keyboard focus ring on each kit control, as Tab leaves it: one
        // window, the focus moved from control to control.
        QWidget host;
        host.setPalette(palette);
        auto* row = new QHBoxLayout(&host);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(18);
        auto* toggle = new VelmoToggleSwitch(&host);
        toggle->setChecked(true);
        auto* segments = new VelmoSegmentedPicker(&host);
        segments->setOptions({{"cloud", "Cloud"}, {"offline", "Offline"}});
        segments->setSelection("cloud");
        auto* glass = new GlassIconButton(QStringLiteral("star"), QString(), GlassIconButton::LabelEdge::none, &host);
        glass->setAccessibleName(QStringLiteral("Favourite"));
        auto* info = new InfoButton(QStringLiteral("Explains the setting."), std::nullopt, std::nullopt, &host);
        auto* star = new FavoriteStarButton(&host);
        auto* search = new ExpandingSearchField(QStringLiteral("Search"), 160, &host);
        // Pairs each name with the widget that takes the focus, which is not always the one in the
        // row: for the glass button it is the inner circle, while the layout below holds the
        // button around it.
        const std::pair<const char*, QWidget*> controls[] = {
            {"toggle", toggle}, {"segmented-picker", segments}, {"glass-icon-button", glass->circle()},
            {"info-button", info}, {"favorite-star", star}, {"search-field", search}};
        for (QWidget* control : std::initializer_list<QWidget*>{toggle, segments, glass, info, star, search})
            row->addWidget(control, 0, Qt::AlignVCenter);
        host.adjustSize();
        host.show();
        // Keyboard focus takes effect only in an active window, so this host is really shown and
        // activated, unlike most samples here. The wait is at most a second and its result is
        // dropped: the shots are taken either way.
        host.activateWindow();
        (void)QTest::qWaitForWindowActive(&host, 1000);
        for (const auto& [name, control] : controls) {
            // The window's first control may hold the focus from its activation.
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            // setFocus on a widget that already has the focus sends no new focus event, so without
            // the clearing above, the first control would keep the reason it got at activation and
            // not Tab's.
            control->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            shoot("focus-ring", QString::fromLatin1(name), host);
        }
        // A click's focus shows none.
        star->clearFocus();
        star->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        shoot("focus-ring", "by-pointer", host);
        host.hide();
    }
    {
        SFCircleProgress ring(24);
        ring.resize(ring.sizeHint());
        ring.setProgress(0.6);
        shoot("symbol-progress", "checked", ring);
        ExperimentalFeatureIcon off(false), on(true);
        off.resize(off.sizeHint());
        on.resize(on.sizeHint());
        on.setOn(true);
        settle(350);
        shoot("experimental-badge", "rest", off);
        shoot("experimental-badge", "checked", on);
    }
    {
        // The push-to-talk keys from a shortcut manager on stand-ins, after
        // the key caps have sprung in.
        UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
        ScriptedKeyboardLayout layout;
        // Key code 40 has to match the one in the shortcut applied below, as this table is where
        // the layout gets the text "k" for that key.
        layout.keyTexts = {{40, QStringLiteral("k")}};
        KeyboardLayoutManager keyboard{layout};
        ScriptedGlobalHotKeys hotKeys;
        ScriptedGlobalKeyMonitor monitor;
        // The manager is built on the objects declared above it. That order keeps them alive until
        // the manager and the hint after it have been destroyed.
        ShortcutManager shortcuts({defaults, keyboard, hotKeys, monitor,
                                   [] { return std::make_unique<UnavailableFnComboTap>(); }, [] { return 0.0; },
                                   false});
        shortcuts.applyShortcut(VLKeyboardShortcut::make(VLKeyboardShortcutName::pushToTalk, 40,
                                                         CarbonModifiers::control | CarbonModifiers::option));
        ShortcutHint hint(VLKeyboardShortcutName::pushToTalk, QStringLiteral("Hold to speak"), shortcuts);
        hint.setPalette(palette);
        hint.show();
        hint.adjustSize();
        settle(350);
        shoot("shortcut-hint", "rest", hint);
    }
    {
        QWidget window;
        window.setPalette(palette);
        window.resize(200, 60);
        auto* text = new QLabel(QStringLiteral("Behind the blur"), &window);
        text->setGeometry(10, 10, 180, 40);
        // Created after the text with the same parent, so it is stacked above it. Its geometry is
        // set before refreshBackdrop, which depends on where the widget lies.
        auto* blur = new BackdropBlur(&window);
        blur->setGeometry(0, 0, 200, 60);
        blur->refreshBackdrop();
        shoot("backdrop-blur", "rest", window);
        blur->setRadius(6);
        shoot("backdrop-blur", "checked", window);
        // Hidden before the strip refreshes its backdrop, or the first blur would lie between the
        // strip and the text.
        blur->hide();
        auto* strip = new ProgressiveBlurView(10, 8, &window);
        strip->setGeometry(0, 0, 200, 60);
        strip->show();
        strip->refreshBackdrop();
        shoot("progressive-blur", "rest", window);
    }
    renderContentViews(scheme, shoot);
    for (const char* asset :
         {"IconLoading", "IconReady", "IconReady3", "IconRecording", "IconWorking", "IconComplete"}) {
        // The tray image at the sizes panels use, on this appearance's panel colour.
        TrayIconSample tray(QtStatusTrayView::drawnIcon(QString::fromLatin1(asset)));
        // Drops the four letters of "Icon" and lowers the rest: "IconReady3" becomes "ready3", and
        // in the dark scheme the file is tray-icon-ready3-dark.png. An asset name without that
        // prefix would lose its first four letters.
        shoot("tray-icon", QString::fromLatin1(asset).mid(4).toLower(), tray);
    }
    // From here on the galleries build their own views and hand them to the same function, so
    // their shots follow in the order of these calls.
    shootContentViews(shoot, scheme);
    renderOnboardingViews(scheme, shoot); // sets full motion for its timed states
    shootAurora(shoot, scheme);
    shootPickers(shoot, scheme);
    shootModelPickers(shoot, scheme);
    shootMeetingToasts(shoot, scheme);
    shootTourScenes(shoot, scheme);
    shootMeetingTranscript(shoot, scheme);
    shootMeetingNotes(shoot, scheme);
    shootAnnouncements(shoot, scheme);
    shootDialogs(shoot, scheme);
    shootPractice(shoot, scheme);
    shootOnboardingFlow(shoot, scheme);
    shootSettings(shoot, scheme);
    shootConfiguration(shoot, scheme);
    shootSoundAdvanced(shoot, scheme);
    shootAgentApps(shoot, scheme);
    shootVocabulary(shoot, scheme);
    shootRecordingWindow(shoot, scheme);
    shootChatSurface(shoot, scheme);
    shootRecorderPill(shoot, scheme);
    shootMeetingPlayback(shoot, scheme);
    shootMeetingToolbar(shoot, scheme);
    shootMeetingShareSheet(shoot, scheme);
    shootMeetingsList(shoot, scheme);
    shootMeetingWindow(shoot, scheme);
    shootNoteCard(shoot, scheme);
    shootMeetingWindowContent(shoot, scheme);
    shootUsageStatistics(shoot, scheme);
    shootHistory(shoot, scheme);
    shootRecordingDetails(shoot, scheme);
    shootTourFilm(shoot, scheme);
    shootModels(shoot, scheme);
    shootTranscribe(shoot, scheme);
    shootMeetingSettings(shoot, scheme);
    shootMeetingTemplates(shoot, scheme);
    shootMeetingSettingsCards(shoot, scheme);
    shootMeetingsTourFlow(shoot, scheme);
    shootMeetingsTour(shoot, scheme);
    shootModes(shoot, scheme);
    shootActivation(shoot, scheme);
    shootMarkdownEditor(shoot, scheme);
    shootMarkdownEditorWidget(shoot, scheme);
    shootPaperDrag(shoot, scheme);
#ifdef VELM_GALLERY_DEBUG_WINDOW
    // Present only in builds that define VELM_GALLERY_DEBUG_WINDOW, so the number of shots can
    // differ between builds.
    shootDebugWindow(shoot, scheme);
#endif
    // Must come before the return: the shared object outlives this function, and the local it
    // points to does not.
    ReducedMotion::shared().setSource(nullptr);
    return shots;
}

// Creates the folder with its parents if needed and stops at the first picture that cannot be
// saved; those already written stay. An empty list still creates the folder and returns true. A
// shot whose name already exists in the folder replaces that file.
bool writeShots(const QList<Shot>& shots, const QString& folder)
{
    // zlib's fastest level: the default one spent a third of the gallery
    // test's time on pictures only people look at.
    constexpr int kPngQuality = 80;
    if (!QDir().mkpath(folder))
        return false;
    for (const Shot& shot : shots) {
        // Qt maps a PNG quality q to the zlib level (100 - q) * 9 / 91 in whole numbers, so 80
        // gives 180 / 91 = 1. PNG is lossless, so this changes file size and time but no pixel.
        // Saving a null image, as from a widget of zero size, fails and ends the run with false.
        if (!shot.image.save(QDir(folder).filePath(shot.fileName()), "PNG", kPngQuality))
            return false;
    }
    return true;
}

} // namespace velm::gallery

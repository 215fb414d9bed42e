/*
 * Renders buttons and a label wrapper off screen and reads single pixels to pin down fill, border,
 * text, corner and shadow. Each test picks an appearance through paletteFor(), applies a style or
 * wraps a label, then looks at an image from render() or grab(). Fill and border are sampled at
 * fixed points clear of the text, while the text itself is only counted, as its shape depends on
 * the font. Expected alphas are out of 255 and compared through near(), which absorbs rounding.
 */
#include "ui/kit/SecondaryButtonStyle.h"
#include "ui/kit/VelmoPrimaryButtonStyle.h"
#include "ui/kit/VelmoPrimaryModifier.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// The appearance comes from the palette alone, so both looks can be tested whatever theme the
// desktop has.
QPalette paletteFor(bool dark)
{
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(236, 236, 236));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Button, dark ? QColor(50, 50, 50) : QColor(250, 250, 250));
    palette.setColor(QPalette::ButtonText, dark ? Qt::white : Qt::black);
    return palette;
}

/// The widget alone over a transparent background.
QImage render(QWidget& widget)
{
    // These buttons are never shown or laid out, so nothing else would give them their preferred
    // size.
    widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the window colour out of the image, so the
    // alphas read later are what the button itself painted.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

/// A point of the fill away from the text and the corners.
QPoint fillPoint(const QImage& image)
{
    // Size hints here are 16 wider than the text, so with the text centred x = 3 falls in the side
    // padding, and half the height keeps clear of the rounded corners.
    return QPoint(3, image.height() / 2);
}

int countPixels(const QImage& image, const std::function<bool(QColor)>& predicate)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += predicate(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// The tolerance is inclusive: near(125, 128) holds and near(124, 128) does not.
bool near(int value, int expected, int tolerance = 3)
{
    return std::abs(value - expected) <= tolerance;
}

} // namespace

TEST(VelmoPrimaryButtonStyle, FilledBlueWithWhiteText)
{
    QPushButton button("Save");
    VelmoPrimaryButtonStyle::apply(&button);
    const QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, "Save");
    EXPECT_EQ(button.sizeHint(), text + QSize(16, 6));

    const QImage image = render(button);
    EXPECT_EQ(image.size(), button.sizeHint());
    const QColor fill = image.pixelColor(fillPoint(image));
    EXPECT_EQ(fill.alpha(), 255);
    EXPECT_TRUE(near(fill.red(), 0) && near(fill.green(), 122) && near(fill.blue(), 255)) << fill.name().toStdString();
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "rounded corner";
    // The blue fill has red near 0, so asking for high red as well as green and blue leaves only
    // text pixels. The low bound of 5 keeps the check independent of the font.
    EXPECT_GT(countPixels(image, [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }), 5)
        << "white text";
}

TEST(VelmoPrimaryButtonStyle, DisabledIsHalfOpaqueAndNeverShrinks)
{
    QPushButton button("Save");
    VelmoPrimaryButtonStyle::apply(&button, QColor(200, 40, 40));
    const QImage normal = render(button);
    EXPECT_EQ(normal.pixelColor(fillPoint(normal)).rgb(), QColor(200, 40, 40).rgb());

    button.setDown(true);
    const QImage pressed = render(button);
    // The outermost column shows the shrinking best. At 0.98 a button 50 pixels wide loses half a
    // pixel on each side, so this column is only partly covered and its alpha drops.
    const QPoint edge(0, normal.height() / 2);
    EXPECT_LT(pressed.pixelColor(edge).alpha(), normal.pixelColor(edge).alpha()) << "pressed shrinks to 0.98";

    button.setDown(false);
    // setChecked() does nothing on a button that is not checkable, so the order of these two calls
    // matters, and the reverse order below undoes them.
    button.setCheckable(true);
    button.setChecked(true);
    EXPECT_EQ(render(button), normal) << "checked is not pressed";
    button.setChecked(false);
    button.setCheckable(false);

    button.setEnabled(false);
    const QImage disabled = render(button);
    // Half of 255 is 127.5, hence 128.
    EXPECT_TRUE(near(disabled.pixelColor(fillPoint(disabled)).alpha(), 128));
    // Disabling a button blocks user input but not setDown(), so the pressed state really is set
    // here and the style has to ignore it.
    button.setDown(true);
    EXPECT_EQ(render(button), disabled) << "a disabled button does not shrink";
}

TEST(SecondaryButtonStyle, LightAndDarkAppearance)
{
    struct Case {
        bool dark;
        int fillAlpha;
        int borderAlpha;
        bool whiteText;
    };
    // The fill alphas 217 and 31 are about 85% and 12% of 255. A border alpha of 0 means that the
    // top row of the button stays empty.
    const Case cases[] = {
        {false, 217, 10, false}, // near-white fill, hairline dark border, near-black text
        {true, 31, 0, true},     // faint white fill, no visible border, white text
    };
    for (const Case& c : cases) {
        QPushButton button("Cancel");
        button.setPalette(paletteFor(c.dark));
        SecondaryButtonStyle::apply(&button);
        const QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, "Cancel");
        EXPECT_EQ(button.sizeHint(), text + QSize(16, 8));

        const QImage image = render(button);
        const QColor fill = image.pixelColor(3, image.height() / 2);
        EXPECT_TRUE(near(fill.alpha(), c.fillAlpha)) << c.dark << " fill alpha " << fill.alpha();
        EXPECT_TRUE(near(fill.red(), 255) && near(fill.green(), 255) && near(fill.blue(), 255));

        // The middle of the top row lies away from the rounded corners, so it shows the border
        // alone.
        const QColor border = image.pixelColor(image.width() / 2, 0);
        EXPECT_TRUE(near(border.alpha(), c.borderAlpha, 2)) << c.dark << " border alpha " << border.alpha();
        // A fully transparent pixel has no meaningful colour, so the border's darkness is checked
        // only where there is a border.
        if (border.alpha() > 0) {
            EXPECT_LT(border.red(), 10);
        }
        // Alpha above 150 rules out the faint dark-appearance fill of 31. The light fill, at 217
        // with red near 255, passes the whiteText test, so in each appearance only the count for
        // the expected text colour is compared.
        const int darkText = countPixels(image, [](QColor p) { return p.alpha() > 150 && p.red() < 60; });
        const int whiteText = countPixels(image, [](QColor p) { return p.alpha() > 150 && p.red() > 200; });
        EXPECT_GT(c.whiteText ? whiteText : darkText, 5) << c.dark;
    }
}

TEST(SecondaryButtonStyle, DisabledHalvesTheOpacity)
{
    QPushButton button("Cancel");
    button.setPalette(paletteFor(false));
    SecondaryButtonStyle::apply(&button, true);
    const QImage image = render(button);
    // Half of the enabled light fill: 217 / 2 is 108.5.
    EXPECT_TRUE(near(image.pixelColor(3, image.height() / 2).alpha(), 108));

    button.setDown(true);
    EXPECT_EQ(render(button), image) << "no pressed look";
}

TEST(VelmoPrimaryModifier, FlatInTheDarkGradientAndShadowInTheLight)
{
    const QColor blue = VelmoPrimaryButtonStyle::kBlue;
    for (const bool dark : {false, true}) {
        QWidget holder;
        holder.setPalette(paletteFor(dark));
        // Without a translucent holder the grab would be filled with the window colour, and the
        // alpha below the box could not tell a shadow from bare background.
        holder.setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(&holder);
        // The margin leaves room around the modifier for the shadow, which would otherwise be cut
        // off at the holder's edge.
        layout->setContentsMargins(10, 10, 10, 10);
        auto* label = new QLabel("Upgrade");
        auto* modifier = new VelmoPrimaryModifier(label, blue);
        layout->addWidget(modifier);
        holder.resize(holder.sizeHint());
        holder.ensurePolished();

        EXPECT_EQ(modifier->sizeHint(), label->sizeHint() + QSize(14, 6));
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));

        const auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(modifier->graphicsEffect());
        // The effect exists exactly when the appearance is light; in the dark there is no effect
        // object at all, not merely an invisible one.
        EXPECT_EQ(shadow != nullptr, !dark);
        if (shadow) {
            EXPECT_EQ(shadow->offset(), QPointF(0, 2));
            // A quarter of 255 is 63.75, hence 64.
            EXPECT_TRUE(near(shadow->color().alpha(), 64));
            EXPECT_EQ(shadow->color().rgb(), blue.rgb());
        }

        const QImage image = holder.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect box = modifier->geometry();
        // Both samples sit two or three pixels in from the left edge, beside the text, and one row
        // inside the top and bottom edges, so they differ only by the fill's change in height.
        const QColor top = image.pixelColor(box.center().x() - box.width() / 2 + 3, box.top() + 1);
        const QColor bottom = image.pixelColor(box.center().x() - box.width() / 2 + 3, box.bottom() - 1);
        if (dark) {
            EXPECT_EQ(top.rgb(), blue.rgb());
            EXPECT_EQ(bottom.rgb(), blue.rgb()) << "flat fill";
            // Two rows below the box is already the holder's empty margin, so any alpha there can
            // come only from the shadow.
            EXPECT_EQ(image.pixelColor(box.center().x(), box.bottom() + 2).alpha(), 0) << "no shadow";
        } else {
            EXPECT_GT(top.lightness(), bottom.lightness()) << "gradient";
            EXPECT_GT(image.pixelColor(box.center().x(), box.bottom() + 2).alpha(), 0) << "shadow below";
        }
    }
}

TEST(VelmoPrimaryModifier, FollowsAppearanceChanges)
{
    QWidget holder;
    holder.setPalette(paletteFor(false));
    auto* modifier = new VelmoPrimaryModifier(new QLabel("Go"), VelmoPrimaryButtonStyle::kBlue, &holder);
    EXPECT_NE(modifier->graphicsEffect(), nullptr);
    // Setting the holder's palette reaches its child through events sent during the call, so the
    // effect can be checked at once, without running the event loop. Switching back afterwards
    // shows that the shadow is created again after being removed.
    holder.setPalette(paletteFor(true));
    EXPECT_EQ(modifier->graphicsEffect(), nullptr);
    holder.setPalette(paletteFor(false));
    EXPECT_NE(modifier->graphicsEffect(), nullptr);
}

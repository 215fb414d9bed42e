#include "ui/meeting/window/MeetingModalBackdrop.h"

#include "ui/kit/BackdropBlur.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

using namespace velm;

namespace {

/// Black on the left, a warm colour on the right.
class Halves : public QWidget {
public:
    static constexpr QRgb kRight = qRgb(200, 150, 100);
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width() / 2, height()), Qt::black);
        p.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), QColor(kRight));
    }
};

/// `beneath` faded towards `window` and then veiled in black, as two layers.
int layered(int beneath, int window)
{
    const double fade = 1 - MeetingModalBackdrop::kMeetingOpacity;
    const double veil = MeetingModalBackdrop::kVeilOpacity;
    return int(std::lround((beneath * (1 - fade) + window * fade) * (1 - veil)));
}

} // namespace

TEST(MeetingModalBackdrop, FadesAndVeilsWhatLiesBeneathAsTwoLayersWould)
{
    for (const bool blurred : {false, true}) {
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(236, 230, 220));
        window.setPalette(palette);
        window.resize(160, 80);
        auto* content = new Halves(&window);
        content->setGeometry(window.rect());
        auto* backdrop = new MeetingModalBackdrop(nullptr, &window);
        backdrop->setGeometry(window.rect());
        if (blurred)
            backdrop->setBlurSource(content);
        const QImage shown = window.grab().toImage();
        // Well inside each half, where the blur leaves a flat colour as it was.
        for (const auto& [at, beneath] :
             {std::pair{QPoint(30, 40), qRgb(0, 0, 0)}, std::pair{QPoint(130, 40), Halves::kRight}}) {
            const QRgb p = shown.pixel(at);
            EXPECT_LE(std::abs(qRed(p) - layered(qRed(beneath), 236)), 1) << "blurred " << blurred;
            EXPECT_LE(std::abs(qGreen(p) - layered(qGreen(beneath), 230)), 1) << "blurred " << blurred;
            EXPECT_LE(std::abs(qBlue(p) - layered(qBlue(beneath), 220)), 1) << "blurred " << blurred;
        }
    }
}

namespace {

/// A meeting's content at its busiest for a blur: a gradient, lines of
/// text, hairlines and a checkerboard, opaque all over; counts its paints.
class Meeting : public QWidget {
public:
    using QWidget::QWidget;
    int painted = 0;
    int lines = 3;
    bool seeThrough = false; ///< no gradient: the window shows through

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++painted;
        QPainter p(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(30, 40, 60));
        gradient.setColorAt(1, QColor(200, 120, 60));
        if (!seeThrough)
            p.fillRect(rect(), gradient);
        for (int y = 10; y < 60; y += 4)
            for (int x = 10 + (y / 4 % 2) * 4; x < 90; x += 8)
                p.fillRect(QRect(x, y, 4, 4), Qt::white);
        p.setPen(QPen(Qt::black, 1));
        for (int x = 100; x < 180; x += 3)
            p.drawLine(x, 5, x + 20, 95);
        p.setPen(Qt::white);
        for (int i = 0; i < lines; ++i)
            p.fillRect(QRect(20, 100 + 14 * i, 120, 6), Qt::white); // a transcript line
    }
};

/// The old way, for reference: the blur drawn over the content and the
/// veil's colour laid over both by a widget of its own.
class Veil : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double fade = 1 - MeetingModalBackdrop::kMeetingOpacity;
        const double veil = MeetingModalBackdrop::kVeilOpacity;
        const double alpha = 1 - (1 - fade) * (1 - veil);
        const QColor window = palette().window().color();
        const double shade = fade * (1 - veil) / alpha;
        QPainter(this).fillRect(rect(), QColor::fromRgbF(float(window.redF() * shade), float(window.greenF() * shade),
                                                         float(window.blueF() * shade), float(alpha)));
    }
};

/// A window as the meeting window holds its content and the backdrop over
/// it (or, for reference, the old blur and veil): translucent and cut round
/// where asked.
struct Window {
    QWidget window;
    QWidget* holder;
    Meeting* content;
    QWidget* backdrop;

    Window(bool reference, bool rounded, bool seeThroughContent = false)
    {
        window.setAttribute(Qt::WA_TranslucentBackground, rounded);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(236, 230, 220));
        window.setPalette(palette);
        window.resize(200, 160);
        holder = new QWidget(&window);
        m_rounded = rounded;
        content = new Meeting(holder);
        content->setGeometry(holder->rect());
        content->seeThrough = seeThroughContent;
        // Opaque content says so, as a widget that paints all its pixels does.
        content->setAttribute(Qt::WA_OpaquePaintEvent, !seeThroughContent);
        if (reference) {
            backdrop = new QWidget(holder);
            auto* blur = new BackdropBlur(backdrop);
            blur->setRadius(MeetingModalBackdrop::kBlurRadius);
            blur->setBackdropSource(content);
            referenceBlur = blur;
            referenceVeil = new Veil(backdrop);
        } else {
            auto* modal = new MeetingModalBackdrop(nullptr, holder);
            modal->setBlurSource(content);
            backdrop = modal;
        }
        resize(window.size());
        window.show();
        QApplication::processEvents();
    }

    /// A frame of a live resize: everything laid out at the new size at once.
    void resize(QSize size)
    {
        window.resize(size);
        holder->setGeometry(window.rect());
        if (m_rounded) {
            QPainterPath outline;
            outline.addRoundedRect(QRectF(holder->rect()), 24, 24);
            holder->setMask(QRegion(outline.toFillPolygon().toPolygon()));
        }
        content->setGeometry(holder->rect());
        backdrop->setGeometry(holder->rect());
        for (QWidget* layer : {referenceBlur, referenceVeil})
            if (layer)
                layer->setGeometry(holder->rect());
    }

    QWidget* referenceBlur = nullptr;
    QWidget* referenceVeil = nullptr;
    bool m_rounded = false;

    QImage shown() { return window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }
};

/// The largest difference of any channel between two pictures of one size.
int worstDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

/// Runs `test` once more in a program whose screen has pixel ratio 2.
void runAtPixelRatioTwo(const char* test)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(test)});
    ASSERT_TRUE(child.waitForFinished(300000)) << "the run at pixel ratio 2 did not end";
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace

TEST(MeetingModalBackdrop, OverOpaqueContentLooksAsBeforeAndTheContentIsNotPaintedBeneath)
{
    // Square and opaque, and translucent cut round: the same picture as the
    // blur and the veil drawn over the content.
    for (const bool rounded : {false, true}) {
        Window reference(true, rounded);
        Window shown(false, rounded);
        const QImage expected = reference.shown();
        const QImage actual = shown.shown();
        ASSERT_EQ(actual.size(), expected.size());
        // The blur of a shrunk copy at pixel ratio 2 (BackdropBlur's tolerance there).
        EXPECT_LE(worstDifference(actual, expected), qApp->devicePixelRatio() == 1 ? 2 : 6) << "rounded " << rounded;
        if (rounded) {
            // Outside the cut the window stays see-through.
            const int last = actual.width() - 1;
            for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, actual.height() - 1)})
                EXPECT_EQ(qAlpha(actual.pixel(corner)), 0) << "corner " << corner.x() << "," << corner.y();
        }
        // A live resize: each frame the picture at its new size, nothing stretched.
        for (const QSize size : {QSize(199, 159), QSize(230, 140), QSize(200, 160)}) {
            reference.resize(size);
            shown.resize(size);
            QApplication::processEvents();
            const QImage expectedNow = reference.shown();
            const QImage actualNow = shown.shown();
            ASSERT_EQ(actualNow.size(), expectedNow.size());
            EXPECT_LE(worstDifference(actualNow, expectedNow), qApp->devicePixelRatio() == 1 ? 2 : 6)
                << "rounded " << rounded << " at " << size.width() << "x" << size.height();
        }
        // The content repainting under the backdrop is left out: it is covered.
        const int painted = shown.content->painted;
        shown.content->repaint();
        EXPECT_EQ(shown.content->painted, painted) << "rounded " << rounded;
        // Gone, the content shows again as it is.
        shown.backdrop->hide();
        QApplication::processEvents();
        EXPECT_GT(shown.content->painted, painted) << "rounded " << rounded;
    }
    if (qApp->devicePixelRatio() == 1)
        runAtPixelRatioTwo("MeetingModalBackdrop.OverOpaqueContentLooksAsBeforeAndTheContentIsNotPaintedBeneath");
}

TEST(MeetingModalBackdrop, ContentWithSeeThroughPartsStillShowsChangesBeneathAsBefore)
{
    // The meeting's column is see-through where the window's plate shows:
    // its picture (taken with the column's background) cannot stand in for
    // what lies beneath, and a transcript line arriving under the backdrop
    // shows as it did, the edges seeing the window through.
    Window reference(true, true, true);
    Window shown(false, true, true);
    for (Window* w : {&reference, &shown}) {
        w->content->lines = 4;
        w->content->update();
    }
    QApplication::processEvents();
    const QImage expected = reference.shown();
    const QImage actual = shown.shown();
    EXPECT_LE(worstDifference(actual, expected), 2);
    EXPECT_LT(qAlpha(actual.pixel(actual.width() / 2, 0)), 255) << "the edge sees the window through";
    EXPECT_EQ(qAlpha(actual.pixel(0, 0)), 0);
}

TEST(MeetingModalBackdrop, OverSeeThroughContentLooksAsBeforeThroughALiveResize)
{
    // Over content the window shows through, the blur is finished as the
    // backdrop paints, after the window painted what lies beneath: square
    // and opaque, and translucent cut round, at each frame of a live resize.
    for (const bool rounded : {false, true}) {
        Window reference(true, rounded, true);
        Window shown(false, rounded, true);
        const int tolerance = qApp->devicePixelRatio() == 1 ? 2 : 6;
        EXPECT_LE(worstDifference(shown.shown(), reference.shown()), tolerance) << "rounded " << rounded;
        for (const QSize size : {QSize(199, 159), QSize(230, 140), QSize(200, 160)}) {
            reference.resize(size);
            shown.resize(size);
            QApplication::processEvents();
            const QImage expected = reference.shown();
            const QImage actual = shown.shown();
            ASSERT_EQ(actual.size(), expected.size());
            EXPECT_LE(worstDifference(actual, expected), tolerance)
                << "rounded " << rounded << " at " << size.width() << "x" << size.height();
        }
        // Shown again over changed content: the new picture, not the last blur.
        shown.backdrop->hide();
        reference.backdrop->hide();
        for (Window* w : {&reference, &shown}) {
            w->content->lines = 5;
            w->backdrop->show();
        }
        QApplication::processEvents();
        EXPECT_LE(worstDifference(shown.shown(), reference.shown()), tolerance) << "rounded " << rounded;
    }
    if (qApp->devicePixelRatio() == 1)
        runAtPixelRatioTwo("MeetingModalBackdrop.OverSeeThroughContentLooksAsBeforeThroughALiveResize");
}

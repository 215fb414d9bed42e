/*
 * Shows the share card with buttons to save it as a PNG, hand it to the share action or close.
 * Saving and sharing both render a fresh image from the stored figures and encode it with pngData.
 * The save target and the sharing come from the Actions callbacks, with a file dialog as the
 * fallback for the target. The sheet does not close itself: it emits closeRequested and leaves the
 * rest to its owner.
 */
#include "ui/stats/StatsShareSheet.h"

#include "ui/kit/SymbolIcons.h"
#include "ui/stats/StatsShareCardContent.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include "ui/kit/WidgetBase.h"

Q_LOGGING_CATEGORY(lcShareSheet, "velm.stats.share")

namespace velm {

namespace {

/// A filled rounded button with a text, or a symbol in place of the text.
class SheetButton final : public ButtonBase {
public:
    SheetButton(QColor fill, QString text, QWidget* parent) : ButtonBase(parent), m_fill(fill)
    {
        setText(std::move(text));
        setCursor(Qt::PointingHandCursor);
        // Clicking leaves the focus on the sheet, so its keyPressEvent still gets Escape.
        setFocusPolicy(Qt::NoFocus);
        // The parameter hides the method of the same name and has been moved from, so the text is
        // read back from the button.
        setAccessibleName(this->text());
    }
    // An empty symbol brings the text back, since the text is kept while a symbol is shown.
    void setSymbol(QString symbol, QColor color)
    {
        m_symbol = std::move(symbol);
        m_symbolColor = color;
        update();
    }
    QSize sizeHint() const override { return QSize(100, 37); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(shape, isDown() ? m_fill.darker(115) : m_fill);
        if (!m_symbol.isEmpty()) {
            const QRectF mark(QPointF(0, 0), QSizeF(15, 15));
            // Moves the mark's centre onto the button's centre: in a 100 by 37 button the 15 by 15
            // mark starts at (42.5, 11).
            SymbolIcons::paint(painter, mark.translated(QRectF(rect()).center() - mark.center()), m_symbol,
                               m_symbolColor);
            return;
        }
        QFont font = this->font();
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor m_fill;
    QString m_symbol;
    QColor m_symbolColor;
};

/// The round close button in the sheet's corner.
class SheetCloseButton final : public ButtonBase {
public:
    explicit SheetCloseButton(QWidget* parent) : ButtonBase(parent)
    {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        setToolTip(StatsShareSheet::tr("Close"));
        setAccessibleName(StatsShareSheet::tr("Close"));
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, underMouse() ? 0.18f : 0.1f));
        painter.drawEllipse(QRectF(rect()));
        const QRectF mark(QPointF(0, 0), QSizeF(11, 11));
        SymbolIcons::paint(painter, mark.translated(QRectF(rect()).center() - mark.center()), QStringLiteral("xmark"),
                           QColor::fromRgbF(1, 1, 1, 0.6f));
    }
};

// Runs a modal save dialog and returns the chosen path, or an empty string on cancel. A name typed
// without an extension gets "png".
QString dialogSaveTarget(QWidget* parent, const QString& proposedName)
{
    // A Pictures folder that does not exist would open the dialog in the
    // program's working folder instead.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    QFileDialog dialog(parent, StatsShareSheet::tr("Save"), folder + QLatin1Char('/') + proposedName,
                       StatsShareSheet::tr("PNG image (*.png)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.setObjectName(QStringLiteral("StatsShareSaveDialog"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

StatsShareSheet::StatsShareSheet(RecordingStats stats, bool isAllTime, Actions actions, QWidget* parent)
    : WidgetBase(parent), m_stats(std::move(stats)), m_allTime(isAllTime), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("StatsShareSheet"));
    setFocusPolicy(Qt::StrongFocus);
    // Only the save target has a fallback. An unset share callback is checked in shareOnX instead.
    if (!m_actions.chooseSaveTarget)
        m_actions.chooseSaveTarget = dialogSaveTarget;
    m_card = new StatsShareCardContent(m_stats, this);
    m_save = new SheetButton(QColor::fromRgbF(1, 1, 1, 0.12f), tr("Save"), this);
    m_save->setObjectName(QStringLiteral("StatsShareSave"));
    m_share = new SheetButton(QColor::fromRgbF(0.29f, 0.45f, 0.97f), tr("Share on X"), this);
    m_share->setObjectName(QStringLiteral("StatsShareOnX"));
    m_close = new SheetCloseButton(this);
    m_close->setObjectName(QStringLiteral("StatsShareClose"));
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        // Let the click finish before the modal dialog takes over.
        QTimer::singleShot(0, this, &StatsShareSheet::saveImage);
    });
    connect(m_share, &QAbstractButton::clicked, this, &StatsShareSheet::shareOnX);
    connect(m_close, &QAbstractButton::clicked, this, &StatsShareSheet::closeRequested);
    // Comes after the children are created, because resizeEvent places them through these
    // pointers.
    resize(kSheetSize);
}

// Encodes in memory. A null image or a failed encoding gives an empty array, on which saveImage
// stops before asking for a target.
QByteArray StatsShareSheet::pngData(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? png : QByteArray();
}

// Uses the sheet's width, the width the card has on screen, so the picture breaks its lines the
// same way. It is drawn anew at 1080 pixels rather than grabbed from the widget.
QImage StatsShareSheet::renderCardImage() const
{
    return StatsShareCardContent::renderImage(m_stats, kSheetSize.width());
}

void StatsShareSheet::saveImage()
{
    const QByteArray png = pngData(renderCardImage());
    if (png.isEmpty())
        return;
    // The chooser may run its own event loop, as the default dialog does, and the sheet can be
    // deleted meanwhile. No member may be touched after the call until this pointer has been
    // checked.
    QPointer<StatsShareSheet> self(this);
    const QString path = m_actions.chooseSaveTarget(this, QStringLiteral("velmorandine-stats.png"));
    if (!self || path.isEmpty())
        return;
    if (!writePng(path, png)) {
        m_saveError = tr("The image could not be saved.");
        setToolTip(m_saveError);
        setCheckmark(false);
        update();
        return;
    }
    m_saveError.clear();
    setToolTip({});
    setCheckmark(true);
    // Each successful save gets its own number. With two saves one second apart, the first timer
    // finds 1 where the counter is 2 and leaves the check mark, so it stays the full two seconds
    // after the second save.
    const int generation = ++m_checkmarkGeneration;
    QTimer::singleShot(kCheckmarkMilliseconds, this, [this, generation] {
        if (generation == m_checkmarkGeneration)
            setCheckmark(false);
    });
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed or
// short write leaves an existing file as it was.
bool StatsShareSheet::writePng(const QString& path, const QByteArray& png)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        qCWarning(lcShareSheet) << "Saving the statistics image failed:" << file.errorString();
        return false;
    }
    return true;
}

void StatsShareSheet::setCheckmark(bool shown)
{
    m_checkmark = shown;
    // The header knows only QAbstractButton because SheetButton is local to this file. The cast
    // holds because the constructor creates m_save as a SheetButton.
    auto* save = static_cast<SheetButton*>(m_save);
    save->setSymbol(shown ? QStringLiteral("checkmark") : QString(), QColor(0x34, 0xC7, 0x59));
    save->setAccessibleName(shown ? tr("Saved") : tr("Save"));
}

void StatsShareSheet::shareOnX()
{
    if (m_actions.share)
        m_actions.share(pngData(renderCardImage()), m_allTime);
}

void StatsShareSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 22, 22);
    painter.fillPath(shape, Qt::black);
    if (!m_saveError.isEmpty()) {
        QFont font = this->font();
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(QColor(0xFF, 0x6B, 0x5E));
        // The message sits in the strip above the buttons: it starts 20 above Save and is 16 high,
        // which leaves a gap of 4.
        painter.drawText(QRectF(15, m_save->geometry().top() - 20, width() - 30, 16), Qt::AlignCenter, m_saveError);
    }
}

void StatsShareSheet::resizeEvent(QResizeEvent*)
{
    m_card->setGeometry(0, 0, width(), m_card->heightForWidth(width()));
    const int buttonHeight = 37;
    const int top = height() - 15 - buttonHeight;
    // Margins of 15 and a gap of 10 leave 219 of 259. Save gets 109 and Share the remaining 110,
    // so an odd pixel is not lost and Share ends exactly at the right margin.
    const int half = (width() - 30 - 10) / 2;
    m_save->setGeometry(15, top, half, buttonHeight);
    m_share->setGeometry(15 + half + 10, top, width() - 30 - 10 - half, buttonHeight);
    m_close->move(width() - 8 - m_close->width(), 8);
    // The card spans the full width at the top and would otherwise compete for the same corner.
    m_close->raise();
}

void StatsShareSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace velm

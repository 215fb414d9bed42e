#include "ui/kit/QuestionBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

#include <algorithm>

namespace velm {

namespace {

// Room in the title bar beside the title: the close button, the window
// menu's icon and the frame's margins, as the common window managers draw them.
constexpr int kTitleBarChrome = 140;
constexpr int kComfortableWidth = 360;
constexpr int kWidestBox = 560;

} // namespace

int questionBoxMinimumWidth(const QString& title)
{
    // Window managers add the application's name after the title.
    QString shown = title;
    if (const QString name = QGuiApplication::applicationDisplayName(); !name.isEmpty() && name != title)
        shown += QStringLiteral(" \u2014 ") + name;
    // Title bars draw in a bold face, often larger than the body text.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    const int titleWidth = QFontMetrics(font).horizontalAdvance(shown) + kTitleBarChrome;
    return std::clamp(titleWidth, kComfortableWidth, kWidestBox);
}

QMessageBox* makeQuestionBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& message)
{
    auto* box = new QMessageBox(icon, title, title, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(message);
    box->setWindowModality(Qt::WindowModal);
    // After the modality, which sets the box's own flags again. Without the
    // customise hint X11 window managers add minimise and maximise.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box sizes itself to its layout's minimum when shown: a spacer across
    // the grid keeps it wide enough. Added last, as setting the texts lays
    // the box out anew.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(questionBoxMinimumWidth(title), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    return box;
}

} // namespace velm

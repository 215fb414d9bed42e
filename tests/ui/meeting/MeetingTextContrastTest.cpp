// Text that people read keeps a contrast of 4.5:1 against what it is drawn
// on, in the light and the dark appearance: the unnamed speaker's chip and
// the transcript's times in the meeting window, and the secondary text of
// the application's palette (the onboarding's tagline and microphone label),
// and a link in the notes as the review window draws it.
#include "meeting/session/MeetingSession.h"
#include "shell/AppearanceService.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/transcript/TranscriptRowPainter.h"

#include <QColor>
#include <QPalette>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QWidget>

#include "support/EventLoop.h"
#include "support/GlyphContrast.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velm {
namespace {

double channel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

/// `over` painted with its alpha on the opaque `under`.
QColor composed(const QColor& over, const QColor& under)
{
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

double contrast(const QColor& text, const QColor& background)
{
    const QColor shown = composed(text, background);
    const double a = luminance(shown) + 0.05;
    const double b = luminance(background) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

constexpr double kSmallText = 4.5;

TEST(MeetingTextContrast, ReadTextKeepsFourAndAHalfToOneInBothAppearances)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        const QColor surface = MeetingStyle::color(MeetingStyle::Color::surface, scheme);

        // The unnamed speaker's chip: its label over the chip's own tint
        // (14 % of the label's colour) over the surface.
        const QColor ink = TranscriptRowPainter::speakerTint(Speaker{}, scheme);
        QColor tint = ink;
        tint.setAlphaF(ink.alphaF() * 0.14f);
        EXPECT_GE(contrast(ink, composed(tint, surface)), kSmallText) << "speaker chip";

        // The transcript's times.
        EXPECT_GE(contrast(MeetingStyle::color(MeetingStyle::Color::secondaryText, scheme), surface), kSmallText)
            << "transcript times";

        // Every text token over the surface and over the playback pill
        // (its tint over the surface): the timer, the pill's time and
        // speed, a done task, the dimmed and the faint lines.
        const QColor pill = composed(MeetingStyle::color(MeetingStyle::Color::pillTint, scheme), surface);
        using C = MeetingStyle::Color;
        const struct {
            C token;
            const char* what;
        } texts[] = {{C::primaryText, "primary"}, {C::secondaryText, "secondary"}, {C::tertiaryText, "timer, pill"},
                     {C::mediumInk, "medium"},    {C::dimmedText, "dimmed"},       {C::completedTaskInk, "done task"},
                     {C::notesInk, "notes"}};
        for (const auto& text : texts)
            for (const QColor& ground : {surface, pill})
                EXPECT_GE(contrast(MeetingStyle::color(text.token, scheme), ground), kSmallText)
                    << text.what << " on " << ground.name().toStdString();
    }
}

TEST(MeetingTextContrast, ThePalettesSecondaryTextAndLinksKeepFourAndAHalfToOne)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QPalette palette = dark ? AppearanceService::darkPalette() : AppearanceService::lightPalette();
        const QColor secondary = palette.color(QPalette::PlaceholderText);
        for (const QPalette::ColorRole ground : {QPalette::Window, QPalette::Base}) {
            SCOPED_TRACE(int(ground));
            EXPECT_GE(contrast(secondary, palette.color(ground)), kSmallText);
            EXPECT_GE(contrast(palette.color(QPalette::WindowText), palette.color(ground)), kSmallText);
            EXPECT_GE(contrast(palette.color(QPalette::Link), palette.color(ground)), kSmallText) << "links";
        }
    }
}

// A Markdown link in the notes or the summary, drawn by the notes editor on
// the window's colour (the panes' ground) and on the meeting surface.
TEST(MeetingTextContrast, ALinkInTheNotesReadsAtFourAndAHalfToOneAsDrawn)
{
    const QString text = QStringLiteral("See [the agenda](https://example.com/agenda) first");
    const QString label = QStringLiteral("the agenda");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QPalette palette = dark ? AppearanceService::darkPalette() : AppearanceService::lightPalette();
        const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
        for (const QColor& ground :
             {palette.color(QPalette::Window), MeetingStyle::color(MeetingStyle::Color::surface, scheme)}) {
            SCOPED_TRACE(ground.name().toStdString());
            velmomarkdown::LocalCommandBus bus; // outlives the editor
            QWidget host;
            QPalette hostPalette = palette;
            hostPalette.setColor(QPalette::Window, ground);
            host.setPalette(hostPalette);
            host.setAutoFillBackground(true);
            MeetingNotesEditorInputs in;
            in.text = text;
            in.documentId = QStringLiteral("link");
            in.dark = dark;
            in.readOnly = true;
            auto* notes = new MeetingNotesEditor(in, bus);
            auto* layout = new QVBoxLayout(&host);
            layout->addWidget(notes);
            host.resize(480, 120);
            host.show();

            MarkdownTextEdit& edit = notes->editor().textEdit();
            const auto labelAt = [&] { return int(edit.document()->toPlainText().indexOf(label)); };
            const auto styled = [&] {
                QTextCursor cursor(edit.document());
                cursor.setPosition(labelAt() + 1);
                return cursor.charFormat().isAnchor() && edit.isVisible();
            };
            ASSERT_TRUE(test::waitUntil(styled));
            // Only the label's glyphs: the body text around it reads darker.
            QTextCursor from(edit.document());
            from.setPosition(labelAt());
            QTextCursor to(edit.document());
            to.setPosition(labelAt() + int(label.size()));
            const QRect start = edit.cursorRect(from);
            const QRect shown =
                QRect(QPoint(start.right() + 1, start.top()), QPoint(edit.cursorRect(to).left() - 1, start.bottom()))
                    .translated(edit.viewport()->mapTo(&host, QPoint(0, 0)));
            ASSERT_GT(shown.width(), 10);
            const QImage picture = host.grab().toImage();
            EXPECT_GE(test::glyphContrast(picture, shown), kSmallText);
        }
    }
}

} // namespace
} // namespace velm

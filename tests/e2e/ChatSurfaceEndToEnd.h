// The fixture of the chat surface's end-to-end tests: the real application
// and the real hook program on a desktop of their own, with the steps a user
// takes to see and answer a request.
#pragma once

#include "DictationRun.h"
#include "ModeFixture.h"
#include "VelmorandineProcess.h"
#include "WindowFrameRecorder.h"
#include "WindowWatcher.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velm::test {

inline const QString kReplyField = QStringLiteral("Reply to the agent");

inline constexpr auto kAllow =
    R"({"hookSpecificOutput":{"decision":{"behavior":"allow","message":""},"hookEventName":"PermissionRequest"}})";

inline QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(VELM_E2E_BRONTEL_FIXTURES "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The frame of the first viewable window titled `name`, as the X server has it.
inline std::optional<QRect> windowFrame(const DictationDesktop& desktop, const QString& name)
{
    QByteArray output;
    if (desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QLatin1Char('^') + name, QStringLiteral("getwindowgeometry"), QStringLiteral("--shell")},
                    &output) != 0)
        return std::nullopt;
    QRect frame;
    for (const QByteArray& line : output.split('\n')) {
        const int equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const int value = line.mid(equals + 1).toInt();
        if (key == "X")
            frame.moveLeft(value);
        else if (key == "Y")
            frame.moveTop(value);
        else if (key == "WIDTH")
            frame.setWidth(value);
        else if (key == "HEIGHT")
            frame.setHeight(value);
    }
    return frame.isValid() ? std::optional<QRect>(frame) : std::nullopt;
}

class ChatSurfaceEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    }

    /// Starts the hook program for `agent` with a recorded event on its input.
    std::unique_ptr<QProcess> startHook(const QString& agent, const QString& event)
    {
        auto hook = std::make_unique<QProcess>();
        hook->setProcessEnvironment(run.desktop.environment());
        hook->setWorkingDirectory(run.desktop.home());
        hook->start(QStringLiteral(VELM_E2E_BRONTEL), {agent});
        if (!hook->waitForStarted())
            return nullptr;
        hook->write(fixture(event));
        hook->closeWriteChannel();
        return hook;
    }

    /// Starts the hook program for `agent` with `event` on its input.
    std::unique_ptr<QProcess> startHookWith(const QString& agent, const QByteArray& event)
    {
        auto hook = std::make_unique<QProcess>();
        hook->setProcessEnvironment(run.desktop.environment());
        hook->setWorkingDirectory(run.desktop.home());
        hook->start(QStringLiteral(VELM_E2E_BRONTEL), {agent});
        if (!hook->waitForStarted())
            return nullptr;
        hook->write(event);
        hook->closeWriteChannel();
        return hook;
    }

    /// A permission request of `session` for a command long enough for the wide panel.
    std::unique_ptr<QProcess> startLongRequest(const QString& session = QStringLiteral("c0ffee-2"))
    {
        QString command = QStringLiteral("echo");
        for (int i = 0; i < 60; ++i)
            command += QStringLiteral(" step-%1").arg(i);
        return startHookWith(
            QStringLiteral("claude"),
            QStringLiteral(R"({"session_id":"%1","cwd":"/srv/projects/demo","permission_mode":"default",)"
                           R"("hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"%2"}})")
                .arg(session, command)
                .toUtf8());
    }

    /// What of the viewable window titled `name` shows, as the X server cuts
    /// it (its bounding shape), in the window's coordinates.
    std::optional<QRect> shownPart(const QString& name) const
    {
        QByteArray id;
        if (run.desktop.run(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QLatin1Char('^') + name},
                            &id) != 0)
            return std::nullopt;
        QByteArray output;
        if (run.desktop.run(QStringLiteral("xwininfo"),
                            {QStringLiteral("-shape"), QStringLiteral("-id"),
                             QString::fromLatin1(id.split('\n').value(0).trimmed())},
                            &output) != 0)
            return std::nullopt;
        // "Window shape extents:  429x128+0+552"
        const QByteArray label = "Window shape extents:";
        const int at = int(output.indexOf(label));
        if (at < 0)
            return std::nullopt;
        const int from = at + int(label.size());
        const QByteArray extents = output.mid(from, output.indexOf('\n', from) - from).trimmed();
        const QList<QByteArray> parts = QByteArray(extents).replace('x', '+').split('+');
        if (parts.size() != 4)
            return std::nullopt;
        return QRect(parts[2].toInt(), parts[3].toInt(), parts[0].toInt(), parts[1].toInt());
    }

    /// Where on screen the pill draws: its window's cut where no
    /// compositor runs; else its window's own pixels that are not see-through.
    std::optional<QRect> pillDrawnFrame() const
    {
        const QString name = QStringLiteral("Mini recorder");
        const auto frame = windowFrame(run.desktop, name);
        const auto cut = shownPart(name);
        if (!frame)
            return std::nullopt;
        if (cut && cut->size() != frame->size())
            return cut->translated(frame->topLeft());
        const QImage own = WindowWatcher(run.desktop, name).grabAndKeep(QStringLiteral("mini-recorder-own.png"));
        QRect ink;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                if ((own.pixel(x, y) & 0xffffffu) != 0)
                    ink |= QRect(x, y, 1, 1);
        return ink.isEmpty() ? std::nullopt : std::optional<QRect>(ink.translated(frame->topLeft()));
    }

    /// The request is on screen: the chat surface stands above the recording window.
    ::testing::AssertionResult surfaceShown()
    {
        WindowWatcher surface(run.desktop, QStringLiteral("Agent"));
        if (!surface.waitViewable(true, 20000))
            return ::testing::AssertionFailure() << "the chat surface never appeared\n" << run.diagnosis();
        std::optional<QRect> panel, recording;
        const bool placed = waitUntil(
            [&] {
                panel = windowFrame(run.desktop, QStringLiteral("Agent"));
                recording = windowFrame(run.desktop, QStringLiteral("Recording"));
                return panel && recording && panel->bottom() + 1 + 8 == recording->top() &&
                       panel->left() == recording->left();
            },
            10000);
        if (!placed)
            return ::testing::AssertionFailure()
                   << "the chat surface is not 8 pixels above the recording window: panel "
                   << (panel ? QStringLiteral("%1,%2 %3x%4")
                                   .arg(panel->x())
                                   .arg(panel->y())
                                   .arg(panel->width())
                                   .arg(panel->height())
                                   .toStdString()
                             : "none")
                   << ", recording window "
                   << (recording ? QStringLiteral("%1,%2 %3x%4")
                                       .arg(recording->x())
                                       .arg(recording->y())
                                       .arg(recording->width())
                                       .arg(recording->height())
                                       .toStdString()
                                 : "none");
        return ::testing::AssertionSuccess();
    }

    /// The reply field under the surface, once it is on screen.
    std::optional<AtspiNode> replyField(qint64 processId = 0)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                const auto root = accessibility->application(processId ? processId : run.app->processId());
                found = root
                            ? accessibility->find(*root,
                                                  [&](const AtspiNode& node) {
                                                      return accessibility->name(node) == kReplyField &&
                                                             accessibility->hasState(node, AtspiClient::State::showing);
                                                  })
                            : std::nullopt;
                return found && !accessibility->screenExtents(*found).isEmpty();
            },
            10000);
        return found;
    }

    /// Clicks into the reply field, as the user does before typing (the
    /// field never takes the keyboard on its own), and waits until it has it.
    ::testing::AssertionResult focusReplyField()
    {
        const auto field = replyField();
        if (!field)
            return ::testing::AssertionFailure() << "no reply field on the accessibility bus";
        if (!run.keys->click(accessibility->screenExtents(*field).center()))
            return ::testing::AssertionFailure() << "the click could not be sent";
        if (!waitUntil([&] { return accessibility->hasState(*field, AtspiClient::State::focused); }, 10000))
            return ::testing::AssertionFailure() << "the clicked reply field never took the keyboard focus";
        // The field shows the focus as soon as its window asks the window
        // manager for the keyboard; the keys go there only once the window
        // manager has moved it, which on a busy machine comes later. Until
        // then a key still reaches the window that had the keyboard before.
        if (!waitUntil([&] { return focusedWindowName().startsWith(QStringLiteral("Recording")); }, 10000))
            return ::testing::AssertionFailure() << "the reply field shows the focus, but the keyboard stayed with \""
                                                 << focusedWindowName().toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }

    /// Types `text` into the focused reply field and waits until it shows it all.
    ::testing::AssertionResult typeReply(const QString& text)
    {
        const auto field = replyField();
        if (!field)
            return ::testing::AssertionFailure() << "no reply field on the accessibility bus";
        if (!run.keys->type(text))
            return ::testing::AssertionFailure() << "the keys could not be sent";
        QString shown;
        if (!waitUntil(
                [&] {
                    shown = accessibility->text(*field);
                    return shown == text;
                },
                20000))
            return ::testing::AssertionFailure() << "the reply field shows \"" << shown.toStdString()
                                                 << "\" after typing \"" << text.toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult pressSubmit()
    {
        if (!waitUntil([&] { return run.keys->isGrabbedElsewhere({QStringLiteral("Return")}); }, 20000))
            return ::testing::AssertionFailure() << "the submit key was never armed for the typed reply\n"
                                                 << run.diagnosis();
        if (!run.keys->press({QStringLiteral("Return")}))
            return ::testing::AssertionFailure() << "the key could not be sent";
        return ::testing::AssertionSuccess();
    }

    std::optional<AtspiNode> option(const QString& name)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                const auto root = accessibility->application(run.app->processId());
                found = root ? accessibility->findControl(*root, name) : std::nullopt;
                return found.has_value() && !accessibility->screenExtents(*found).isEmpty();
            },
            10000);
        return found;
    }

    /// The option's row on screen carries its text: pixels of more than the
    /// plate's colour where the accessibility bus places it.
    ::testing::AssertionResult optionIsDrawn(const QString& name)
    {
        const auto node = option(name);
        const auto panel = windowFrame(run.desktop, QStringLiteral("Agent"));
        if (!node || !panel)
            return ::testing::AssertionFailure() << "no option or no panel";
        QRect row = accessibility->screenExtents(*node).translated(-panel->topLeft());
        QSet<QRgb> colours;
        // The panel fades in: the probe waits for its pixels.
        waitUntil(
            [&] {
                const QImage pixels =
                    WindowWatcher(run.desktop, QStringLiteral("Agent")).grabAndKeep(QStringLiteral("chat-surface.png"));
                colours.clear();
                row = row.intersected(pixels.rect());
                for (int y = row.top(); y <= row.bottom(); ++y)
                    for (int x = row.left(); x <= row.right(); ++x)
                        colours.insert(pixels.pixel(x, y));
                return colours.size() >= 3;
            },
            5000);
        if (colours.size() < 3)
            return ::testing::AssertionFailure() << "the row of \"" << name.toStdString() << "\" shows "
                                                 << colours.size() << " colour(s): nothing drawn there";
        return ::testing::AssertionSuccess();
    }

    /// Clicks the option named `name` with the pointer, as the user does.
    ::testing::AssertionResult clickOption(const QString& name)
    {
        const auto node = option(name);
        if (!node)
            return ::testing::AssertionFailure()
                   << "no option \"" << name.toStdString() << "\" on the accessibility bus";
        const QRect extents = accessibility->screenExtents(*node);
        if (!run.keys->click(extents.center()))
            return ::testing::AssertionFailure() << "the click could not be sent";
        return ::testing::AssertionSuccess();
    }

    /// The message's text view (the one that also draws the code block's
    /// Copy label), once it shows `text`.
    std::optional<AtspiNode> messageView(const QString& text)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                const auto root = accessibility->application(run.app->processId());
                found = root
                            ? accessibility->find(*root,
                                                  [&](const AtspiNode& node) {
                                                      const QString shown = accessibility->text(node);
                                                      return shown.contains(text) &&
                                                             shown.contains(QStringLiteral("Copy")) &&
                                                             accessibility->hasState(node, AtspiClient::State::showing);
                                                  })
                            : std::nullopt;
                return found.has_value();
            },
            10000);
        return found;
    }

    /// The name of the window that has the X keyboard focus.
    QString focusedWindowName() const
    {
        QByteArray output;
        run.desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")},
                        &output);
        return QString::fromUtf8(output).trimmed();
    }

    /// The name of what has the keyboard focus inside the application.
    QString focusedName()
    {
        const auto root = accessibility->application(run.app->processId());
        const auto node = root ? accessibility->focused(*root) : std::nullopt;
        return node ? accessibility->name(*node) : QString();
    }

    /// Presses `keys` and waits until `name` has the focus.
    ::testing::AssertionResult pressAndFocus(const QStringList& keys, const QString& name)
    {
        if (!run.keys->press(keys))
            return ::testing::AssertionFailure() << "the keys could not be sent";
        QString now;
        if (!waitUntil(
                [&] {
                    now = focusedName();
                    return now == name;
                },
                10000))
            return ::testing::AssertionFailure()
                   << keys.join(QLatin1Char('+')).toStdString() << " left the focus on \"" << now.toStdString()
                   << "\" instead of \"" << name.toStdString() << "\"; the X focus is with \""
                   << focusedWindowName().toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }

    /// The user goes on in the terminal without clicking into it again: a
    /// space, an option's text, Return. The terminal must get them all.
    ::testing::AssertionResult keysReachTheTerminal(QString& typed)
    {
        if (!run.keys->press({QStringLiteral("space")}) || !run.keys->type(QStringLiteral("-la")) ||
            !run.keys->press({QStringLiteral("Return")}))
            return ::testing::AssertionFailure() << "the keys could not be sent";
        typed += QStringLiteral(" -la");
        if (!run.field->waitForText(typed, 20000))
            return ::testing::AssertionFailure()
                   << "the terminal got \"" << run.field->text().toStdString() << "\" instead of \""
                   << typed.toStdString() << "\"; the keyboard is with \"" << focusedWindowName().toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }

    /// Records the panel from its first frame until it has settled, then
    /// looks at every frame the user saw: the code block (the command's)
    /// never runs into the option rows; the bubble's own fill always lies
    /// between the block and the Yes row, as once settled.
    ::testing::AssertionResult codeBlockStaysAboveTheOptions(const QString& command)
    {
        WindowFrameRecorder recorder(run.desktop, QStringLiteral("Agent"));
        QRect yesBefore;
        qsizetype framesBefore = -1;
        const bool settled = recorder.record(20000, 30000, [&] {
            const auto root = accessibility->application(run.app->processId());
            const auto yes = root ? accessibility->findControl(*root, QStringLiteral("Yes")) : std::nullopt;
            const QRect extents = yes ? accessibility->screenExtents(*yes) : QRect();
            const bool still = !extents.isEmpty() && extents == yesBefore && recorder.frames().size() == framesBefore;
            yesBefore = extents;
            framesBefore = recorder.frames().size();
            return still;
        });
        if (!settled)
            return ::testing::AssertionFailure() << "the panel never showed or never settled\n" << run.diagnosis();
        const auto message = messageView(command);
        const auto yes = option(QStringLiteral("Yes"));
        if (!message || !yes || !accessibility->waitUntilStill(*yes))
            return ::testing::AssertionFailure() << "no settled message and Yes row on the accessibility bus";
        const auto panel = windowFrame(run.desktop, QStringLiteral("Agent"));
        const QImage settledFrame =
            WindowWatcher(run.desktop, QStringLiteral("Agent")).grabAndKeep(QStringLiteral("chat-surface-settled.png"));
        if (!panel || settledFrame.isNull())
            return ::testing::AssertionFailure() << "the settled panel could not be read";
        // Everything is placed from the panel's bottom edge, where the
        // bubble and its rows stay while the panel grows.
        const int bottom = panel->y() + panel->height();
        const QString shown = accessibility->text(*message);
        const QRect lastCharacter =
            accessibility->characterExtents(*message, int(shown.indexOf(command) + command.size() - 1));
        const int yesFromBottom = bottom - accessibility->screenExtents(*yes).top();
        // Inside the block's bottom padding, below its last line.
        const int codeFromBottom = bottom - (lastCharacter.bottom() + 3);
        constexpr int kGapRows = 12;
        const auto span = [](const QImage& image) {
            const int left = image.width() * 6 / 10;
            return std::pair{left, std::min(left + 24, image.width())};
        };
        const auto rowIs = [&](const QImage& image, int fromBottom, QRgb colour) {
            const int y = image.height() - fromBottom;
            if (y < 0 || y >= image.height())
                return false;
            const auto [left, right] = span(image);
            for (int x = left; x < right; ++x)
                if (image.pixel(x, y) != colour)
                    return false;
            return true;
        };
        const QRgb code = settledFrame.pixel(span(settledFrame).first, settledFrame.height() - codeFromBottom);
        if (lastCharacter.isEmpty() || !rowIs(settledFrame, codeFromBottom, code))
            return ::testing::AssertionFailure() << "no plain code block fill below the command's last line";
        for (int row = 1; row <= kGapRows; ++row)
            if (rowIs(settledFrame, yesFromBottom + row, code))
                return ::testing::AssertionFailure() << "even settled, the code block reaches the Yes row";
        for (const WindowFrameRecorder::Frame& frame : recorder.frames()) {
            for (int row = 1; row <= kGapRows; ++row) {
                if (rowIs(frame.pixels, yesFromBottom + row, code)) {
                    frame.pixels.save(QDir::current().absoluteFilePath(QStringLiteral("chat-surface-overlap.png")));
                    return ::testing::AssertionFailure()
                           << "the frame " << frame.sinceMapped << " ms after the first one has the code block "
                           << "running into the option rows (of " << recorder.frames().size() << " frames)";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    /// The panel's window on the accessibility bus.
    std::optional<AtspiNode> panelNode()
    {
        const auto root = accessibility->application(run.app->processId());
        if (!root)
            return std::nullopt;
        return accessibility->find(*root, [&](const AtspiNode& node) {
            return accessibility->name(node) == QStringLiteral("Agent") &&
                   accessibility->hasState(node, AtspiClient::State::showing) &&
                   accessibility->parent(node) == root;
        });
    }

    /// Every control the panel shows (its option rows and the header's
    /// buttons), by name, with its place on screen.
    QList<std::pair<QString, QRect>> panelControls()
    {
        QList<std::pair<QString, QRect>> controls;
        if (const auto panel = panelNode()) {
            accessibility->find(*panel, [&](const AtspiNode& node) {
                if (accessibility->hasState(node, AtspiClient::State::showing) &&
                    !accessibility->actionNames(node).isEmpty())
                    controls.append({accessibility->name(node), accessibility->screenExtents(node)});
                return false;
            });
        }
        return controls;
    }

    /// Every control the panel shows (each option row and the header's
    /// buttons) lies whole in the panel's shown part, where a click on it
    /// reaches it; with `name`, that one control.
    ::testing::AssertionResult controlsInSight(const QString& name = QString())
    {
        const auto panelFrame = windowFrame(run.desktop, QStringLiteral("Agent"));
        const auto shown = shownPart(QStringLiteral("Agent"));
        if (!panelFrame || !shown)
            return ::testing::AssertionFailure() << "the panel's window could not be read";
        const QRect visible = shown->translated(panelFrame->topLeft());
        const auto describe = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
        };
        int looked = 0;
        for (const auto& [control, area] : panelControls()) {
            if (!name.isEmpty() && control != name)
                continue;
            ++looked;
            if (area.isEmpty() || !visible.contains(area))
                return ::testing::AssertionFailure() << "\"" << control.toStdString() << "\" at " << describe(area)
                                                     << " is not whole in the shown panel " << describe(visible);
        }
        if (looked == 0)
            return ::testing::AssertionFailure() << "no control " << name.toStdString() << " in the panel";
        return ::testing::AssertionSuccess();
    }

    /// The request as the user reads it before answering: its title and the
    /// start of `command` lie on screen inside the panel, drawn (ink in the
    /// picture where the bus places them), above every option row; no
    /// control's area covers the title, the message's visible part or a
    /// visible character of the command; every control is whole in sight.
    /// Waits for the panel to settle.
    ::testing::AssertionResult requestIsReadable(const QString& title, const QString& command,
                                                 const QString& picture = QStringLiteral("chat-surface-request.png"))
    {
        const auto yes = option(QStringLiteral("Yes"));
        if (!yes || !accessibility->waitUntilStill(*yes))
            return ::testing::AssertionFailure() << "no settled Yes row\n" << run.diagnosis();
        const auto message = messageView(command);
        if (!message)
            return ::testing::AssertionFailure() << "no message view shows \"" << command.toStdString() << "\"";
        const auto panelFrame = windowFrame(run.desktop, QStringLiteral("Agent"));
        const auto shown = shownPart(QStringLiteral("Agent"));
        const auto panel = panelNode();
        if (!panelFrame || !shown || !panel)
            return ::testing::AssertionFailure() << "the panel's window could not be read";
        const QRect visible = shown->translated(panelFrame->topLeft());
        const auto titleNode = accessibility->find(*panel, [&](const AtspiNode& node) {
            return (accessibility->name(node) == title || accessibility->text(node) == title) &&
                   accessibility->hasState(node, AtspiClient::State::showing);
        });
        QRect titleRect = titleNode ? accessibility->screenExtents(*titleNode) : QRect();
        const QRect view = accessibility->screenExtents(*message);
        const QString text = accessibility->text(*message);
        // The message's own heading when no label shows the title.
        if (const int at = int(text.indexOf(title)); titleRect.isEmpty() && at >= 0)
            titleRect = accessibility->characterExtents(*message, at)
                            .united(accessibility->characterExtents(*message, at + int(title.size()) - 1));
        const int start = int(text.indexOf(command));
        QList<QRect> characters;
        for (int i = 0; start >= 0 && i < std::min<int>(int(command.size()), 400); ++i) {
            const QRect character = accessibility->characterExtents(*message, start + i);
            if (!command.at(i).isSpace() && character.intersects(view))
                characters.append(character.intersected(view));
        }
        const QList<std::pair<QString, QRect>> controls = panelControls();
        const QImage pixels = WindowWatcher(run.desktop, QStringLiteral("Agent")).grabAndKeep(picture);
        const auto describe = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
        };
        const auto inked = [&](const QRect& onScreen) {
            const QRect inPanel = onScreen.translated(-panelFrame->topLeft()).intersected(pixels.rect());
            QSet<QRgb> colours;
            for (int y = inPanel.top(); y <= inPanel.bottom(); ++y)
                for (int x = inPanel.left(); x <= inPanel.right(); ++x)
                    colours.insert(pixels.pixel(x, y));
            return colours.size() >= 3;
        };
        if (titleRect.isEmpty() || !visible.contains(titleRect))
            return ::testing::AssertionFailure()
                   << "the title \"" << title.toStdString() << "\" is at " << describe(titleRect)
                   << ", outside the shown panel " << describe(visible);
        if (characters.isEmpty() || !visible.contains(characters.first()) ||
            characters.first().height() < accessibility->characterExtents(*message, start).height())
            return ::testing::AssertionFailure()
                   << "the command's start is not in sight: its first character at "
                   << describe(accessibility->characterExtents(*message, start)) << ", the message shows "
                   << describe(view) << " of the panel's " << describe(visible);
        if (pixels.isNull() || !inked(titleRect) || !inked(characters.first()))
            return ::testing::AssertionFailure() << "the title or the command's start is not drawn (" << picture.toStdString()
                                                 << ")";
        for (const auto& [name, area] : controls) {
            // The message's own scroll bar is part of it.
            if (area.isEmpty() || view.contains(area))
                continue;
            if (area.intersects(titleRect) || area.intersects(view))
                return ::testing::AssertionFailure()
                       << "the control \"" << name.toStdString() << "\" at " << describe(area)
                       << " covers the title at " << describe(titleRect) << " or the message at " << describe(view);
            for (const QRect& character : characters)
                if (area.intersects(character))
                    return ::testing::AssertionFailure()
                           << "the control \"" << name.toStdString() << "\" at " << describe(area)
                           << " covers the command's character at " << describe(character);
        }
        const QRect yesRow = accessibility->screenExtents(*yes);
        if (!(characters.first().bottom() < yesRow.top() && titleRect.bottom() < yesRow.top()))
            return ::testing::AssertionFailure() << "the command's start at " << describe(characters.first())
                                                 << " is not above the Yes row at " << describe(yesRow);
        return controlsInSight();
    }

    static ::testing::AssertionResult answered(QProcess& hook, const QByteArray& expected)
    {
        if (!waitUntil([&] { return hook.state() == QProcess::NotRunning; }, 20000))
            return ::testing::AssertionFailure() << "the hook still waits";
        const QByteArray output = hook.readAllStandardOutput();
        if (hook.exitStatus() != QProcess::NormalExit || hook.exitCode() != 0)
            return ::testing::AssertionFailure()
                   << "the hook ended with " << hook.exitCode() << ": " << hook.readAllStandardError().toStdString();
        if (output != expected)
            return ::testing::AssertionFailure()
                   << "the hook wrote " << output.toStdString() << "\ninstead of " << expected.toStdString();
        return ::testing::AssertionSuccess();
    }

    DictationRun run;
    std::unique_ptr<AtspiClient> accessibility;
};

// The user chose the Mini recording window (the recorder pill): a request
// still shows, above the recording window, and is answered there.
class ChatSurfaceWithMiniWindowEndToEnd : public ChatSurfaceEndToEnd {
protected:
    void SetUp() override
    {
        run.writeMode = [](const DictationDesktop& desktop, quint16 port) {
            QString error = writeLoopbackSpeechMode(desktop, port);
            if (!error.isEmpty())
                return error;
            QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                               QSettings::IniFormat);
            defaults.setValue(QStringLiteral("isMinimized"), true);
            defaults.sync();
            return defaults.status() == QSettings::NoError ? QString() : QStringLiteral("could not write the defaults");
        };
        ChatSurfaceEndToEnd::SetUp();
    }
};

} // namespace velm::test

#include "app/InputServices.h"

#include <QGuiApplication>

#include "app/CoreServices.h"
#include "app/ModeServices.h"
#include "platform/linux/UnavailableFnComboTap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

namespace velm {

namespace {

double monotonicSeconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

PasteSettings pasteSettings(const UserDefaults& defaults, ModeManager& modes)
{
    PasteSettings settings;
    settings.clipboardBehaviour = defaults.stringValue(QStringLiteral("clipboardBehaviour"));
    settings.clipboardHistoryEnabled = defaults.boolValue(QStringLiteral("clipboardHistoryEnabled"));
    settings.simulateKeypressesEnabled = defaults.boolValue(QStringLiteral("simulateKeypressesEnabled"));
    settings.restoreClipboardTimeDelay = defaults.doubleValue(QStringLiteral("restoreClipboardTimeDelay"));
    settings.autoPaste = modes.activeMode().autoPaste.value_or(modes.autoPasteEnabled());
    return settings;
}

} // namespace

InputServices::InputServices(CoreServices& core, ModeServices& modes)
    : desktopSession(detectDesktopSession()), sessionInput(makeSessionInputBackends(desktopSession, core.defaults)),
      globalHotKeys(*sessionInput.hotKeys), keyOutput(*sessionInput.keyOutput),
      activeWindow(*sessionInput.activeWindow), frontmost(*sessionInput.frontmost), pasteboard(*sessionInput.pasteboard)
{
    keyboard = std::make_unique<KeyboardLayoutManager>(keyboardLayout);
    keyboardCache = std::make_unique<KeyboardLayoutCache>(*keyboard);
    focusedElements = std::make_unique<AtspiFocusedElementReader>(frontmost);
    accessibility = std::make_unique<AxManager>(frontmost, *focusedElements, *focusedElements, &accessibilityStatus);

    ownWrites = std::make_unique<ClipboardOwnWrites>(pasteboard);
    clipboard = std::make_unique<ClipboardManager>(*ownWrites, sessionInput.primarySelection.get());
    keystrokes = std::make_unique<CommandKeystrokes>(keyOutput, *keyboardCache, activeWindow);
    pasteboardManager = std::make_unique<PasteboardManager>(*ownWrites, *keystrokes, userActivity);
    accessibility->setSelectionCopies(pasteboardManager.get(), {});
    typer = std::make_unique<TextTyper>(keyboardLayout, keyOutput, *keystrokes, *ownWrites);
    typer->setPrimarySelection(sessionInput.primarySelection.get());
    pasteConfirmation = std::make_unique<PasteConfirmation>(activeWindow, *focusedElements, chromiumProbe);
    pasteKeys = std::make_unique<InputPasteKeys>(*keystrokes, *keyboardCache, *typer, *pasteConfirmation,
                                                 sessionInput.heldKeys(), sessionInput.pasteTargetFocus.get());
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        selectionOwners = std::make_unique<X11SelectionOwners>();
        pasteKeys->setSelectionOwners(selectionOwners.get());
    }
    // Our own windows are never where the user was typing; the onboarding's
    // practice field, shown while the onboarding has the recording, is the
    // one place a dictation of ours belongs.
    pasteKeys->setOwnWindowCheck([&activeWindow = activeWindow, &state = *core.state] {
        const auto window = activeWindow.activeWindow();
        if (!window || !window->processIdentifier || *window->processIdentifier != QCoreApplication::applicationPid())
            return false;
        return !state.onboardingShowsRecording();
    });
    paster = std::make_unique<ResultPaster>(*clipboard, *pasteKeys, [&defaults = core.defaults, &modes = *modes.modes] {
        return pasteSettings(defaults, modes);
    });
    fieldEdits = std::make_unique<FieldEditKeys>(keyMonitor);
    QObject::connect(fieldEdits.get(), &FieldEditKeys::edited, paster.get(), &ResultPaster::userEditedFocusedWindow);
    QObject::connect(fieldEdits.get(), &FieldEditKeys::controlKey, paster.get(), &ResultPaster::userPressedControlKey);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        pasteClicks = std::make_unique<X11GlobalClickMonitor>();
        paster->setClickMonitor(pasteClicks.get());
    }
}

InputServices::~InputServices() = default;

void InputServices::grabShortcuts(CoreServices& core)
{
    ShortcutManager::Environment environment{core.defaults,
                                             *keyboard,
                                             globalHotKeys,
                                             keyMonitor,
                                             [] { return std::make_unique<UnavailableFnComboTap>(); },
                                             &monotonicSeconds,
                                             sessionInput.hotKeysAvailable};
    // XInput2 on XWayland sees only XWayland windows' keys.
    environment.rawKeysReachEveryWindow = desktopSession.kind == DisplaySessionKind::x11;
    shortcuts = std::make_unique<ShortcutManager>(environment);
}

} // namespace velm

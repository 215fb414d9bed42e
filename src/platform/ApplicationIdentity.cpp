/*
 * Ties the bundle identifiers used as application names to the desktop file ids and window classes
 * the same applications carry on Linux. One constant table holds the links, and the lookups scan
 * it from the top, so a new entry needs no index or second list. They run from a desktop id or
 * window class to a bundle identifier, from a bundle identifier to its entry, or test a window
 * against one given application. Desktop ids lose their file suffix first and compare by exact
 * case; window classes ignore case.
 */
#include "platform/ApplicationIdentity.h"

#include <vector>

namespace velm {

namespace {

// Turns a desktop file name into the form the table lists. One suffix at most is cut, so
// "org.telegram.desktop.desktop" becomes "org.telegram.desktop", which is the listed id. A name
// without the suffix passes unchanged, and ".desktop" alone becomes empty, which the callers treat
// as no id.
QString withoutDesktopSuffix(QString id)
{
    // The 8 is the length of ".desktop" and must change together with it.
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    return id;
}

// Built once, on the first call, and constant from then on, so the pointers and spans handed out
// below stay good until the program exits. An entry with two empty lists can be found by its
// bundle identifier, but no desktop id or window class ever leads to it. The lookup by id or class
// takes the first hit, so an id or class listed twice would go to the upper entry.
const std::vector<ApplicationIdentityEntry>& table()
{
    // Desktop ids cover the distribution packages, the vendors' own packages
    // and Flatpak; window classes are what the applications set in WM_CLASS.
    static const std::vector<ApplicationIdentityEntry> entries{
        // Browsers
        {"com.google.Chrome", {"google-chrome", "com.google.Chrome"}, {"Google-chrome"}},
        {"com.google.Chrome.beta", {"google-chrome-beta"}, {"Google-chrome-beta"}},
        {"com.google.Chrome.dev", {"google-chrome-unstable"}, {"Google-chrome-unstable"}},
        {"com.google.Chrome.canary", {}, {}},
        {"org.chromium.Chromium",
         {"chromium", "chromium-browser", "org.chromium.Chromium"},
         {"Chromium", "chromium-browser"}},
        {"com.brave.Browser", {"brave-browser", "com.brave.Browser"}, {"Brave-browser"}},
        {"com.brave.Browser.beta", {"brave-browser-beta"}, {"Brave-browser-beta"}},
        {"com.brave.Browser.nightly", {"brave-browser-nightly"}, {"Brave-browser-nightly"}},
        {"com.microsoft.edgemac", {"microsoft-edge", "com.microsoft.Edge"}, {"Microsoft-edge"}},
        {"com.microsoft.edgemac.Beta", {"microsoft-edge-beta"}, {"Microsoft-edge-beta"}},
        {"com.microsoft.edgemac.Dev", {"microsoft-edge-dev"}, {"Microsoft-edge-dev"}},
        {"com.microsoft.edgemac.Canary", {}, {}},
        {"com.operasoftware.Opera", {"opera", "com.opera.Opera"}, {"Opera"}},
        {"com.operasoftware.OperaNext", {"opera-beta"}, {"Opera beta"}},
        {"com.operasoftware.OperaDeveloper", {"opera-developer"}, {"Opera developer"}},
        {"com.vivaldi.Vivaldi", {"vivaldi-stable", "com.vivaldi.Vivaldi"}, {"Vivaldi-stable"}},
        {"org.mozilla.firefox", {"firefox", "firefox-esr", "org.mozilla.firefox"}, {"firefox", "firefox-esr"}},
        {"org.mozilla.nightly", {"firefox-nightly"}, {"firefox-nightly"}},
        {"org.mozilla.firefoxdeveloperedition", {"firefox-developer-edition"}, {"firefox-developer-edition"}},
        {"com.apple.Safari", {}, {}},
        {"com.apple.SafariTechnologyPreview", {}, {}},
        {"company.thebrowser.Browser", {}, {}},
        {"company.thebrowser.dia", {}, {}},
        {"ai.perplexity.comet", {}, {}},
        {"com.kagi.kagimacOS", {}, {}},
        {"com.openai.atlas", {}, {}},
        {"com.SigmaOS.sigmaos", {}, {}},
        {"com.mighty.app", {}, {}},
        {"com.ghostbrowser.gb1", {}, {}},
        {"com.bookry.wavebox", {"wavebox"}, {"wavebox"}},
        {"com.pushplaylabs.sidekick", {}, {}},
        // Editors and IDEs
        {"com.microsoft.VSCode", {"code", "com.visualstudio.code"}, {"Code"}},
        {"com.microsoft.VSCodeInsiders", {"code-insiders"}, {"Code - Insiders"}},
        {"com.todesktop.230313mzl4w4u92", {"cursor"}, {"Cursor"}},
        // Desktop agent applications: Claude's Linux builds install "claude-desktop";
        // the Codex application and Grok Bot have no Linux version.
        {"com.anthropic.claudefordesktop", {"claude-desktop"}, {"Claude"}},
        {"com.openai.codex", {}, {}},
        {"com.anysphere.sand", {}, {}},
        {"com.exafunction.windsurf", {"windsurf"}, {"Windsurf"}},
        {"dev.zed.Zed", {"dev.zed.Zed", "zed"}, {"dev.zed.Zed", "Zed"}},
        {"com.sublimetext.4", {"sublime_text", "com.sublimetext.three"}, {"Sublime_text"}},
        {"com.jetbrains.intellij", {"jetbrains-idea"}, {"jetbrains-idea"}},
        {"com.jetbrains.intellij.ce", {"jetbrains-idea-ce"}, {"jetbrains-idea-ce"}},
        {"com.jetbrains.pycharm", {"jetbrains-pycharm"}, {"jetbrains-pycharm"}},
        {"com.jetbrains.pycharm.ce", {"jetbrains-pycharm-ce"}, {"jetbrains-pycharm-ce"}},
        {"com.jetbrains.WebStorm", {"jetbrains-webstorm"}, {"jetbrains-webstorm"}},
        {"com.jetbrains.goland", {"jetbrains-goland"}, {"jetbrains-goland"}},
        {"com.jetbrains.CLion", {"jetbrains-clion"}, {"jetbrains-clion"}},
        {"com.jetbrains.rider", {"jetbrains-rider"}, {"jetbrains-rider"}},
        {"com.google.android.studio", {"android-studio", "jetbrains-studio"}, {"jetbrains-studio"}},
        {"md.obsidian", {"obsidian", "md.obsidian.Obsidian"}, {"obsidian"}},
        {"com.apple.dt.Xcode", {}, {}},
        {"com.apple.TextEdit", {}, {}},
        {"com.apple.Notes", {}, {}},
        {"notion.id", {}, {}},
        {"com.openai.chat", {}, {}},
        // Terminals
        {"com.apple.Terminal", {}, {}},
        {"com.googlecode.iterm2", {}, {}},
        {"net.kovidgoyal.kitty", {"kitty"}, {"kitty"}},
        {"io.alacritty", {"Alacritty", "alacritty"}, {"Alacritty"}},
        {"com.github.wez.wezterm", {"org.wezfurlong.wezterm"}, {"org.wezfurlong.wezterm"}},
        {"com.mitchellh.ghostty", {"com.mitchellh.ghostty"}, {"com.mitchellh.ghostty"}},
        {"dev.warp.Warp-Stable", {"dev.warp.Warp"}, {"dev.warp.Warp"}},
        // Chat
        {"com.tinyspeck.slackmacgap", {"slack", "com.slack.Slack"}, {"Slack"}},
        {"com.hnc.Discord", {"discord", "com.discordapp.Discord"}, {"discord"}},
        {"ru.keepcoder.Telegram", {"org.telegram.desktop", "telegramdesktop"}, {"TelegramDesktop"}},
        {"org.whispersystems.signal-desktop", {"signal-desktop", "org.signal.Signal"}, {"Signal"}},
        {"net.whatsapp.WhatsApp", {}, {}},
        {"com.apple.MobileSMS", {}, {}},
        {"com.apple.mail", {}, {}},
        {"org.mozilla.thunderbird", {"thunderbird", "org.mozilla.Thunderbird"}, {"thunderbird"}},
        {"com.microsoft.Outlook", {}, {}},
        // Meetings
        {"us.zoom.xos", {"Zoom", "zoom", "us.zoom.Zoom"}, {"zoom"}},
        {"com.microsoft.teams", {"teams"}, {"Microsoft Teams - Preview"}},
        {"com.microsoft.teams2", {"teams-for-linux", "com.github.IsmaelMartinez.teams_for_linux"}, {"teams-for-linux"}},
        {"com.cisco.webexmeetingsapp", {"webex"}, {"Webex"}},
        {"com.apple.FaceTime", {}, {}},
        {"com.skype.skype", {"skypeforlinux", "com.skype.Client"}, {"Skype"}},
        // Office
        {"com.microsoft.Word", {}, {}},
        {"com.apple.iWork.Pages", {}, {}},
        {"org.libreoffice.script",
         {"libreoffice-writer", "libreoffice-startcenter", "org.libreoffice.LibreOffice"},
         {"libreoffice-writer", "libreoffice", "soffice"}},
        {"com.spotify.client", {"spotify", "com.spotify.Client"}, {"Spotify"}},
    };
    return entries;
}

} // namespace

// A view of the table itself, in table order and without a copy; entries with empty lists are
// included.
std::span<const ApplicationIdentityEntry> ApplicationIdentity::entries()
{
    return table();
}

// Compares the whole identifier by exact case. The pointer refers into the table, so the caller
// must not delete it; null means the identifier is not listed.
const ApplicationIdentityEntry* ApplicationIdentity::entry(const QString& bundleIdentifier)
{
    for (const ApplicationIdentityEntry& candidate : table())
        if (candidate.bundleIdentifier == bundleIdentifier)
            return &candidate;
    return nullptr;
}

// The desktop id goes first, through the whole table, and the window class decides only when the
// id is empty or unlisted. With "code.desktop" and the class "Slack" the answer is
// com.microsoft.VSCode, because the class is never looked at.
std::optional<QString> ApplicationIdentity::bundleIdentifier(const QString& desktopFileId, const QString& windowClass)
{
    const QString desktopId = withoutDesktopSuffix(desktopFileId);
    if (!desktopId.isEmpty())
        for (const ApplicationIdentityEntry& candidate : table())
            if (candidate.desktopFileIds.contains(desktopId))
                return candidate.bundleIdentifier;
    // Whole names are compared, so "google-chrome-beta" finds the beta entry and not the one for
    // "Google-chrome", although that stands above it. Ignoring case lets "code" match "Code".
    if (!windowClass.isEmpty())
        for (const ApplicationIdentityEntry& candidate : table())
            if (candidate.windowClasses.contains(windowClass, Qt::CaseInsensitive))
                return candidate.bundleIdentifier;
    return std::nullopt;
}

// Either name is enough here, and the desktop id has no precedence over the class. For
// "code.desktop" with the class "Slack" this is true for both com.microsoft.VSCode and
// com.tinyspeck.slackmacgap, while the lookup above names only the first. Use this to test for a
// known application, not to find out which one it is.
bool ApplicationIdentity::matches(const QString& bundleIdentifier, const QString& desktopFileId,
                                  const QString& windowClass)
{
    const ApplicationIdentityEntry* candidate = entry(bundleIdentifier);
    // An identifier outside the table matches nothing, even when the desktop id is spelled the
    // same.
    if (!candidate)
        return false;
    const QString desktopId = withoutDesktopSuffix(desktopFileId);
    // An empty id or class counts as unknown and cannot match by itself; with both empty the
    // answer is false.
    return (!desktopId.isEmpty() && candidate->desktopFileIds.contains(desktopId)) ||
           (!windowClass.isEmpty() && candidate->windowClasses.contains(windowClass, Qt::CaseInsensitive));
}

} // namespace velm

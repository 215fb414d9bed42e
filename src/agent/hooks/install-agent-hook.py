#!/usr/bin/env python3
"""Adds the hook entries that run brontel to a coding agent's own configuration.

    install-agent-hook.py <agent> <brontel>

<agent> is claude-code, codex or grok; <brontel> the absolute path of the hook
program. Every other entry of the configuration is kept, the file is replaced
atomically and only when something changes, so a second run changes nothing.
A file that does not hold a JSON object is left untouched and the run fails.
Nothing is fetched from the network. At the end the application is told
through its agent-installed link.
"""

import json
import os
import shlex
import subprocess
import sys
import tempfile

SIZE_LIMIT = 4 << 20

# Agent → (brontel's agent word, hook events and their tool matchers).
AGENTS = {
    "claude-code": ("claude", [("PreToolUse", "AskUserQuestion"), ("PermissionRequest", ""),
                               ("UserPromptSubmit", None), ("Stop", None)]),
    "codex": ("codex", [("SessionStart", None), ("PermissionRequest", None),
                        ("UserPromptSubmit", None), ("Stop", None)]),
    "grok": ("grok", [("SessionStart", None), ("PreToolUse", None), ("PermissionRequest", None),
                      ("UserPromptSubmit", None), ("Stop", None), ("SessionEnd", None)]),
}


class Refused(Exception):
    pass


def fail(message):
    print("install-agent-hook: " + message, file=sys.stderr)
    sys.exit(1)


def config_path(agent):
    home = os.path.expanduser("~")

    def agent_home(key, default):
        value = os.environ.get(key, "")
        return value if value else os.path.join(home, default)

    if agent == "claude-code":
        return os.path.join(home, ".claude", "settings.json")
    if agent == "codex":
        return os.path.join(agent_home("CODEX_HOME", ".codex"), "hooks.json")
    return os.path.join(agent_home("GROK_HOME", ".grok"), "hooks", "velmorandine-grok.json")


def read_config(path):
    """The file's JSON object, an empty one when there is no file."""
    if not os.path.lexists(path):
        return {}
    real = os.path.realpath(path)
    if not os.path.isfile(real):
        raise Refused(path + " is not a regular file")
    if os.path.getsize(real) > SIZE_LIMIT:
        raise Refused(path + " is too large")
    with open(real, "rb") as stream:
        data = stream.read(SIZE_LIMIT + 1)
    try:
        config = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        raise Refused(path + " is not valid JSON (" + str(error) + ")")
    if not isinstance(config, dict):
        raise Refused(path + " does not hold a JSON object")
    return config


def is_ours(command, word, ours):
    if command == ours:
        return True
    try:
        parts = shlex.split(command)
    except ValueError:
        return False
    return (len(parts) == 2 and parts[1] == word
            and os.path.basename(parts[0]).lower() == "brontel")


def add_hooks(config, word, events, command, path):
    """Adds or updates our entry per event; returns whether anything changed."""
    hooks = config.setdefault("hooks", {})
    if not isinstance(hooks, dict):
        raise Refused(path + ": \"hooks\" is not an object")
    changed = False
    for event, matcher in events:
        groups = hooks.setdefault(event, [])
        if not isinstance(groups, list):
            raise Refused(path + ": hooks of " + event + " are not a list")
        found = False
        for group in groups:
            if not isinstance(group, dict) or not isinstance(group.get("hooks"), list):
                continue
            for hook in group["hooks"]:
                if isinstance(hook, dict) and isinstance(hook.get("command"), str) \
                        and is_ours(hook["command"], word, command):
                    found = True
                    if hook["command"] != command:
                        hook["command"] = command
                        changed = True
        if not found:
            group = {}
            if matcher is not None:
                group["matcher"] = matcher
            group["hooks"] = [{"type": "command", "command": command}]
            groups.append(group)
            changed = True
    return changed


def write_atomically(path, config):
    real = os.path.realpath(path) if os.path.lexists(path) else path
    folder = os.path.dirname(real)
    os.makedirs(folder, exist_ok=True)
    mode = os.stat(real).st_mode & 0o7777 if os.path.exists(real) else 0o644
    descriptor, temporary = tempfile.mkstemp(prefix=".velmorandine-", dir=folder)
    try:
        with os.fdopen(descriptor, "w", encoding="utf-8") as stream:
            json.dump(config, stream, indent=2, ensure_ascii=False)
            stream.write("\n")
            stream.flush()
            os.fsync(stream.fileno())
        os.chmod(temporary, mode)
        os.replace(temporary, real)
    except BaseException:
        os.unlink(temporary)
        raise


def tell_application(agent):
    link = "velmorandine://agent-installed?agent=" + agent
    try:
        subprocess.run(["xdg-open", link], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30, check=False)
    except (OSError, subprocess.TimeoutExpired):
        print("install-agent-hook: could not open " + link, file=sys.stderr)


def main(arguments):
    if len(arguments) != 2 or arguments[0] not in AGENTS:
        fail("usage: install-agent-hook.py claude-code|codex|grok <brontel>")
    agent, brontel = arguments
    if not os.path.isabs(brontel) or not os.access(brontel, os.X_OK):
        fail(brontel + " is not an executable given by its absolute path")
    word, events = AGENTS[agent]
    path = config_path(agent)
    command = shlex.quote(brontel) + " " + word
    try:
        config = read_config(path)
        if add_hooks(config, word, events, command, path):
            write_atomically(path, config)
    except Refused as refusal:
        fail(str(refusal) + "; left untouched")
    except OSError as error:
        fail("cannot write " + path + ": " + error.strerror)
    tell_application(agent)


if __name__ == "__main__":
    main(sys.argv[1:])

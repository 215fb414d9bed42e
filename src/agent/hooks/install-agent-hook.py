#!/usr/bin/env python3
"""Adds the hook entries that run brontel to a coding agent's own configuration.

    install-agent-hook.py <agent> <brontel>

<agent> is claude-code, codex or grok; <brontel> the absolute path of the hook
program. Every other entry of the configuration is kept, the file is replaced
atomically and only when something changes, so a second run changes nothing.
The file is edited where the hooks go, never serialised again; the previous
version is kept beside it as <file>.velmorandine.bak; a backup an earlier run
left is kept as it is, since it holds the user's own file. An empty file reads
as an empty object. A link, a read-only
file, a file that is not strict JSON holding an object (duplicate keys, lone
surrogates, very deep nesting included) or one the agent wrote meanwhile is
left untouched and the run fails with one line on standard error.
Nothing is fetched from the network. At the end the application is told
through its agent-installed link.
"""

import json
import os
import re
import shlex
import stat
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


DEPTH_LIMIT = 200
BACKUP_SUFFIX = ".velmorandine.bak"
# Runs between reading the file and replacing it; lets tests play the agent
# writing the file meanwhile.
BEFORE_REPLACE_HOOK = "VELM_INSTALL_HOOK_TEST_BEFORE_REPLACE"


class Refused(Exception):
    pass


def one_line(text):
    """The message as one line the settings page can show."""
    return "".join(c if c.isprintable() else " " for c in text)


def fail(message):
    # The page has room for one short line: the home folder as "~".
    home = os.path.expanduser("~").rstrip("/")
    if home:
        message = message.replace(home + "/", "~/")
    print("install-agent-hook: " + one_line(message), file=sys.stderr)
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


# ---- a strict JSON reader that keeps every value's place in the text --------
#
# The agent's file is edited where the hooks go, never serialised again, so
# numbers, key order, white space and everything the agent's own parser
# accepts stay exactly as written.

WHITESPACE = re.compile(r"[ \t\n\r]*")
NUMBER = re.compile(r"-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?")
STRING = re.compile(r'"(?:[^"\\\x00-\x1f]|\\["\\/bfnrt]|\\u[0-9a-fA-F]{4})*"')
SURROGATE = re.compile("[\ud800-\udfff]")
LITERALS = ("true", "false", "null")


class Node:
    def __init__(self, kind, start):
        self.kind = kind          # "object", "array", "string" or "scalar"
        self.start = start
        self.end = start
        self.members = []         # object: (key, key start, value node)
        self.items = []           # array: value nodes
        self.text = None          # string: the decoded text

    def member(self, key):
        for name, _, value in self.members:
            if name == key:
                return value
        return None


class Reader:
    def __init__(self, text, path):
        self.text = text
        self.path = path
        self.pos = 0

    def where(self, pos):
        return "line %d" % (self.text.count("\n", 0, pos) + 1)

    def refuse(self, what, pos):
        raise Refused("%s %s at %s" % (self.path, what, self.where(pos)))

    def skip(self):
        self.pos = WHITESPACE.match(self.text, self.pos).end()

    def document(self):
        self.skip()
        root = self.value(0)
        self.skip()
        if self.pos != len(self.text):
            self.refuse("is not valid JSON: text after the end", self.pos)
        return root

    def value(self, depth):
        if depth > DEPTH_LIMIT:
            raise Refused("%s nests deeper than %d levels" % (self.path, DEPTH_LIMIT))
        text, pos = self.text, self.pos
        if pos >= len(text):
            self.refuse("is not valid JSON: it ends too early", pos)
        c = text[pos]
        if c == "{":
            return self.container(depth, "object", "}")
        if c == "[":
            return self.container(depth, "array", "]")
        if c == '"':
            return self.string()
        node = Node("scalar", pos)
        match = NUMBER.match(text, pos)
        if match and match.end() > pos:
            node.end = match.end()
        else:
            for literal in LITERALS:
                if text.startswith(literal, pos):
                    node.end = pos + len(literal)
                    break
            else:
                self.refuse("is not valid JSON", pos)
        self.pos = node.end
        return node

    def string(self):
        match = STRING.match(self.text, self.pos)
        if not match:
            self.refuse("is not valid JSON: a broken string", self.pos)
        node = Node("string", self.pos)
        node.end = match.end()
        token = match.group(0)
        node.text = json.loads(token) if "\\" in token else token[1:-1]
        # Escaped pairs are joined by now; what is left alone is no text.
        if "\\u" in token and SURROGATE.search(node.text):
            self.refuse("holds a lone UTF-16 surrogate (\\u%04x), which is not text" %
                        ord(SURROGATE.search(node.text).group(0)), self.pos)
        self.pos = node.end
        return node

    def container(self, depth, kind, close):
        node = Node(kind, self.pos)
        keys = set()
        self.pos += 1
        self.skip()
        if self.text.startswith(close, self.pos):
            self.pos += 1
            node.end = self.pos
            return node
        while True:
            if kind == "object":
                key_start = self.pos
                if not self.text.startswith('"', key_start):
                    self.refuse("is not valid JSON: a key is not a string", key_start)
                key = self.string().text
                if key in keys:
                    self.refuse('has the key "%s" twice in one object' % key[:60], key_start)
                keys.add(key)
                self.skip()
                if not self.text.startswith(":", self.pos):
                    self.refuse("is not valid JSON: no ':' after a key", self.pos)
                self.pos += 1
                self.skip()
                node.members.append((key, key_start, self.value(depth + 1)))
            else:
                node.items.append(self.value(depth + 1))
            self.skip()
            if self.text.startswith(",", self.pos):
                self.pos += 1
                self.skip()
                continue
            if self.text.startswith(close, self.pos):
                self.pos += 1
                node.end = self.pos
                return node
            self.refuse("is not valid JSON: expected ',' or '%s'" % close, self.pos)


# ---- edits that keep the file's own layout ---------------------------------

def line_indent(text, pos):
    """The white space that starts the line holding `pos`."""
    line = text.rfind("\n", 0, pos) + 1
    return WHITESPACE.match(text, line).group(0).replace("\n", "").replace("\r", "")


def indent_unit(text):
    """The file's smallest indent step; two spaces when it has none."""
    steps = [len(m.group(1)) for m in re.finditer(r"\n([ \t]+)\S", text)]
    if not steps:
        return "  "
    return ("\t" if "\n\t" in text else " ") * min(steps)


def render(value, indent, unit, multiline, newline):
    if not multiline:
        return json.dumps(value, ensure_ascii=False)
    return json.dumps(value, ensure_ascii=False, indent=unit).replace("\n", newline + indent)


def insertion(text, node, entries):
    """An edit adding `entries` (object: (key, value) pairs, array: values)
    at the end of the container `node`, in the container's own layout."""
    unit = indent_unit(text)
    newline = "\r\n" if "\r\n" in text else "\n"
    children = [value for _, start, value in node.members] if node.kind == "object" else node.items
    first_start = node.members[0][1] if node.kind == "object" and node.members else \
        (children[0].start if children else None)
    if children:
        multiline = "\n" in text[node.start:first_start]
        indent = line_indent(text, first_start) if multiline else ""
    else:
        multiline = "\n" in text.strip()
        indent = line_indent(text, node.start) + unit

    def entry(item):
        if node.kind == "object":
            key, value = item
            return json.dumps(key, ensure_ascii=False) + ": " + render(value, indent, unit, multiline, newline)
        return render(item, indent, unit, multiline, newline)

    rendered = [entry(item) for item in entries]
    if children:
        separator = "," + newline + indent if multiline else ", "
        return (children[-1].end, children[-1].end, separator + separator.join(rendered))
    if multiline:
        body = newline + indent + ("," + newline + indent).join(rendered) + newline + line_indent(text, node.start)
    else:
        body = ", ".join(rendered)
    return (node.start + 1, node.end - 1, body)


def is_ours(command, word, ours):
    if command == ours:
        return True
    try:
        parts = shlex.split(command)
    except ValueError:
        return False
    return (len(parts) == 2 and parts[1] == word
            and os.path.basename(parts[0]).lower() == "brontel")


def new_group(matcher, command):
    group = {}
    if matcher is not None:
        group["matcher"] = matcher
    group["hooks"] = [{"type": "command", "command": command}]
    return group


def hook_edits(text, root, word, events, command, path):
    """The edits that add or update our entry per event; none when the file
    already has them all."""
    if root.kind != "object":
        raise Refused(path + " does not hold a JSON object")
    hooks = root.member("hooks")
    if hooks is None:
        value = {event: [new_group(matcher, command)] for event, matcher in events}
        return [insertion(text, root, [("hooks", value)])]
    if hooks.kind != "object":
        raise Refused(path + ": \"hooks\" is not an object")
    edits = []
    missing = []
    for event, matcher in events:
        groups = hooks.member(event)
        if groups is None:
            missing.append((event, [new_group(matcher, command)]))
            continue
        if groups.kind != "array":
            raise Refused(path + ": hooks of " + event + " are not a list")
        found = False
        for group in groups.items:
            entries = group.member("hooks") if group.kind == "object" else None
            if entries is None or entries.kind != "array":
                continue
            for hook in entries.items:
                current = hook.member("command") if hook.kind == "object" else None
                if current is None or current.kind != "string" or not is_ours(current.text, word, command):
                    continue
                found = True
                if current.text != command:
                    edits.append((current.start, current.end, json.dumps(command, ensure_ascii=False)))
        if not found:
            edits.append(insertion(text, groups, [new_group(matcher, command)]))
    if missing:
        edits.append(insertion(text, hooks, missing))
    return edits


def apply_edits(text, edits):
    for start, end, replacement in sorted(edits, key=lambda edit: edit[0], reverse=True):
        text = text[:start] + replacement + text[end:]
    return text


# ---- reading and replacing the file ----------------------------------------

def read_config(path):
    """(the file's bytes, its status) or (None, None) when there is none."""
    try:
        status = os.lstat(path)
    except FileNotFoundError:
        return None, None
    if stat.S_ISLNK(status.st_mode):
        raise Refused(path + " is a symbolic link; replace the link with the file it names, "
                      "or add the hooks by hand")
    if not stat.S_ISREG(status.st_mode):
        raise Refused(path + " is not a regular file")
    # The mode bits, not a write test: as root every write test passes.
    if not status.st_mode & stat.S_IWUSR:
        raise Refused(path + " is read-only")
    if status.st_size > SIZE_LIMIT:
        raise Refused(path + " is too large")
    descriptor = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    with os.fdopen(descriptor, "rb") as stream:
        opened = os.fstat(stream.fileno())
        if (opened.st_dev, opened.st_ino) != (status.st_dev, status.st_ino):
            raise Refused(path + " was replaced while it was read")
        data = stream.read(SIZE_LIMIT + 1)
    if len(data) > SIZE_LIMIT:
        raise Refused(path + " is too large")
    return data, opened


def unchanged_since(path, read_status):
    try:
        now = os.lstat(path)
    except FileNotFoundError:
        return read_status is None
    if read_status is None:
        return False
    return ((now.st_dev, now.st_ino, now.st_size, now.st_mtime_ns, now.st_mode)
            == (read_status.st_dev, read_status.st_ino, read_status.st_size, read_status.st_mtime_ns,
                read_status.st_mode))


def write_file(path, data, mode):
    """Writes `data` to a new file beside `path`; returns its name."""
    descriptor, temporary = tempfile.mkstemp(prefix=".velmorandine-", dir=os.path.dirname(path))
    try:
        with os.fdopen(descriptor, "wb") as stream:
            stream.write(data)
            stream.flush()
            os.fsync(stream.fileno())
        os.chmod(temporary, mode)
    except BaseException:
        os.unlink(temporary)
        raise
    return temporary


def keep_backup(path, original, mode):
    """Keeps the file as it was before the first install beside it."""
    backup = path + BACKUP_SUFFIX
    try:
        existing = os.lstat(backup)
    except FileNotFoundError:
        existing = None
    if existing is not None and stat.S_ISREG(existing.st_mode):
        # An earlier install's backup holds the user's own file; this run's
        # file is only that install's output.
        return
    if existing is not None and stat.S_ISDIR(existing.st_mode):
        raise Refused(backup + " is a folder; move it away to keep a backup")
    temporary = write_file(path, original, mode)
    try:
        os.replace(temporary, backup)
    except BaseException:
        os.unlink(temporary)
        raise


def replace_config(path, original, read_status, text):
    folder = os.path.dirname(path)
    os.makedirs(folder, exist_ok=True)
    mode = stat.S_IMODE(read_status.st_mode) if read_status else 0o644
    if original is not None:
        keep_backup(path, original, mode)
    temporary = write_file(path, text.encode("utf-8"), mode)
    try:
        hook = os.environ.get(BEFORE_REPLACE_HOOK)
        if hook:
            subprocess.run(["/bin/sh", "-c", hook], stdin=subprocess.DEVNULL, check=False)
        if not unchanged_since(path, read_status):
            raise Refused(path + " was changed by another program while the hooks were being added")
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def install(path, word, events, command):
    original, read_status = read_config(path)
    if not original:
        # No file, or an empty one (an agent's first run may leave it so): an empty object.
        value = {"hooks": {event: [new_group(matcher, command)] for event, matcher in events}}
        replace_config(path, original, read_status, json.dumps(value, indent=2, ensure_ascii=False) + "\n")
        return
    try:
        text = original.decode("utf-8")
    except UnicodeDecodeError as error:
        raise Refused(path + " is not UTF-8 text (byte %d)" % error.start)
    edits = hook_edits(text, Reader(text, path).document(), word, events, command, path)
    if edits:
        replace_config(path, original, read_status, apply_edits(text, edits))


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
        install(path, word, events, command)
    except Refused as refusal:
        fail(str(refusal) + "; left untouched")
    except OSError as error:
        fail("cannot write " + path + ": " + (error.strerror or str(error)) + "; left untouched")
    except Exception as error:  # one line for the page, never a traceback
        fail("could not add the hooks to " + path + " (" + type(error).__name__ + "); left untouched")
    tell_application(agent)


if __name__ == "__main__":
    main(sys.argv[1:])

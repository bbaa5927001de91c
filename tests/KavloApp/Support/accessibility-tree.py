#!/usr/bin/python3
"""Prints what a screen reader meets in one process: the accessibility tree its windows publish on
the AT-SPI bus, read back through pyatspi as an assistive technology reads it.

    accessibility-tree.py PID

One JSON object per line and per element, parents before their children:
    {"path": "0.3.1", "role": "push button", "name": "Search", "description": "...",
     "states": ["enabled", "focusable", ...], "children": 0, "text": "",
     "extents": [x, y, width, height], "object": "/org/a11y/atspi/accessible/12",
     "keyBindings": ["Ctrl+K"]}
The path counts child indices from the application (its windows are "0", "1", ...). "text" is what the
element's text interface holds (an editable field's or a selectable text's content), "extents" where
it stands on the screen, "object" the element's own address on the bus (one element met at two paths
has one address), "keyBindings" the keys a menu command's actions name (its shortcut).

Exit status 0 with the tree, 3 while no application of that process is on the bus yet (the caller
asks again), 2 on bad arguments.
"""

import json
import sys

import pyatspi

# How long one call waits for the window's process to answer: as long as the accessibility bus lets
# an answer wait (its reply limit, five minutes); the test bounds the whole read beyond that.
CALL_TIMEOUT_MS = 300000


def application_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def text_of(element):
    try:
        text = element.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, text.characterCount) or ""


def extents_of(element):
    try:
        box = element.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        return [0, 0, 0, 0]
    return [box.x, box.y, box.width, box.height]


# The roles of the commands a menu lists, the only controls the window draws a shortcut beside: asking
# every element for its actions' keys would double the round trips of a read.
COMMAND_ROLES = ("menu item", "check menu item", "radio menu item")


def key_bindings_of(element, role):
    if role not in COMMAND_ROLES:
        return []
    try:
        action = element.queryAction()
    except NotImplementedError:
        return []
    bindings = []
    for index in range(action.nActions):
        binding = action.getKeyBinding(index) or ""
        if binding:
            bindings.append(binding)
    return bindings


def walk(element, path, out):
    states = sorted(pyatspi.stateToString(state) for state in element.getState().getStates())
    count = element.childCount
    role = element.getRoleName()
    out.write(json.dumps({
        "path": path,
        "role": role,
        "name": element.name or "",
        "description": element.description or "",
        "states": states,
        "children": count,
        "text": text_of(element),
        "extents": extents_of(element),
        "object": element.path or "",
        "keyBindings": key_bindings_of(element, role),
    }) + "\n")
    for index in range(count):
        child = element.getChildAtIndex(index)
        if child is not None:
            walk(child, f"{path}.{index}" if path else str(index), out)


def main():
    if len(sys.argv) != 2 or not sys.argv[1].isdigit():
        print(__doc__, file=sys.stderr)
        return 2
    # On a loaded machine the window's process answers late; the library's own limit (under a
    # second) would then report a busy program as a broken tree.
    pyatspi.setTimeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS)
    application = application_of(int(sys.argv[1]))
    if application is None:
        return 3
    for index in range(application.childCount):
        window = application.getChildAtIndex(index)
        if window is not None:
            walk(window, str(index), sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())

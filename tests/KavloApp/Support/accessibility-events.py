#!/usr/bin/python3
"""Prints the focus changes a screen reader hears from one process: the AT-SPI "focus:" events, which
Qt's bridge sends with each "object:state-changed:focused" that Orca follows, read through pyatspi.

    accessibility-events.py PID

Writes "ready" once it listens, then one JSON object per line and per event from that process:
    {"type": "focus:", "role": "list item", "name": "...", "description": "..."}
It listens until its standard input closes, then stops listening, writes "done" and exits; exit
status 2 on bad arguments.
"""

import json
import sys

import pyatspi
from gi.repository import GLib

CALL_TIMEOUT_MS = 300000


def main():
    if len(sys.argv) != 2 or not sys.argv[1].isdigit():
        print(__doc__, file=sys.stderr)
        return 2
    pid = int(sys.argv[1])
    pyatspi.setTimeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS)

    def heard(event):
        if event.type.startswith("object:state-changed:focused") and event.detail1 != 1:
            return
        source = event.source
        try:
            if source is None or source.get_process_id() != pid:
                return
            line = {"type": event.type, "role": source.getRoleName(), "name": source.name or "",
                    "description": source.description or ""}
        except Exception:  # the element went while the event travelled
            return
        print(json.dumps(line), flush=True)

    # Listening for the focus events alone: Qt's bridge sends the state change with each (a screen
    # reader's "focused"), and a listener for every state change would have the window report each item
    # it hides, down to its teardown.
    events = ("focus:",)
    pyatspi.Registry.registerEventListener(heard, *events)

    def input_closed(channel, condition):
        pyatspi.Registry.deregisterEventListener(heard, *events)
        print("done", flush=True)
        pyatspi.Registry.stop()
        return False

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, input_closed)
    print("ready", flush=True)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())

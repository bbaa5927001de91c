#!/usr/bin/python3
"""Prints the focus changes a screen reader hears from one process: the AT-SPI "focus:" events, which
Qt's bridge sends with each "object:state-changed:focused" that Orca follows, read through pyatspi;
and the changes of an element's "selected" state the process sends (on which Orca says "selected"
after Space on a tab) and of its "invalid-entry" state (a field turning into error, or back), read off
the accessibility bus as they go by.

    accessibility-events.py PID

Writes "ready" once it listens, then one JSON object per line and per event from that process:
    {"type": "focus:", "role": "list item", "name": "...", "description": "..."}
    {"type": "object:state-changed:selected", "role": "page tab", "name": "Board", "description": "",
     "detail": 1}
    {"type": "object:state-changed:invalid-entry", "role": "text", "name": "Channel name", ...}
It listens until its standard input closes, then stops listening, writes "done" and exits; exit
status 2 on bad arguments.
"""

import json
import sys

import pyatspi
from gi.repository import Gio, GLib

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
            # Read as the event arrives, not as first met: this listener asks for no name changes, so
            # the bridge sends it none and a name kept from an earlier event (a composer that has since
            # turned to another conversation) would be stale.
            source.clear_cache()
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

    # The "selected" state changes are read off the accessibility bus as they pass, without asking the
    # registry for them (which would turn on every state change for good, as above): Qt's bridge sends
    # those that come from a selection event whether or not anyone has asked.
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    def read(sender, path, interface, member, arguments, reply):
        return bus.call_sync(sender, path, interface, member, arguments, GLib.VariantType(reply),
                             Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None).unpack()[0]

    def state_changed(connection, sender, path, interface, member, parameters):
        kind, detail = parameters.unpack()[0:2]
        if kind not in ("selected", "invalid-entry"):
            return
        try:
            pid_of_sender = read("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "GetConnectionUnixProcessID", GLib.Variant("(s)", (sender,)), "(u)")
            if pid_of_sender != pid:
                return
            role = read(sender, path, "org.a11y.atspi.Accessible", "GetRoleName", None, "(s)")
            name = read(sender, path, "org.freedesktop.DBus.Properties", "Get",
                        GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")), "(v)")
        except GLib.Error:  # the element went while the event travelled
            return
        print(json.dumps({"type": "object:state-changed:" + kind, "role": role, "name": name,
                          "description": "", "detail": detail}), flush=True)

    bus.signal_subscribe(None, "org.a11y.atspi.Event.Object", "StateChanged", None, None,
                         Gio.DBusSignalFlags.NONE, state_changed)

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

#!/usr/bin/python3
"""Prints what a screen reader finds of one program over the accessibility bus (AT-SPI).

Usage: atspi_tree.py APPLICATION-NAME
Reads the session bus from DBUS_SESSION_BUS_ADDRESS, waits up to 20 s for the application to
show its window, then prints one line per object below the application, depth first:
depth, role, name, description, value ("-" if it has none), the names of the objects that
label it, its text ("-" if it has none), the names of its actions (joined by ",") and their
key bindings (the non-empty ones, joined by "|"), separated by tabs. Exits 1 if the
application never appears.
"""
import sys
import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"
RELATION_LABELLED_BY = 2


def connect():
    session = dbus.SessionBus()
    bus = session.get_object("org.a11y.Bus", "/org/a11y/bus")
    return dbus.bus.BusConnection(bus.GetAddress(dbus_interface="org.a11y.Bus"))


class Tree:
    def __init__(self, bus):
        self.bus = bus

    def obj(self, ref):
        return self.bus.get_object(ref[0], ref[1], introspect=False)

    def prop(self, ref, interface, name):
        return self.obj(ref).Get(interface, name, dbus_interface=PROPERTIES)

    def name(self, ref):
        return str(self.prop(ref, ACCESSIBLE, "Name"))

    def children(self, ref):
        return [(str(n), str(p)) for n, p in self.obj(ref).GetChildren(dbus_interface=ACCESSIBLE)]

    def value(self, ref):
        try:
            return "%g" % float(self.prop(ref, "org.a11y.atspi.Value", "CurrentValue"))
        except dbus.DBusException:
            return "-"

    def text(self, ref):
        try:
            return str(self.obj(ref).GetText(0, -1, dbus_interface="org.a11y.atspi.Text"))
        except dbus.DBusException:
            return "-"

    def actions(self, ref):
        names, keys = [], []
        try:
            count = int(self.prop(ref, "org.a11y.atspi.Action", "NActions"))
        except dbus.DBusException:
            return "", ""
        for i in range(count):
            action = self.obj(ref)
            names.append(str(action.GetName(i, dbus_interface="org.a11y.atspi.Action")))
            key = str(action.GetKeyBinding(i, dbus_interface="org.a11y.atspi.Action"))
            if key:
                keys.append(key)
        return ",".join(names), "|".join(keys)

    def labels(self, ref):
        found = []
        for kind, targets in self.obj(ref).GetRelationSet(dbus_interface=ACCESSIBLE):
            if int(kind) == RELATION_LABELLED_BY:
                found += [self.name((str(n), str(p))) for n, p in targets]
        return ",".join(found)

    def lines(self, ref, depth=0):
        out = ["\t".join([str(depth), str(self.obj(ref).GetRoleName(dbus_interface=ACCESSIBLE)),
                          self.name(ref), str(self.prop(ref, ACCESSIBLE, "Description")),
                          self.value(ref), self.labels(ref), self.text(ref),
                          *self.actions(ref)])]
        for child in self.children(ref):
            out += self.lines(child, depth + 1)
        return out


def find_application(tree, wanted):
    registry = ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    for app in tree.children(registry):
        if tree.name(app) == wanted and tree.children(app):
            return app
    return None


def main():
    wanted = sys.argv[1]
    deadline = time.monotonic() + 20
    while True:
        try:
            tree = Tree(connect())
            app = find_application(tree, wanted)
            if app is not None:
                print("\n".join(tree.lines(app)[1:]))
                return 0
        except dbus.DBusException:
            pass  # the bus or the application is still starting
        if time.monotonic() > deadline:
            print("no application named %s on the accessibility bus" % wanted, file=sys.stderr)
            return 1
        time.sleep(0.1)


if __name__ == "__main__":
    sys.exit(main())

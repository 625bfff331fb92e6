#!/usr/bin/python3
"""Uses the running Vildaro as a screen reader would, through AT-SPI alone: every painted
button of the main window, the side menu, the settings and the About box is a push button
named by its caption with a Press action; Press opens the dialogs, closes them and ends the
program. Prints what it did; exits non-zero on the first thing that is not so."""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def nodes(acc):
    found = [acc]
    for i in range(acc.get_child_count()):
        child = acc.get_child_at_index(i)
        if child is not None:
            found.extend(nodes(child))
    return found


def application():
    for _ in range(100):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == "Vildaro":
                return app
        time.sleep(0.1)
    fail("no application Vildaro on the accessibility bus")


def actions(acc):
    iface = acc.get_action_iface()
    if iface is None:
        return []
    return [iface.get_action_name(i) for i in range(iface.get_n_actions())]


def find(role, name, timeout=5.0):
    """The first node with that role and name, waiting for it to appear."""
    end = time.time() + timeout
    while time.time() < end:
        for acc in nodes(application()):
            if acc.get_role_name() == role and acc.get_name() == name:
                return acc
        time.sleep(0.1)
    fail(f"no {role} named {name!r}")


def absent(role, name, timeout=5.0):
    end = time.time() + timeout
    while time.time() < end:
        if not any(a.get_role_name() == role and a.get_name() == name
                   for a in nodes(application())):
            return
        time.sleep(0.1)
    fail(f"the {role} {name!r} is still there")


def do(acc, action):
    names = actions(acc)
    name = acc.get_name()
    if action not in names:
        fail(f"{name!r} offers {names}, not {action}")
    # The answer comes at once, also for a press that opens a modal window.
    started = time.time()
    acc.get_action_iface().do_action(names.index(action))
    if time.time() - started > 2:
        fail(f"{action} on {name!r} kept the client waiting")
    print(f"{action}: {name}")


def buttons_are_buttons(names):
    for name in names:
        acc = find("push button", name)
        if acc.get_state_set().contains(Atspi.StateType.ENABLED) and "Press" not in actions(acc):
            fail(f"the enabled button {name!r} has no Press action")
    print("buttons: " + ", ".join(names))


def main():
    Atspi.init()
    buttons_are_buttons(["Nuovo", "Modifica", "Elimina", "Primo", "Precedente", "Successivo",
                         "Ultimo", "Configura", "Info", "Esci"])

    do(find("push button", "Info"), "Press")
    find("label", "Versione 1.0.0")
    do(find("push button", "OK"), "Press")
    absent("label", "Versione 1.0.0")

    do(find("push button", "Configura"), "Press")
    for name in ["Non eliminare (eliminazione manuale)", "Elimina automaticamente alla scadenza",
                 "Elimina automaticamente dopo"]:
        find("radio button", name)
    buttons_are_buttons(["OK", "Annulla", "Applica"])
    do(find("radio button", "Elimina automaticamente alla scadenza"), "Toggle")
    do(find("check box", "Esegui all'avvio"), "Toggle")
    do(find("push button", "OK"), "Press")
    absent("push button", "Applica")

    do(find("push button", "Esci"), "Press")


if __name__ == "__main__":
    main()

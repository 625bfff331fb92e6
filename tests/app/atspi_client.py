#!/usr/bin/python3
"""Uses the running Vildaro as a screen reader would, through AT-SPI alone: every painted
button of the main window, the side menu, the settings and the About box is a push button
named by its caption with a Press action; Press opens the dialogs, closes them and ends the
program. First, with real keys alone (xdotool) and AT-SPI to hear what has the focus, it reads
the appointment shown, opens the side menu's letters and saves a new appointment; it opens
"Configura" from the keyboard, a dialog transient for the main window.
Prints what it did; exits non-zero on the first thing that is not so."""

import datetime
import subprocess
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


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "100", *names], check=True)
    time.sleep(0.3)


def typed(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
    time.sleep(0.3)


def window_id(title):
    for _ in range(50):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    fail(f"no X window titled {title!r}")


def text_of(acc):
    iface = acc.get_text_iface()
    return iface.get_text(0, iface.get_character_count()) if iface is not None else None


def focused(timeout=3.0):
    """The one node that has the keyboard's focus."""
    end = time.time() + timeout
    while time.time() < end:
        for acc in nodes(application()):
            if acc.get_state_set().contains(Atspi.StateType.FOCUSED):
                return acc
        time.sleep(0.1)
    fail("nothing has the focus")


def expect_focus(role, name, text=None):
    acc = focused()
    if acc.get_role_name() != role or acc.get_name() != name:
        fail(f"the focus is on the {acc.get_role_name()} {acc.get_name()!r}, "
             f"not the {role} {name!r}")
    if text is not None and text_of(acc) != text:
        fail(f"{name!r} reads {text_of(acc)!r}, not {text!r}")
    print(f"focus: {role} {name!r}" + (f" reads {text!r}" if text is not None else ""))
    return acc


def expect_repetition(choice):
    """The focus on the drop-down "Ripetizione", which reads `choice` as a screen reader does:
    its name, and the item it shows."""
    acc = expect_focus("combo box", "Ripetizione")
    shown = [n for n in nodes(acc) if n.get_role_name() == "list item"
             and n.get_state_set().contains(Atspi.StateType.SELECTED)]
    names = [n.get_name() for n in shown]
    if names != [choice]:
        fail(f"'Ripetizione' shows {names}, not {choice!r}")
    print(f"Ripetizione reads {choice!r}")
    return acc


def window(role, name):
    app = application()
    for i in range(app.get_child_count()):
        child = app.get_child_at_index(i)
        if child is not None and child.get_name() == name:
            if child.get_role_name() != role:
                fail(f"the window {name!r} is a {child.get_role_name()}, not a {role}")
            return child
    fail(f"no window {name!r}")


def menu_order():
    main_window = window("frame", "Vildaro")
    return [n for n in (main_window.get_child_at_index(i).get_name()
                        for i in range(main_window.get_child_count()))
            if n in ("Configura", "Info", "Esci")]


def keyboard_path():
    today = datetime.date.today().strftime("%d/%m/%Y")
    window("frame", "Vildaro")
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id("Vildaro")], check=True)
    time.sleep(0.5)
    # The appointment shown, box by box, each named by what it holds.
    expect_focus("text", "Data", today)
    for name, text in [("Ora di inizio", "09:00"), ("Ora di fine", "10:30"),
                       ("Descrizione", "uno")]:
        keys("Tab")
        expect_focus("text", name, text)
    # The repetition: read, and in view mode not changed by the keys that change it.
    keys("Tab")
    expect_repetition("Nessuna")
    keys("Down", "End")
    expect_repetition("Nessuna")
    # The mode buttons, the arrow towards the next one, then the side menu's letters, each
    # opening as it takes the focus and closing as it loses it, read always as C, I, E.
    for name in ["Nuovo", "Modifica", "Elimina", "Successivo", "Ultimo"]:
        keys("Tab")
        expect_focus("push button", name)
    at_rest = None
    for name in ["Configura", "Info", "Esci"]:
        keys("Tab")
        button = expect_focus("push button", name)
        width = button.get_component_iface().get_size().x
        if width <= 20:
            fail(f"{name!r} has the focus but stays shut ({width} pixels wide)")
        if menu_order() != ["Configura", "Info", "Esci"]:
            fail(f"with {name!r} open the letters read {menu_order()}")
        at_rest = width
    print(f"menu: each letter opens on the focus (Esci {at_rest} pixels), order C, I, E")

    # Back to Nuovo; the date box takes the focus; a new appointment typed and saved.
    keys(*["shift+Tab"] * 7)
    expect_focus("push button", "Nuovo")
    keys("space")
    expect_focus("text", "Data", "")
    typed(today)
    keys("Tab", "Tab", "Tab")
    expect_focus("text", "Giorni di preavviso", "")
    typed("5")
    keys("Tab")
    expect_focus("text", "Descrizione", "")
    typed("scritto da tastiera")
    keys("Tab")
    expect_repetition("Nessuna")
    keys("End")
    expect_repetition("Ogni anno")
    keys("Tab")
    expect_focus("push button", "Salva")
    keys("space")
    find("push button", "Nuovo")
    print("saved from the keyboard: scritto da tastiera")

    # "Configura" from the keyboard: a dialog, transient for the main window so that window
    # managers keep it above it.
    for _ in range(20):
        if focused().get_name() == "Configura":
            break
        keys("Tab")
    expect_focus("push button", "Configura")
    keys("space")
    window("dialog", "Configura")
    main_id, dialog_id = window_id("Vildaro"), window_id("Configura")
    transient = subprocess.run(["xprop", "-id", dialog_id, "WM_TRANSIENT_FOR"],
                               capture_output=True, text=True).stdout
    if "#" not in transient or int(transient.split()[-1], 16) != int(main_id):
        fail(f"Configura is not transient for the main window: {transient.strip()}")
    keys("Escape")
    absent("push button", "Applica")
    print("Configura: a dialog transient for the main window")


def main():
    Atspi.init()
    keyboard_path()
    buttons_are_buttons(["Nuovo", "Modifica", "Elimina", "Primo", "Precedente", "Successivo",
                         "Ultimo", "Configura", "Info", "Esci"])

    do(find("push button", "Info"), "Press")
    window("dialog", "Info")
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

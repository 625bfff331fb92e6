#!/usr/bin/python3
"""Uses the running Vildaro as a screen reader would, through AT-SPI alone: every painted
button of the main window, the side menu, the settings and the About box is a push button
named by its caption with a Press action; Press opens the dialogs, closes them and ends the
program. First, with real keys alone (xdotool) and AT-SPI to hear what has the focus, it reads
the appointment shown, opens the side menu's letters and saves a new appointment; it opens
"Configura" from the keyboard, a dialog transient for the main window. What a screen reader
says is what it reads through AT-SPI: the focused object's name and description, and the
notifications that appear: after each arrow, Salva, Annulla and Elimina the appointment now
shown is announced (date, urgency, "2 di 3") with the focus kept in the window's row, the date
box tells the urgency and the position, a message box's label holds every line, the About box
is named with its title and version, and the settings dialog opens on the option in force.
With --parametri it only reads the box of a wrong argument, every line, and answers it.
Prints what it did; exits non-zero on the first thing that is not so."""

import datetime
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The notifications that appeared, in order: what a screen reader reads out as they show.
announced = []


def on_showing(event):
    try:
        if event.detail1 == 1 and event.source.get_role_name() == "notification":
            announced.append(event.source.get_name())
    except GLib.Error:
        pass


# The text put into the drop-down "Ripetizione", in order: a new choice, as a screen reader
# hears it.
inserted = []


def on_inserted(event):
    try:
        if event.source.get_role_name() == "combo box":
            inserted.append(event.any_data)
    except GLib.Error:
        pass


def pump(seconds):
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def expect_announcement(ending, containing=()):
    """The next notification, which must end with `ending` and hold each of `containing`."""
    end = time.time() + 5
    while time.time() < end and not announced:
        pump(0.1)
    if not announced:
        fail(f"nothing was announced (expected ...{ending!r})")
    said = announced.pop(0)
    if not said.endswith(ending) or any(c not in said for c in containing):
        fail(f"announced {said!r}, not ...{ending!r} with {list(containing)}")
    print(f"announced: {said}")
    return said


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
    pump(0.3)


def typed(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
    pump(0.3)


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


def read_by_runs(acc):
    """The text as a screen reader that reads a box run by run (orca) assembles it: the runs of
    attributes from the start, each from where the last one ended, must cover the whole text."""
    iface = acc.get_text_iface()
    count = iface.get_character_count()
    offset, pieces = 0, []
    while offset < count:
        _, start, end = iface.get_attribute_run(offset, False)
        if start > offset or end <= offset:
            fail(f"{acc.get_name()!r}: the attribute run at {offset} is {start}-{end}, "
                 f"of {count} characters")
        pieces.append(iface.get_text(offset, end))
        offset = end
    return "".join(pieces)


def focused(timeout=3.0):
    """The one node that has the keyboard's focus."""
    end = time.time() + timeout
    while time.time() < end:
        for acc in nodes(application()):
            if acc.get_state_set().contains(Atspi.StateType.FOCUSED):
                return acc
        time.sleep(0.1)
    fail("nothing has the focus")


def expect_focus(role, name, text=None, description=None):
    acc = focused()
    if acc.get_role_name() != role or acc.get_name() != name:
        fail(f"the focus is on the {acc.get_role_name()} {acc.get_name()!r}, "
             f"not the {role} {name!r}")
    if text is not None and text_of(acc) != text:
        fail(f"{name!r} reads {text_of(acc)!r}, not {text!r}")
    if text is not None and role == "text" and read_by_runs(acc) != text:
        fail(f"{name!r} read run by run is {read_by_runs(acc)!r}, not {text!r}")
    if description is not None and acc.get_description() != description:
        fail(f"{name!r} is described as {acc.get_description()!r}, not {description!r}")
    print(f"focus: {role} {name!r}" + (f" reads {text!r}" if text is not None else "")
          + (f", described {description!r}" if description is not None else ""))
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
    # A screen reader without the list's selection (orca with Qt) reads the box's text, the
    # choice selected whole.
    if text_of(acc) != choice or read_by_runs(acc) != choice:
        fail(f"'Ripetizione' reads {text_of(acc)!r}, not {choice!r}")
    iface = acc.get_text_iface()
    if iface.get_n_selections() != 1 or iface.get_selection(0).end_offset != len(choice):
        fail(f"'Ripetizione' does not have {choice!r} selected")
    print(f"Ripetizione reads {choice!r}")
    return acc


def alert_lines(title, lines):
    """The message box titled `title`: an alert whose label holds each of `lines`."""
    box = None
    for _ in range(50):
        app = application()
        for i in range(app.get_child_count()):
            child = app.get_child_at_index(i)
            if child is not None and child.get_name() == title \
                    and child.get_role_name() == "alert":
                box = child
        if box is not None:
            break
        pump(0.1)
    if box is None:
        fail(f"no alert {title!r}")
    text = "\n".join(n.get_name() for n in nodes(box) if n.get_role_name() == "label")
    missing = [line for line in lines if line not in text.split("\n")]
    if missing:
        fail(f"the alert {title!r} reads {text!r}: no line {missing}")
    print(f"alert {title!r} read whole: {len(lines)} lines")


def answer(title, back_to="Vildaro"):
    """Return to the box titled `title`, which has the keyboard once it has the X focus; then
    the X focus back to the window under it, as a window manager gives it (there is none)."""
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id(title)], check=True)
    keys("Return")
    if back_to:
        absent("alert", title)
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id(back_to)], check=True)
        pump(0.3)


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
    # The appointment shown, box by box, each named by what it holds; the date box tells how
    # urgent it is and where it stands in the view.
    expect_focus("text", "Data", today, "Urgenza: oggi, 1 di 2")
    for name, text in [("Ora di inizio", "09:00"), ("Ora di fine", "10:30"),
                       ("Descrizione", "uno")]:
        keys("Tab")
        expect_focus("text", name, text)
    # The repetition: read, and in view mode not changed by the keys that change it.
    keys("Tab")
    expect_repetition("Ogni settimana")
    keys("Down", "End")
    expect_repetition("Ogni settimana")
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
    # A date in no form: the box says every line of the forms.
    typed("123")
    keys(*["Tab"] * 6)
    expect_focus("push button", "Salva")
    keys("space")
    alert_lines("Errore", ["E' necessario immettere una data in uno dei seguenti formati:",
                           "gg", "gg/mm", "gg/mm/aaaa"])
    answer("Errore")
    expect_focus("push button", "Salva")
    keys(*["shift+Tab"] * 6)
    expect_focus("text", "Data", "123")
    keys("ctrl+a")
    typed(today)
    keys("Tab", "Tab", "Tab")
    expect_focus("text", "Giorni di preavviso", "")
    typed("5")
    keys("Tab")
    expect_focus("text", "Descrizione", "")
    typed("scritto da tastiera")
    keys("Tab")
    expect_repetition("Nessuna")
    # Each new choice is told as it shows.
    inserted.clear()
    keys("Down")
    expect_repetition("Ogni settimana")
    keys("End")
    expect_repetition("Ogni anno")
    pump(0.3)
    if inserted != ["Ogni settimana", "Ogni anno"]:
        fail(f"'Ripetizione' told the choices {inserted}, not Ogni settimana, Ogni anno")
    print("Ripetizione told each new choice")
    keys("Tab")
    expect_focus("push button", "Salva")
    announced.clear()
    keys("space")
    find("push button", "Nuovo")
    expect_announcement(", 1 di 3", [today, "Urgenza: oggi"])
    expect_focus("push button", "Nuovo")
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


def announcements():
    """The arrows, Annulla and Elimina from the keyboard, from "Configura" where the focus is:
    each announces the appointment now shown, and the focus stays in the row."""
    tomorrow = (datetime.date.today() + datetime.timedelta(days=1)).strftime("%d/%m/%Y")
    # No window manager gives the X focus back once the dialog is gone.
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id("Vildaro")], check=True)
    pump(0.3)
    expect_focus("push button", "Configura")
    keys("shift+Tab", "shift+Tab")
    expect_focus("push button", "Successivo")
    announced.clear()
    keys("space")
    expect_announcement(", 2 di 3", ["Urgenza: oggi"])
    expect_focus("push button", "Successivo")
    # The last row: ">" goes out, and the focus goes back along the row, not to the menu.
    keys("space")
    expect_announcement(", Urgenza: domani, 3 di 3", [tomorrow])
    expect_focus("push button", "Precedente")
    keys("shift+Tab")
    expect_focus("push button", "Primo")
    keys("space")
    expect_announcement(", Urgenza: oggi, 1 di 3")
    expect_focus("push button", "Successivo")
    keys("Tab")
    expect_focus("push button", "Ultimo")
    keys("space")
    expect_announcement(", Urgenza: domani, 3 di 3")
    expect_focus("push button", "Precedente")
    keys("space")
    expect_announcement(", 2 di 3")
    expect_focus("push button", "Precedente")
    # Modifica, then Annulla: the first row again, the focus on the button pressed.
    keys(*["shift+Tab"] * 3)
    expect_focus("push button", "Modifica")
    keys("space")
    expect_focus("text", "Data")
    keys(*["Tab"] * 7)
    expect_focus("push button", "Annulla")
    keys("space")
    expect_announcement(", Urgenza: oggi, 1 di 3")
    expect_focus("push button", "Modifica")
    # Elimina on the last row ("due", tomorrow), answered Yes with the box's default.
    keys(*["Tab"] * 3)
    expect_focus("push button", "Ultimo")
    keys("space")
    expect_announcement(", 3 di 3")
    keys(*["shift+Tab"] * 2)
    expect_focus("push button", "Elimina")
    keys("space")
    alert_lines("Conferma eliminazione", ["Il record corrente verrà eliminato. Continuare?"])
    answer("Conferma eliminazione")
    expect_announcement(", Urgenza: oggi, 1 di 2")
    expect_focus("push button", "Elimina")
    # Back to where the rest starts.
    keys(*["Tab"] * 3)
    expect_focus("push button", "Configura")


def parameter_box():
    alert_lines("Errore", ["E' stato specificato un parametro non valido.",
                           "I parametri validi sono:", "",
                           "[nessun parametro]     -     esecuzione normale",
                           "/new                                  -     modalità inserimento",
                           "/edit                                   -     modalità modifica"])
    answer("Errore", None)


def main():
    Atspi.init()
    listener = Atspi.EventListener.new(on_showing)
    listener.register("object:state-changed:showing")
    insertion = Atspi.EventListener.new(on_inserted)
    insertion.register("object:text-changed:insert")
    if sys.argv[1:] == ["--parametri"]:
        parameter_box()
        return
    keyboard_path()
    announcements()
    buttons_are_buttons(["Nuovo", "Modifica", "Elimina", "Primo", "Precedente", "Successivo",
                         "Ultimo", "Configura", "Info", "Esci"])

    do(find("push button", "Info"), "Press")
    # Named with its title and version, its credit line read whole: a screen reader reads a
    # dialog's name and its labels of three words or more.
    window("dialog", "Info: Vildaro, Versione 1.0.0")
    find("label", "Versione 1.0.0")
    find("label", "Sviluppato dal team Vildaro")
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
    # Opened again, the dialog has the focus on the option now in force.
    do(find("push button", "Configura"), "Press")
    expect_focus("radio button", "Elimina automaticamente alla scadenza")
    keys("Escape")
    absent("push button", "Applica")

    do(find("push button", "Esci"), "Press")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Compares, control by control, the three windows of the real program as drawn under Wayland
with Qt's own title bar against the same windows drawn on X11.

  confronta_finestre.py <folder>
  confronta_finestre.py --origine <folder> <name>   (the client area's corner on the screen)

The folder holds, for each window (main, config, info), <name>-x11.png (the client area, grabbed
from the X server) and <name>-wayland.png (the whole screen, from grim) with <name>-wayland.json
(the compositor's tree at that moment). The client area is found inside the Wayland window where
it matches the X11 picture best; then every control's rectangle must be the same to the pixel.
The pictures sopra-<control>-wayland.png and lasciato-<control>-wayland.png, taken with the
pointer over a control of the main window and after it left, must show the control highlighted
and then the whole window at rest again.
"""
import json
import sys

from PIL import Image

# The controls of each window, left, top, width, height in twips (15 twips are one pixel), with
# positions inside a frame already added to the frame's.
CONTROLLI = {
    "main": ("Vildaro", {
        "Frame1": (120, 120, 4335, 1695),
        "txtData": (360, 360, 1215, 285),
        "txtInizio": (1800, 360, 735, 285),
        "Label5": (2640, 360, 135, 255),
        "txtFine": (2880, 360, 735, 285),
        "Priorità": (3840, 360, 285, 285),
        "txtDescrizione": (360, 840, 3855, 735),
        "chkTutti": (120, 1680, 1215, 195),
        "Modalità(0)": (120, 1920, 735, 255),
        "Modalità(1)": (840, 1920, 735, 255),
        "Modalità(2)": (1680, 1920, 735, 255),
        "lblPos": (2520, 1920, 735, 255),
        "Record(0)": (3360, 1920, 255, 255),
        "Record(1)": (3720, 1920, 255, 255),
        "Record(2)": (4080, 1920, 255, 255),
        "Record(3)": (4320, 1920, 255, 255),
        "Menù(0)": (4560, 240, 255, 255),
        "Menù(1)": (4560, 600, 255, 255),
        "Menù(2)": (4560, 960, 255, 255),
    }),
    "config": ("Configura", {
        "Frame1": (120, 120, 4455, 1575),
        "chkElimina(0)": (240, 480, 3255, 255),
        "chkElimina(1)": (240, 840, 3255, 255),
        "chkElimina(2)": (240, 1200, 2655, 255),
        "txtGiorni": (2880, 1200, 495, 285),
        "Label1": (3480, 1220, 615, 255),
        "chkStartUp": (120, 1800, 1575, 255),
        "Pulsante(0)": (2520, 2160, 375, 255),
        "Pulsante(1)": (3000, 2160, 735, 255),
        "Pulsante(2)": (3840, 2160, 735, 255),
    }),
    "info": ("Info", {
        "Shape1": (0, 0, 4680, 735),
        "Image1": (120, 120, 480, 480),
        "Label1": (840, 120, 3735, 495),
        "Label2": (720, 840, 1935, 255),
        "Label3": (2760, 840, 1335, 255),
        "Label4": (120, 1200, 4455, 255),
        "Frame1": (0, 2280, 4680, 120),
        "Label8": (0, 2400, 2055, 255),
        "lblVersion": (3000, 2400, 1575, 255),
        "OK": (2093, 2760, 495, 255),
    }),
}


def finestra(albero, titolo):
    """The rectangle of the shown window with this title in the compositor's tree."""
    da_vedere = [albero]
    while da_vedere:
        nodo = da_vedere.pop()
        if nodo.get("name") == titolo and nodo.get("visible"):
            return nodo["rect"]
        da_vedere += nodo.get("nodes", []) + nodo.get("floating_nodes", [])
    return None


def scostamento(schermo, x11, rect):
    """Where inside the Wayland window the X11 client area matches best, and how well."""
    larghezza, altezza = x11.size
    campioni = [(x, y) for y in range(0, altezza, 3) for x in range(0, larghezza, 3)]
    attesi = [x11.getpixel(p) for p in campioni]
    migliore = None
    for dy in range(0, rect["height"] - altezza + 1):
        for dx in range(0, rect["width"] - larghezza + 1):
            ox, oy = rect["x"] + dx, rect["y"] + dy
            uguali = sum(schermo.getpixel((ox + x, oy + y)) == a
                         for (x, y), a in zip(campioni, attesi))
            if migliore is None or uguali > migliore[0]:
                migliore = (uguali, ox, oy)
    return migliore[1], migliore[2]


BLU = (0, 0, 255)


def passaggi(cartella, errori):
    """The pointer's passes over the main window: under the pointer the control's area holds the
    highlight's blue and differs from the window at rest; once the pointer has left, the whole
    window is as it was at rest again."""
    riposo = Image.open(f"{cartella}/main-wayland.png").convert("RGB")
    x11 = Image.open(f"{cartella}/main-x11.png").convert("RGB")
    with open(f"{cartella}/main-wayland.json", encoding="utf-8") as f:
        rect = finestra(json.load(f), "Vildaro")
    ox, oy = scostamento(riposo, x11, rect)
    # The area that changes under the pointer, in twips: "Nuovo" itself, "C" open to the left.
    aree = {"nuovo": (120, 1920, 735, 255), "c": (4560 - 900 + 255, 240, 900, 255)}
    for nome, (x, y, w, h) in aree.items():
        sopra = Image.open(f"{cartella}/sopra-{nome}-wayland.png").convert("RGB")
        lasciato = Image.open(f"{cartella}/lasciato-{nome}-wayland.png").convert("RGB")
        punti = [(ox + x // 15 + px, oy + y // 15 + py)
                 for py in range(h // 15) for px in range(w // 15)]
        blu = sum(sopra.getpixel(p) == BLU for p in punti)
        cambiati = sum(sopra.getpixel(p) != riposo.getpixel(p) for p in punti)
        if blu == 0 or cambiati == 0:
            errori.append(f"under the pointer {nome!r} is not highlighted ({blu} blue pixels, "
                          f"{cambiati} changed)")
        finestra_intera = [(rect["x"] + px, rect["y"] + py)
                           for py in range(rect["height"]) for px in range(rect["width"])]
        rimasti = [p for p in finestra_intera if lasciato.getpixel(p) != riposo.getpixel(p)]
        if rimasti:
            errori.append(f"after the pointer left {nome!r}, {len(rimasti)} pixels of the window "
                          f"are not as at rest, the first at {rimasti[0]}")
        print(f"{nome!r}: highlighted under the pointer ({blu} blue pixels), at rest after it")


def main():
    if sys.argv[1] == "--origine":
        # The client area's top left corner on the screen, for the pointer.
        cartella, nome = sys.argv[2], sys.argv[3]
        titolo = CONTROLLI[nome][0]
        schermo = Image.open(f"{cartella}/{nome}-wayland.png").convert("RGB")
        x11 = Image.open(f"{cartella}/{nome}-x11.png").convert("RGB")
        with open(f"{cartella}/{nome}-wayland.json", encoding="utf-8") as f:
            rect = finestra(json.load(f), titolo)
        print(*scostamento(schermo, x11, rect))
        return 0
    cartella = sys.argv[1]
    errori = []
    passaggi(cartella, errori)
    for nome, (titolo, controlli) in CONTROLLI.items():
        x11 = Image.open(f"{cartella}/{nome}-x11.png").convert("RGB")
        schermo = Image.open(f"{cartella}/{nome}-wayland.png").convert("RGB")
        with open(f"{cartella}/{nome}-wayland.json", encoding="utf-8") as f:
            rect = finestra(json.load(f), titolo)
        if rect is None:
            errori.append(f"{titolo}: no shown window under Wayland")
            continue
        ox, oy = scostamento(schermo, x11, rect)
        diversi_finestra = 0
        for controllo, twip in controlli.items():
            x, y, w, h = (t // 15 for t in twip)
            w, h = min(w, x11.width - x), min(h, x11.height - y)
            diversi = [(px, py) for py in range(y, y + h) for px in range(x, x + w)
                       if x11.getpixel((px, py)) != schermo.getpixel((ox + px, oy + py))]
            if diversi:
                diversi_finestra += 1
                px, py = diversi[0]
                errori.append(
                    f"{titolo} {controllo}: {len(diversi)} of {w * h} pixels differ from X11, "
                    f"the first at {px},{py}: {schermo.getpixel((ox + px, oy + py))} instead "
                    f"of {x11.getpixel((px, py))}")
        print(f"{titolo}: client area at {ox},{oy} under Wayland; "
              f"{len(controlli) - diversi_finestra} of {len(controlli)} controls as on X11")
    for e in errori:
        print(e, file=sys.stderr)
    return 1 if errori else 0


if __name__ == "__main__":
    sys.exit(main())

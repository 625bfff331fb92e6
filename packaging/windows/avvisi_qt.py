#!/usr/bin/env python3
"""The notices of the third-party code that the static Qt of the Windows programs carries in,
read from the attributions (qt_attribution.json) of Qt's own source tree: each one's name,
version, licence, copyright and licence text.

    avvisi_qt.py <qtbase source folder> <notices.txt>

Only what the programs link is listed: Qt Core, Gui and Widgets and the Windows platform plugin,
built as scripts/windows-toolchain.sh configures them (bundled PCRE2, HarfBuzz, zlib, libpng and
double-conversion; no FreeType, JPEG, OpenGL, Vulkan, D-Bus or network). An attribution that
names a part left out (another system's plugin, a disabled feature, the test library, which
only the tests link) is not. A listed one that the source tree lacks fails the run, so that a
new Qt cannot drop a notice unseen.
"""
import json
import pathlib
import sys

# By the attributions' Id. The features behind them, as Qt's configure reports them for this
# build: regularexpression (pcre2, with its JIT), harfbuzz, imageformat_png, textmarkdownreader
# (md4c), cborstreamreader (tinycbor), easingcurve, pdf (the sRGB profile and the glyph list it
# embeds), QCryptographicHash's algorithms, QHash's seed, the Unicode tables and locale data, and
# the raster engine's pieces (the gray rasterizer from FreeType, the image scaling, QRegion).
LINKED = [
    "pcre2",
    "pcre2-sljit",
    "harfbuzz-ng",
    "zlib",
    "libpng",
    "doubleconversion",
    "md4c",
    "tinycbor",
    "easing",
    "blake2",
    "md4",
    "md5",
    "sha1",
    "rfc6234",
    "sha3_endian",
    "sha3_keccak",
    "siphash",
    "unicode-character-database",
    "unicode-cldr",
    "grayraster",
    "smooth-scaling-algorithm",
    "xserverhelper",
    "icc-sRGB-color-profile",
    "aglfn",
]


def attributions(root):
    for path in sorted(root.glob("src/**/qt_attribution.json")):
        # Some of Qt's files hold line breaks inside their strings.
        data = json.loads(path.read_text(encoding="utf-8"), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            yield path.parent, entry


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: avvisi_qt.py <qtbase source folder> <notices.txt>")
    root = pathlib.Path(sys.argv[1])
    found = {e["Id"]: (folder, e) for folder, e in attributions(root) if "Id" in e}
    missing = [i for i in LINKED if i not in found]
    if missing:
        raise SystemExit(f"avvisi_qt: no attribution for {', '.join(missing)} in {root}")

    out = [
        "Componenti di terze parti contenuti in Qt",
        "=========================================",
        "",
        "I programmi Vildaro.exe, VildaroDb.exe e Setup.exe per Windows contengono, collegati in",
        "modo statico, i moduli Core, Gui e Widgets di Qt e il suo plugin per Windows (licenza LGPL",
        "versione 3: Qt-LGPL-3.0-only.txt). Qt a sua volta contiene il codice di terze parti",
        "elencato qui, ciascuno con la sua licenza; i testi sono quelli dei sorgenti di Qt.",
        "",
    ]
    for ident in LINKED:
        folder, e = found[ident]
        out += ["-" * 78, e.get("Name", ident)]
        if e.get("Version"):
            out.append(f"Versione: {e['Version']}")
        if e.get("QtUsage"):
            out.append(f"Uso in Qt: {' '.join(e['QtUsage'].split())}")
        out.append(f"Licenza: {e.get('License', 'non indicata')}")
        if e.get("Copyright"):
            out += [""] + e["Copyright"].strip().splitlines()
        files = e.get("LicenseFile") or []
        for name in [files] if isinstance(files, str) else files:
            text = (folder / name).read_text(encoding="utf-8", errors="replace")
            out += [""] + text.rstrip().splitlines()
        out.append("")
    pathlib.Path(sys.argv[2]).write_text("\r\n".join(out) + "\r\n", encoding="utf-8")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A pointer for a headless wlroots compositor (sway), which has no input device of its own:
a Wayland client of the virtual-pointer protocol (zwlr_virtual_pointer_manager_v1), through
libwayland-client alone. It reads commands from its standard input, one a line, and answers
each with "ok" once the compositor has had it:

  move X Y    the pointer to X, Y of the 800x600 output (or of the size given as arguments)
  click       a press and a release of the left button
  press       the left button pressed and held (a drag: moves, then release)
  release     the left button released

  puntatore_virtuale.py [WIDTH HEIGHT]
"""
import ctypes
import sys
import time

wl = ctypes.CDLL("libwayland-client.so.0")


class Message(ctypes.Structure):
    pass


class Interface(ctypes.Structure):
    pass


Message._fields_ = [("name", ctypes.c_char_p), ("signature", ctypes.c_char_p),
                    ("types", ctypes.POINTER(ctypes.POINTER(Interface)))]
Interface._fields_ = [("name", ctypes.c_char_p), ("version", ctypes.c_int),
                      ("method_count", ctypes.c_int), ("methods", ctypes.POINTER(Message)),
                      ("event_count", ctypes.c_int), ("events", ctypes.POINTER(Message))]

registry_interface = Interface.in_dll(wl, "wl_registry_interface")
seat_interface = Interface.in_dll(wl, "wl_seat_interface")


def types(*interfaces):
    array = (ctypes.POINTER(Interface) * max(1, len(interfaces)))()
    for i, interface in enumerate(interfaces):
        array[i] = ctypes.pointer(interface) if interface is not None else None
    return array


def messages(*entries):
    array = (Message * len(entries))()
    for i, (name, signature, kinds) in enumerate(entries):
        array[i].name, array[i].signature, array[i].types = name, signature, kinds
    return array


# The protocol's requests in their order, which gives each its opcode; neither interface has
# events that this client needs.
pointer_interface = Interface()
none5 = types(None, None, None, None, None)
pointer_requests = messages(
    (b"motion", b"uff", none5), (b"motion_absolute", b"uuuuu", none5),
    (b"button", b"uuu", none5), (b"axis", b"uuf", none5), (b"frame", b"", none5),
    (b"axis_source", b"u", none5), (b"axis_stop", b"uu", none5),
    (b"axis_discrete", b"uufi", none5), (b"destroy", b"", none5))
pointer_interface.name, pointer_interface.version = b"zwlr_virtual_pointer_v1", 1
pointer_interface.method_count, pointer_interface.methods = 9, pointer_requests
manager_interface = Interface()
manager_requests = messages(
    (b"create_virtual_pointer", b"?on", types(seat_interface, pointer_interface)),
    (b"destroy", b"", none5))
manager_interface.name, manager_interface.version = b"zwlr_virtual_pointer_manager_v1", 1
manager_interface.method_count, manager_interface.methods = 2, manager_requests

wl.wl_display_connect.restype = ctypes.c_void_p
wl.wl_display_connect.argtypes = [ctypes.c_char_p]
wl.wl_proxy_marshal_flags.restype = ctypes.c_void_p
wl.wl_proxy_add_listener.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
wl.wl_display_roundtrip.argtypes = [ctypes.c_void_p]
wl.wl_display_flush.argtypes = [ctypes.c_void_p]
u32 = ctypes.c_uint32
ptr = ctypes.c_void_p


def marshal(proxy, opcode, interface, version, *arguments):
    return wl.wl_proxy_marshal_flags(ptr(proxy), u32(opcode), interface, u32(version), u32(0),
                                     *arguments)


display = wl.wl_display_connect(None)
if not display:
    sys.exit("no Wayland display")
registry = marshal(display, 1, ctypes.pointer(registry_interface), 1, ptr(None))

found = {}
GLOBAL = ctypes.CFUNCTYPE(None, ptr, ptr, u32, ctypes.c_char_p, u32)
REMOVE = ctypes.CFUNCTYPE(None, ptr, ptr, u32)


def on_global(_data, _registry, name, interface, version):
    found[interface.decode()] = (name, version)


# Kept for the life of the connection: the library calls them.
on_global_c = GLOBAL(on_global)
on_remove_c = REMOVE(lambda *_: None)
listener = (ptr * 2)(ctypes.cast(on_global_c, ptr).value, ctypes.cast(on_remove_c, ptr).value)
wl.wl_proxy_add_listener(registry, listener, None)
wl.wl_display_roundtrip(display)
for needed in ("wl_seat", "zwlr_virtual_pointer_manager_v1"):
    if needed not in found:
        sys.exit(f"the compositor offers no {needed}")


def bind(interface_name, interface, version):
    name, _ = found[interface_name]
    return marshal(registry, 0, ctypes.pointer(interface), version, u32(name),
                   ctypes.c_char_p(interface_name.encode()), u32(version), ptr(None))


seat = bind("wl_seat", seat_interface, 1)
manager = bind("zwlr_virtual_pointer_manager_v1", manager_interface, 1)
pointer = marshal(manager, 0, ctypes.pointer(pointer_interface), 1, ptr(seat), ptr(None))
wl.wl_display_roundtrip(display)

width, height = (int(sys.argv[1]), int(sys.argv[2])) if len(sys.argv) > 2 else (800, 600)
start = time.monotonic()


def now():
    return u32(int((time.monotonic() - start) * 1000) & 0xFFFFFFFF)


BUTTON_LEFT = 0x110
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "move":
        marshal(pointer, 1, None, 1, now(), u32(int(words[1])), u32(int(words[2])), u32(width),
                u32(height))
        marshal(pointer, 4, None, 1)
    elif words[0] in ("click", "press", "release"):
        states = {"click": (1, 0), "press": (1,), "release": (0,)}[words[0]]
        for state in states:
            marshal(pointer, 2, None, 1, now(), u32(BUTTON_LEFT), u32(state))
            marshal(pointer, 4, None, 1)
    else:
        sys.exit(f"unknown command {words[0]!r}")
    wl.wl_display_roundtrip(display)
    print("ok", flush=True)

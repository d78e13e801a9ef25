"""The record screen's microphone and monitors, the logos, buttons and icons."""

import math

from svgkit import (OUTLINE, OUTLINE_W, DETAIL_W, WHITE, Doc, ellipse, path, rect, poly, blob,
                    flat, line, group, g, fmt, shadow)
from face import Eye, eye_open, eye_closed
from body import capsule, star

FONT = "DejaVu Sans, Verdana, sans-serif"


# ---------------------------------------------------------------- microphone

def microphone(d):
    metal, metal_s = "#c5cfd6", "#97a5b3"
    grille, grille_s = "#5b6275", "#444a5b"
    body_c, body_s = "#ff5a6e", "#d93a4f"
    skin, skin_s = "#ffd1b3", "#f0ad8a"
    cx = 180
    head_shape = rect(104, 70, 152, 200, 76)
    clip = d.clip(head_shape)
    mesh = "".join(line(f"M{x} 60 L{x} 280", w=2, color="#7b8396") for x in range(112, 256, 12))
    mesh += "".join(line(f"M100 {y} L260 {y}", w=2, color="#7b8396") for y in range(78, 276, 12))
    capsule_art = (blob(d, head_shape, grille, grille_s, shift=(-16, -12)) +
                   f'<g clip-path="{clip}">{mesh}</g>' +
                   head_shape(fill="none", stroke=OUTLINE, stroke_width=OUTLINE_W))
    band = rect(96, 196, 168, 34, 12)
    stand = (blob(d, rect(166, 300, 28, 100, 8), metal, metal_s, shift=(-5, 0)) +
             blob(d, ellipse(cx, 424, 84, 22), metal, metal_s, shift=(-10, -6),
                  highlight=(140, 416, 16, 4)))
    handle = blob(d, path("M124 260 L236 260 L222 318 C214 334 146 334 138 318 Z"), body_c, body_s,
                  shift=(-12, -6))
    body = group("micro-body", stand, handle, capsule_art,
                 blob(d, band, metal, metal_s, shift=(-8, -6), highlight=(120, 204, 12, 3)),
                 group("micro-recording-light",
                       blob(d, ellipse(cx, 296, 11), "#ff2d3d", "#c8102a", shift=(-3, -3),
                            highlight=(176, 292, 3.5, 2.5)) +
                       ellipse(cx, 296, 20)(fill="#ff2d3d", opacity=0.25),
                       hidden=True, pivot=(cx, 296)),
                 pivot=(cx, 424))
    eye_l, eye_r = (Eye(150, 150, 22, 26, iris="#3a86ff"), Eye(210, 150, 22, 26, iris="#3a86ff"))
    half = lambda e: (eye_open(d, e) +
                      flat(path(f"M{e.cx - e.rx - 1} {e.cy + 2} C{e.cx - e.rx - 1} {e.cy - e.ry - 6} "
                                f"{e.cx + e.rx + 1} {e.cy - e.ry - 6} {e.cx + e.rx + 1} {e.cy + 2} Z"),
                           grille_s, stroke_w=4))
    eyes = group("micro-eyes",
                 group("micro-eyes-open", eye_open(d, eye_l), eye_open(d, eye_r), hidden=True),
                 group("micro-eyes-blink", half(eye_l), half(eye_r), hidden=True),
                 group("micro-eyes-closed", eye_closed(eye_l, grille_s), eye_closed(eye_r, grille_s)),
                 pivot=(cx, 150))
    mouths = group("micro-mouth",
                   group("micro-mouth-sleep", flat(ellipse(cx, 212, 8, 6), "#5b1830", stroke_w=4)),
                   group("micro-mouth-awake", line("M160 206 Q180 226 200 206", w=OUTLINE_W),
                         hidden=True), pivot=(cx, 212))
    right_arm = group("micro-right-arm", blob(d, capsule(238, 280, 270, 340, 12), body_c, body_s,
                                               shift=(-3, -3)) +
                      blob(d, ellipse(272, 346, 16), skin, skin_s, shift=(-4, -4)),
                      pivot=(238, 280))
    hand_rest = (blob(d, capsule(122, 280, 92, 340, 12), body_c, body_s, shift=(-3, -3)) +
                 blob(d, ellipse(90, 346, 16), skin, skin_s, shift=(-4, -4)))
    hand_up = (blob(d, capsule(122, 280, 78, 210, 12), body_c, body_s, shift=(-3, -3)) +
               blob(d, ellipse(76, 200, 18), skin, skin_s, shift=(-4, -4)) +
               # a thumb up: ready, recording
               blob(d, rect(68, 168, 14, 28, 7), skin, skin_s, shift=(-2, 0)))
    left = group("micro-left-arm-and-hand",
                 group("micro-left-arm", blob(d, ellipse(122, 280, 15), body_c, body_s,
                                              shift=(-3, -3)), pivot=(122, 280)),
                 group("micro-left_hand", hand_rest, pivot=(122, 280)),
                 group("micro-left_hand_recording", hand_up, hidden=True, pivot=(122, 280)),
                 pivot=(122, 280))
    bx, by = 232, 214  # the sleep bubble grows out of the capsule's side
    bubble = lambda r, op=0.7: (ellipse(bx, by, r)(fill="#bfefff", opacity=op) +
                                ellipse(bx, by, r)(fill="none", stroke=OUTLINE, stroke_width=3.5) +
                                ellipse(bx - r * 0.35, by - r * 0.35, r * 0.25, r * 0.18)(fill=WHITE))
    burst = [
        bubble(26),
        g(bubble(28), transform=f"translate({bx} {by}) scale(1.2 0.85) translate({-bx} {-by})"),
        "".join(line(f"M{fmt(bx + 14 * math.cos(a))} {fmt(by + 14 * math.sin(a))} "
                     f"L{fmt(bx + 30 * math.cos(a))} {fmt(by + 30 * math.sin(a))}", w=4)
                for a in [math.radians(i * 45 + 10) for i in range(8)]),
        "".join(ellipse(bx + 32 * math.cos(a), by + 32 * math.sin(a), 4)(fill="#9fdcff")
                for a in [math.radians(i * 60) for i in range(6)]),
    ]
    zzz = "".join(f'<text x="{x}" y="{y}" font-family="{FONT}" font-weight="bold" '
                  f'font-size="{s}" fill="{WHITE}" stroke="{OUTLINE}" stroke-width="3" '
                  f'paint-order="stroke">z</text>' for x, y, s in ((262, 150, 26), (284, 118, 32),
                                                                 (310, 80, 40)))
    sleep = group("micro-sleep-bubble-explosion",
                  group("micro-sleep-bubble", bubble(22)),
                  *[group(f"micro-sleep-bubble-burst_{i}", f, hidden=True, pivot=(bx, by))
                    for i, f in enumerate(burst)],
                  group("micro-zzz", zzz, pivot=(280, 130)),
                  pivot=(bx, by))
    return [shadow(d, cy=430, rx=100), body, right_arm, left, eyes, mouths, sleep]


# ---------------------------------------------------------------- monitors

def monitor(d, kind):
    case, case_s = "#6c5ce7", "#5245c9"
    w, h = 300, 240
    body_shape = rect(20, 20, 260, 184, 36)
    screen = rect(48, 46, 204, 132, 22)
    screen_on = d.radial([(0, "#3b6b55", 1), (1, "#1b3a2f", 1)], r=0.75)
    legs = (flat(rect(70, 200, 22, 26, 6), case_s, stroke_w=4) +
            flat(rect(208, 200, 22, 26, 6), case_s, stroke_w=4))
    parts = [
        shadow(d, cx=150, cy=228, rx=110, ry=10),
        group("monitor-body",
              legs,
              blob(d, body_shape, case, case_s, shift=(-16, -12), highlight=(56, 32, 18, 5)),
              group("screen_off", flat(screen, "#1d1f2b", stroke_w=4) +
                    path("M64 64 Q100 54 130 58")(fill="none", stroke=WHITE, stroke_width=6,
                                                  stroke_linecap="round", opacity=0.25)),
              group("screen_on", flat(screen, screen_on, stroke_w=4) +
                    path("M64 64 Q100 54 130 58")(fill="none", stroke=WHITE, stroke_width=6,
                                                  stroke_linecap="round", opacity=0.25),
                    hidden=True),
              # the UI layer's area: a faint glass sheen exactly over the screen
              group("canvas", rect(56, 54, 188, 116, 16)(fill=WHITE, opacity=0.06),
                    pivot=(150, 112)),
              group("power_led_off", flat(ellipse(262, 190, 7), "#4b3f8f", stroke_w=3)),
              group("power_led_on", flat(ellipse(262, 190, 7), "#6fdc5a", stroke_w=3) +
                    ellipse(262, 190, 13)(fill="#6fdc5a", opacity=0.3), hidden=True),
              group("rec_led", flat(ellipse(38, 190, 7), "#ff2d3d", stroke_w=3) +
                    ellipse(38, 190, 13)(fill="#ff2d3d", opacity=0.3), hidden=True),
              pivot=(150, 226)),
    ]
    if kind == "time":
        parts.append(group("progress_bar_back", flat(rect(0, 0, 160, 14, 7), "#0f2219",
                                                     stroke_w=3), hidden=True,
                           transform="translate(70 150)"))
        parts.append(group("progress_bar_fill", rect(0, 0, 160, 14, 7)(fill="#ffcc3d"),
                           hidden=True, transform="translate(70 150)", pivot=(70, 157)))
    else:
        # One cell of the level meter; white so that the meter's on/off colours tint it.
        parts.append(group("cell", rect(0, 0, 20, 8, 3)(fill=WHITE), hidden=True,
                           transform="translate(140 108)"))
    return parts


# ---------------------------------------------------------------- logos

def logos(d):
    def word(x, y, text, size, fill, stroke=OUTLINE, sw=10, anchor="middle", spacing=0):
        return (f'<text x="{x}" y="{y}" text-anchor="{anchor}" font-family="{FONT}" '
                f'font-weight="bold" font-size="{size}" letter-spacing="{spacing}" fill="{fill}" '
                f'stroke="{stroke}" stroke-width="{sw}" stroke-linejoin="round" '
                f'paint-order="stroke">{text}</text>')
    # The app: a chirping puppet bird on a speech bubble, and the name.
    bubble = path("M60 40 L440 40 C470 40 480 60 480 80 L480 170 C480 190 470 210 440 210 "
                  "L170 210 L120 250 L130 210 L60 210 C30 210 20 190 20 170 L20 80 "
                  "C20 60 30 40 60 40 Z")
    bird = (blob(d, ellipse(96, 124, 52, 50), "#ffd23f", "#f2b31d", shift=(-10, -10),
                 highlight=(78, 98, 10, 6)) +
            flat(path("M142 112 L178 124 L142 138 Z"), "#ff8a2b", stroke_w=4) +
            eye_open(d, Eye(108, 110, 13, 15, iris="#3a86ff")) +
            flat(path("M74 74 C70 52 92 50 96 72 C100 54 120 60 108 78 Z"), "#ff5a6e", stroke_w=4))
    app = group("AppLogo",
                blob(d, bubble, "#ffffff", "#e4e9f2", shift=(-10, -10)),
                bird,
                word(318, 120, "Chirp", 70, "#ff5a6e"),
                word(318, 186, "Puppet", 58, "#3a86ff"),
                pivot=(250, 145))
    wendor = group("WendorLogo",
                   g(flat(path("M40 0 L80 23 L80 69 L40 92 L0 69 L0 23 Z"), "#2bb3a3", stroke_w=6) +
                     line("M16 30 L28 66 L40 40 L52 66 L64 30", w=8, color=WHITE),
                     transform="translate(30 330)"),
                   word(130, 396, "WENDOR", 54, OUTLINE, stroke="none", sw=0, anchor="start",
                        spacing=6),
                   pivot=(210, 376))
    mixer = group("MixerLogo",
                  blob(d, ellipse(80, 560, 46), "#2b1d2e", "#1a111c", shift=(0, 0)),
                  "".join(line(f"M{x} {560 - hh} L{x} {560 + hh}", w=8, color=c)
                          for x, hh, c in ((56, 10, "#7df9ff"), (72, 24, "#6fdc5a"),
                                           (88, 30, "#ffcc3d"), (104, 16, "#ff5a6e"))),
                  word(140, 552, "chirp", 40, OUTLINE, stroke="none", sw=0, anchor="start"),
                  word(140, 594, "MIXER ENGINE", 24, "#6c5ce7", stroke="none", sw=0,
                       anchor="start", spacing=2),
                  pivot=(200, 560))
    return [app, wendor, mixer]


# ---------------------------------------------------------------- buttons

def buttons(d):
    def rec(x, y, face_c, face_s, ring, gid, hidden=False, dashed=False):
        ring_attrs = dict(fill="none", stroke=ring, stroke_width=10)
        if dashed:
            ring_attrs["stroke_dasharray"] = "18 12"
        return group(gid,
                     ellipse(x, y, 96)(fill=WHITE),
                     ellipse(x, y, 96)(fill="none", stroke=OUTLINE, stroke_width=OUTLINE_W),
                     ellipse(x, y, 82)(**ring_attrs),
                     blob(d, ellipse(x, y, 64), face_c, face_s, shift=(-10, -10),
                          highlight=(x - 22, y - 26, 16, 10)),
                     hidden=hidden, pivot=(x, y))
    return [
        rec(110, 110, "#ff2d3d", "#c8102a", "#ffd0d6", "record_button"),
        rec(330, 110, "#ff2d3d", "#c8102a", "#ffd0d6", "record_button_pressed", hidden=True),
        # the stand-in shown before the microphone is ready: same shape, no life in it
        rec(550, 110, "#b9bfcc", "#9aa1b1", "#e4e9f2", "record_button_fake", dashed=True),
        # White bases that the background theme tints (themed images multiply their colour).
        group("button_round", flat(ellipse(110, 320, 48), WHITE, stroke_w=0.01), pivot=(110, 320)),
        group("button_pill", rect(200, 280, 240, 80, 40)(fill=WHITE), pivot=(320, 320)),
        group("panel", rect(480, 240, 200, 160, 28)(fill=WHITE), pivot=(580, 320)),
        group("topbar", rect(20, 430, 660, 60, 0)(fill=WHITE), pivot=(350, 460)),
        group("list_row", rect(20, 510, 400, 56, 14)(fill=WHITE), pivot=(220, 538)),
        group("playing_marker", flat(poly((450, 516), (450, 560), (486, 538)), "#6fdc5a",
                                     stroke_w=4), pivot=(466, 538)),
    ]


# ---------------------------------------------------------------- icons

ICON = 64
ICON_W = 6  # one stroke width for every icon


def icons(d):
    s = dict(w=ICON_W, color=WHITE)
    fill_w = lambda shape: shape(fill=WHITE)
    defs = {
        "more_options": line("M14 24 L32 42 L50 24", **s),
        "open_file": line("M8 18 L8 50 L56 50 L56 24 L30 24 L24 16 L10 16 Z", **s),
        "save": line("M12 10 L46 10 L54 18 L54 54 L12 54 Z", **s) +
                line("M22 10 L22 24 L42 24 L42 10", **s) + line("M20 54 L20 38 L46 38 L46 54", **s),
        "video": line("M6 20 L42 20 L42 46 L6 46 Z", **s) + line("M42 28 L58 18 L58 48 L42 38", **s),
        "info": line("M32 6 A26 26 0 1 1 31.9 6 Z", **s) + line("M32 28 L32 46", **s) +
                fill_w(ellipse(32, 18, 4.2)),
        "rate": star(32, 34, 27, inner=0.45)(fill="none", stroke=WHITE, stroke_width=ICON_W,
                                             stroke_linejoin="round"),
        "back": line("M52 32 L12 32 M28 14 L10 32 L28 50", **s),
        "play": path("M18 10 L52 32 L18 54 Z")(fill=WHITE, stroke=WHITE, stroke_width=ICON_W,
                                              stroke_linejoin="round"),
        "stop": rect(14, 14, 36, 36, 5)(fill=WHITE),
        "edit": line("M12 52 L14 40 L42 12 L52 22 L24 50 Z", **s) + line("M36 18 L46 28", **s),
        "delete": line("M10 16 L54 16 M24 16 L26 8 L38 8 L40 16", **s) +
                  line("M16 16 L20 56 L44 56 L48 16", **s) + line("M28 26 L28 46 M36 26 L36 46", **s),
        "load": line("M8 38 L8 54 L56 54 L56 38", **s) + line("M32 8 L32 40 M18 26 L32 40 L46 26",
                                                               **s),
        "close": line("M14 14 L50 50 M50 14 L14 50", **s),
        "share": line("M44 14 L18 32 L44 50", **s) + fill_w(ellipse(46, 14, 8)) +
                 fill_w(ellipse(16, 32, 8)) + fill_w(ellipse(46, 50, 8)),
        "checkbox_off": line("M10 10 L54 10 L54 54 L10 54 Z", **s),
        "checkbox_on": line("M10 10 L54 10 L54 54 L10 54 Z", **s) + line("M18 32 L28 42 L46 20", **s),
        "social_chat": line("M10 12 L54 12 L54 42 L30 42 L18 54 L20 42 L10 42 Z", **s) +
                       fill_w(ellipse(22, 27, 4)) + fill_w(ellipse(32, 27, 4)) +
                       fill_w(ellipse(42, 27, 4)),
        "social_photo": line("M8 12 L56 12 L56 52 L8 52 Z", **s) +
                        line("M8 46 L24 30 L36 42 L44 34 L56 46", **s) + fill_w(ellipse(42, 23, 5)),
    }
    out = []
    cols = 6
    for i, (name, art) in enumerate(defs.items()):
        x, y = (i % cols) * (ICON + 16) + 8, (i // cols) * (ICON + 16) + 8
        out.append(group(f"icon_{name}", art, transform=f"translate({x} {y})",
                         pivot=(x + 32, y + 32)))
    return out


def write_all(write):
    d = Doc("Microphone", layer="Microphone")
    write("micro/Microphone.svg", d.render("\n".join(microphone(d))))
    d = Doc("MonitorTime", 300, 240, origin=(150, 228))
    write("monitors/MonitorTime.svg", d.render("\n".join(monitor(d, "time"))))
    d = Doc("MonitorVu", 300, 240, origin=(150, 228))
    write("monitors/MonitorVu.svg", d.render("\n".join(monitor(d, "vu"))))
    d = Doc("Logos", 520, 640, origin=(260, 320))
    write("ui/Logos.svg", d.render("\n".join(logos(d))))
    d = Doc("Buttons", 700, 600, origin=(350, 300))
    write("ui/Buttons.svg", d.render("\n".join(buttons(d))))
    d = Doc("Icons", 6 * 80, 4 * 80, origin=(240, 160))
    write("ui/Icons.svg", d.render("\n".join(icons(d))))

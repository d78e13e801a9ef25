"""Eyes, blink sprites and the seven talk-level mouths every character carries."""

from svgkit import (OUTLINE, OUTLINE_W, DETAIL_W, MOUTH_DARK, TONGUE, TEETH, WHITE, ellipse,
                    path, rect, group, line, fmt, g)

MOUTH_OPEN = [0, 8, 14, 21, 28, 35, 42]      # inner height per talk level, at scale 1
MOUTH_WIDE = [0, 28, 33, 37, 41, 45, 48]     # width per talk level, at scale 1


class Eye:
    def __init__(self, cx, cy, rx, ry=None, iris="#4a3b8f", look=(0, 3), kind="round",
                 lid=None, glow=None):
        self.cx, self.cy, self.rx = cx, cy, rx
        self.ry = ry if ry is not None else rx * 1.15
        self.iris, self.look, self.kind = iris, look, kind
        self.lid = lid
        self.glow = glow


def eye_open(doc, e):
    cx, cy, rx, ry = e.cx, e.cy, e.rx, e.ry
    sclera = ellipse(cx, cy, rx, ry)
    if e.kind == "glow":  # a lamp eye: no pupil, a bright core
        core = ellipse(cx, cy, rx * 0.55, ry * 0.55)
        return (sclera(fill=e.iris) + core(fill=e.glow or WHITE, opacity=0.9) +
                ellipse(cx - rx * 0.3, cy - ry * 0.35, rx * 0.22, ry * 0.18)(fill=WHITE) +
                sclera(fill="none", stroke=OUTLINE, stroke_width=OUTLINE_W))
    if e.kind == "dot":  # small shiny bead eye
        return (sclera(fill=OUTLINE) +
                ellipse(cx - rx * 0.3, cy - ry * 0.35, rx * 0.32, ry * 0.3)(fill=WHITE) +
                ellipse(cx + rx * 0.3, cy + ry * 0.35, rx * 0.14, ry * 0.12)(fill=WHITE))
    lx, ly = e.look
    clip = doc.clip(sclera)
    iris = ellipse(cx + lx, cy + ly, rx * 0.66, ry * 0.66)(fill=e.iris)
    pupil = ellipse(cx + lx, cy + ly, rx * 0.36, ry * 0.38)(fill=OUTLINE)
    hl1 = ellipse(cx + lx - rx * 0.22, cy + ly - ry * 0.25, rx * 0.2, ry * 0.2)(fill=WHITE)
    hl2 = ellipse(cx + lx + rx * 0.2, cy + ly + ry * 0.22, rx * 0.09, ry * 0.09)(fill=WHITE)
    shade = ellipse(cx, cy - ry * 0.95, rx * 1.1, ry * 0.45)(fill="#c9c3dd", opacity=0.7)
    return (sclera(fill=WHITE) + f'<g clip-path="{clip}">{shade}{iris}{pupil}{hl1}{hl2}</g>' +
            sclera(fill="none", stroke=OUTLINE, stroke_width=OUTLINE_W))


def eye_closed(e, lid):
    cx, cy, rx, ry = e.cx, e.cy, e.rx, e.ry
    lid_shape = ellipse(cx, cy, rx + 0.5, ry + 0.5)
    lid_fill = lid_shape(fill=e.lid or lid) + lid_shape(fill="none", stroke=OUTLINE,
                                                         stroke_width=OUTLINE_W)
    # A relaxed closed eye: a soft downward curve with two lashes.
    y = cy + ry * 0.1
    curve = line(f"M{fmt(cx - rx * 0.85)} {fmt(y)} Q{fmt(cx)} {fmt(y + ry * 0.55)} "
                 f"{fmt(cx + rx * 0.85)} {fmt(y)}", w=OUTLINE_W * 0.9)
    lashes = (line(f"M{fmt(cx - rx * 0.7)} {fmt(y + ry * 0.12)} l{fmt(-rx * 0.22)} "
                   f"{fmt(ry * 0.22)}", w=DETAIL_W) +
              line(f"M{fmt(cx + rx * 0.7)} {fmt(y + ry * 0.12)} l{fmt(rx * 0.22)} "
                   f"{fmt(ry * 0.22)}", w=DETAIL_W))
    if e.kind == "dot":
        return line(f"M{fmt(cx - rx * 1.1)} {fmt(cy)} Q{fmt(cx)} {fmt(cy + ry)} "
                    f"{fmt(cx + rx * 1.1)} {fmt(cy)}", w=OUTLINE_W * 0.9)
    return lid_fill + curve + lashes


def eyes(doc, eye_list, lid):
    return (group("eyes_open", *[eye_open(doc, e) for e in eye_list]) + "\n" +
            group("eyes_closed", *[eye_closed(e, lid) for e in eye_list], hidden=True))


def mouth_shape(x, y, w, h):
    """An open cartoon mouth: a flat, slightly smiling top lip and a deep round bottom."""
    hw = w / 2
    d = (f"M{fmt(x - hw)} {fmt(y)} Q{fmt(x)} {fmt(y + h * 0.12)} {fmt(x + hw)} {fmt(y)} "
         f"C{fmt(x + hw)} {fmt(y + h * 1.25)} {fmt(x - hw)} {fmt(y + h * 1.25)} "
         f"{fmt(x - hw)} {fmt(y)} Z")
    return path(d)


def mouth(doc, level, x, y, s=1.0, kind="smile", dark=MOUTH_DARK, tongue=TONGUE,
          teeth=TEETH, fangs=False, lip=None):
    if kind == "grille":
        return grille_mouth(level, x, y, s)
    if kind == "beak":
        return beak_mouth(doc, level, x, y, s)
    if kind == "skull":
        return skull_mouth(level, x, y, s)
    if level == 0:
        w = 30 * s
        if kind == "flat":
            d = f"M{fmt(x - w / 2)} {fmt(y)} Q{fmt(x)} {fmt(y + 3 * s)} {fmt(x + w / 2)} {fmt(y)}"
        elif kind == "frown":
            d = f"M{fmt(x - w / 2)} {fmt(y + 5 * s)} Q{fmt(x)} {fmt(y - 6 * s)} {fmt(x + w / 2)} {fmt(y + 5 * s)}"
        else:
            d = f"M{fmt(x - w / 2)} {fmt(y - 2 * s)} Q{fmt(x)} {fmt(y + 12 * s)} {fmt(x + w / 2)} {fmt(y - 2 * s)}"
        out = line(d, w=OUTLINE_W)
        if fangs:
            out += fang_pair(x, y + (5 if kind != "frown" else 0) * s, s)
        return out
    w, h = MOUTH_WIDE[level] * s, MOUTH_OPEN[level] * s
    shape = mouth_shape(x, y - h * 0.15, w, h)
    clip = doc.clip(shape)
    inner = [shape(fill=dark)]
    if level >= 2:
        inner.append(ellipse(x, y + h * 0.95, w * 0.3, h * 0.42)(fill=tongue))
    if level >= 3:
        inner.append(rect(x - w / 2, y - h * 0.3, w, h * 0.28)(fill=teeth))
    out = inner[0] + f'<g clip-path="{clip}">{"".join(inner[1:])}</g>'
    out += shape(fill="none", stroke=OUTLINE, stroke_width=OUTLINE_W, stroke_linejoin="round")
    if fangs:
        out += fang_pair(x, y - h * 0.1, s)
    return out


def fang_pair(x, y, s):
    f = lambda fx: (f'<path d="M{fmt(fx - 4 * s)} {fmt(y)} L{fmt(fx)} {fmt(y + 9 * s)} '
                    f'L{fmt(fx + 4 * s)} {fmt(y)} Z" fill="{TEETH}" stroke="{OUTLINE}" '
                    f'stroke-width="2.5" stroke-linejoin="round"/>')
    return f(x - 9 * s) + f(x + 9 * s)


def grille_mouth(level, x, y, s):
    """A speaker grille: its slots light up from the middle as the voice gets louder."""
    w, h = 46 * s, (16 + 2.5 * level) * s
    body = rect(x - w / 2, y - h / 2, w, h, 6 * s)
    out = body(fill="#3a3f4f") + body(fill="none", stroke=OUTLINE, stroke_width=OUTLINE_W)
    slots = 5
    for i in range(slots):
        sx = x - w / 2 + 7 * s + i * (w - 14 * s) / (slots - 1)
        lit = abs(i - 2) < (level + 1) / 2
        hh = (h - 8 * s) * (0.35 + 0.65 * min(1, level / 5)) if lit else 4 * s
        col = "#7df9ff" if lit else "#5b6275"
        out += line(f"M{fmt(sx)} {fmt(y - hh / 2)} L{fmt(sx)} {fmt(y + hh / 2)}",
                    w=3.5 * s, color=col)
    return out


def beak_mouth(doc, level, x, y, s):
    """A duck bill: the lower half drops as the bill opens."""
    gap = [0, 5, 9, 13, 17, 21, 25][level] * s
    up = path(f"M{fmt(x - 34 * s)} {fmt(y)} C{fmt(x - 34 * s)} {fmt(y - 22 * s)} "
              f"{fmt(x + 34 * s)} {fmt(y - 22 * s)} {fmt(x + 34 * s)} {fmt(y)} "
              f"Q{fmt(x)} {fmt(y + 8 * s)} {fmt(x - 34 * s)} {fmt(y)} Z")
    lo = path(f"M{fmt(x - 28 * s)} {fmt(y + gap)} Q{fmt(x)} {fmt(y + gap + 4 * s)} "
              f"{fmt(x + 28 * s)} {fmt(y + gap)} C{fmt(x + 26 * s)} {fmt(y + gap + 18 * s)} "
              f"{fmt(x - 26 * s)} {fmt(y + gap + 18 * s)} {fmt(x - 28 * s)} {fmt(y + gap)} Z")
    out = ""
    if level > 0:
        inside = ellipse(x, y + gap * 0.6 + 3 * s, 24 * s, gap * 0.6 + 5 * s)
        out += inside(fill=MOUTH_DARK) + ellipse(x, y + gap + 2 * s, 12 * s, 5 * s)(fill=TONGUE)
    out += (lo(fill="#f08c1a") + lo(fill="none", stroke=OUTLINE, stroke_width=OUTLINE_W,
                                    stroke_linejoin="round"))
    out += (up(fill="#ffa92e") + ellipse(x - 12 * s, y - 10 * s, 9 * s, 3.5 * s)(
        fill=WHITE, opacity=0.45) + up(fill="none", stroke=OUTLINE, stroke_width=OUTLINE_W,
                                       stroke_linejoin="round"))
    out += (ellipse(x - 9 * s, y - 8 * s, 2.2 * s)(fill=OUTLINE) +
            ellipse(x + 9 * s, y - 8 * s, 2.2 * s)(fill=OUTLINE))
    return out


def skull_mouth(level, x, y, s):
    """Bone teeth: the jaw row drops with the talk level."""
    gap = [0, 4, 7, 10, 13, 16, 20][level] * s
    w = 40 * s
    out = ""
    if level > 0:
        out += rect(x - w / 2 + 2, y, w - 4, gap + 2, 4)(fill=MOUTH_DARK)
    for row, yy in ((0, y - 9 * s), (1, y + gap)):
        r = rect(x - w / 2, yy, w, 9 * s, 3 * s)
        out += r(fill="#f4efe1") + r(fill="none", stroke=OUTLINE, stroke_width=3.5)
        for i in range(1, 5):
            tx = x - w / 2 + i * w / 5
            out += line(f"M{fmt(tx)} {fmt(yy + 1)} L{fmt(tx)} {fmt(yy + 9 * s - 1)}", w=2.5)
    return out


def mouths(doc, x, y, s=1.0, kind="smile", **kw):
    return "\n".join(group(f"mouth_{k}", mouth(doc, k, x, y, s, kind, **kw), hidden=k != 0)
                     for k in range(7))


def face(doc, eye_list, lid, mx, my, ms=1.0, mouth_kind="smile", **kw):
    return eyes(doc, eye_list, lid) + "\n" + mouths(doc, mx, my, ms, mouth_kind, **kw)

"""Body pieces shared by the characters: legs, torsos, arms, heads, ears."""

import math

from svgkit import (OUTLINE, OUTLINE_W, DETAIL_W, WHITE, ellipse, path, rect, blob, flat,
                    line, fmt, g)

CX = 180


def legs(doc, col, shade, spread=30, top=392, bottom=450, w=30, shoe=None, shoe_shade=None):
    out = ""
    for sx in (-1, 1):
        x = CX + sx * spread
        leg = rect(x - w / 2, top, w, bottom - top - 8, w / 2.4)
        out += blob(doc, leg, col, shade, shift=(-5, 0))
        foot = ellipse(x + sx * 6, bottom - 9, w * 0.8, 11)
        out += blob(doc, foot, shoe or col, shoe_shade or shade, shift=(-4, -4),
                    highlight=(x + sx * 6 - 8, bottom - 14, 6, 2.5))
    return out


def bean(cx, top, bottom, w_top, w_bottom):
    """An egg-shaped torso, narrow at the shoulders and round at the hips."""
    h = bottom - top
    return path(
        f"M{fmt(cx)} {fmt(top)} "
        f"C{fmt(cx + w_top / 2)} {fmt(top)} {fmt(cx + w_bottom / 2)} {fmt(top + h * 0.35)} "
        f"{fmt(cx + w_bottom / 2)} {fmt(top + h * 0.7)} "
        f"C{fmt(cx + w_bottom / 2)} {fmt(bottom + h * 0.02)} {fmt(cx + w_bottom * 0.2)} "
        f"{fmt(bottom)} {fmt(cx)} {fmt(bottom)} "
        f"C{fmt(cx - w_bottom * 0.2)} {fmt(bottom)} {fmt(cx - w_bottom / 2)} "
        f"{fmt(bottom + h * 0.02)} {fmt(cx - w_bottom / 2)} {fmt(top + h * 0.7)} "
        f"C{fmt(cx - w_bottom / 2)} {fmt(top + h * 0.35)} {fmt(cx - w_top / 2)} {fmt(top)} "
        f"{fmt(cx)} {fmt(top)} Z")


def torso(doc, col, shade, top=268, bottom=420, w_top=110, w_bottom=150, belly=None):
    shape = bean(CX, top, bottom, w_top, w_bottom)
    out = blob(doc, shape, col, shade, shift=(-14, -6))
    if belly:
        b = ellipse(CX, top + (bottom - top) * 0.62, w_bottom * 0.3, (bottom - top) * 0.3)
        clip = doc.clip(shape)
        out = out[:out.rfind("<path")]  # redraw the outline after the belly patch
        out += f'<g clip-path="{clip}">{b(fill=belly)}</g>'
        out += shape(fill="none", stroke=OUTLINE, stroke_width=OUTLINE_W, stroke_linejoin="round")
    return out


def capsule(x1, y1, x2, y2, r):
    """A rounded limb from (x1,y1) to (x2,y2) of radius r."""
    a = math.atan2(y2 - y1, x2 - x1)
    nx, ny = -math.sin(a) * r, math.cos(a) * r
    return path(
        f"M{fmt(x1 + nx)} {fmt(y1 + ny)} L{fmt(x2 + nx)} {fmt(y2 + ny)} "
        f"A{fmt(r)} {fmt(r)} 0 0 0 {fmt(x2 - nx)} {fmt(y2 - ny)} "
        f"L{fmt(x1 - nx)} {fmt(y1 - ny)} A{fmt(r)} {fmt(r)} 0 0 0 {fmt(x1 + nx)} {fmt(y1 + ny)} Z")


def arm(doc, x1, y1, x2, y2, col, shade, hand=None, hand_shade=None, r=14, hand_r=None):
    out = blob(doc, capsule(x1, y1, x2, y2, r), col, shade, shift=(-4, -4))
    hr = hand_r or r * 1.2
    out += blob(doc, ellipse(x2, y2, hr, hr), hand or col, hand_shade or shade, shift=(-4, -5),
                highlight=(x2 - hr * 0.35, y2 - hr * 0.4, hr * 0.28, hr * 0.2))
    return out


def arms(doc, col, shade, hand=None, hand_shade=None, spread=62, y=300, reach=(26, 70), r=14):
    dx, dy = reach
    return (arm(doc, CX - spread, y, CX - spread - dx, y + dy, col, shade, hand, hand_shade, r) +
            arm(doc, CX + spread, y, CX + spread + dx, y + dy, col, shade, hand, hand_shade, r))


def head(doc, col, shade, cx=CX, cy=195, rx=88, ry=80, highlight=True):
    hl = (cx - rx * 0.45, cy - ry * 0.55, rx * 0.22, ry * 0.12) if highlight else None
    return blob(doc, ellipse(cx, cy, rx, ry), col, shade, shift=(-rx * 0.16, -ry * 0.14),
                highlight=hl)


def cheeks(cx=CX, y=228, dx=56, col="#ff8fa3", r=13):
    return (ellipse(cx - dx, y, r, r * 0.62)(fill=col, opacity=0.55) +
            ellipse(cx + dx, y, r, r * 0.62)(fill=col, opacity=0.55))


def brows(cx=CX, y=150, dx=34, w=28, tilt=0, thick=DETAIL_W + 1, curve=-5, color=OUTLINE):
    """tilt > 0 lowers the inner ends (angry), < 0 raises them (worried)."""
    out = ""
    for s in (-1, 1):
        x_in, x_out = cx + s * (dx - w / 2), cx + s * (dx + w / 2)
        out += line(f"M{fmt(x_out)} {fmt(y)} Q{fmt(cx + s * dx)} {fmt(y + curve - tilt / 2)} "
                    f"{fmt(x_in)} {fmt(y + tilt)}", w=thick, color=color)
    return out


def ear(doc, x, y, rx, ry, col, shade, inner=None, rot=0):
    t = f"rotate({fmt(rot)} {fmt(x)} {fmt(y)})"
    out = blob(doc, ellipse(x, y, rx, ry), col, shade, shift=(-rx * 0.2, -ry * 0.1))
    if inner:
        out += ellipse(x, y + ry * 0.1, rx * 0.55, ry * 0.65)(fill=inner)
    return g(out, transform=t)


def star(cx, cy, r, n=5, inner=0.45, rot=-90):
    pts = []
    for i in range(n * 2):
        rr = r if i % 2 == 0 else r * inner
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return path("M" + " L".join(f"{fmt(x)} {fmt(y)}" for x, y in pts) + " Z")

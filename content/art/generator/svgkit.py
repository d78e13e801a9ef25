"""Small helpers to write the app's SVG art in one style (see ../STYLE.md).

Shapes are functions that take extra attributes and return one SVG element, so the same outline
can be filled, clipped, shaded and stroked without repeating its geometry.
"""

OUTLINE = "#2b1d2e"      # every outline, pupils, mouth lines
OUTLINE_W = 5            # bold outline at 1x
DETAIL_W = 3.5           # inner lines (brows, seams)
MOUTH_DARK = "#5b1830"
TONGUE = "#ff7f96"
TEETH = "#fffaf0"
WHITE = "#ffffff"

CANVAS_W, CANVAS_H = 360, 480
ORIGIN_X, BASELINE = 180, 450


def fmt(v):
    if isinstance(v, float):
        s = f"{v:.2f}".rstrip("0").rstrip(".")
        return s if s not in ("-0", "") else "0"
    return str(v)


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        out.append(f'{k.rstrip("_").replace("_", "-")}="{fmt(v)}"')
    return " ".join(out)


def ellipse(cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    return lambda **kw: f'<ellipse {attrs(cx=cx, cy=cy, rx=rx, ry=ry, **kw)}/>'


def rect(x, y, w, h, r=0):
    return lambda **kw: f'<rect {attrs(x=x, y=y, width=w, height=h, rx=r or None, **kw)}/>'


def path(d):
    return lambda **kw: f'<path {attrs(d=d, **kw)}/>'


def poly(*pts):
    d = "M" + " L".join(f"{fmt(x)} {fmt(y)}" for x, y in pts) + " Z"
    return path(d)


class Doc:
    """One SVG file: resources in <defs>, drawing in document order."""

    def __init__(self, prefix, width=CANVAS_W, height=CANVAS_H, origin=(ORIGIN_X, BASELINE),
                 layer=None):
        self.prefix = prefix
        self.width, self.height = width, height
        self.origin = origin
        self.layer = layer
        self.defs = []
        self.serial = 0

    def uid(self, kind):
        self.serial += 1
        return f"{self.prefix}-{kind}{self.serial}"

    def clip(self, shape):
        cid = self.uid("clip")
        self.defs.append(f'<clipPath id="{cid}">{shape()}</clipPath>')
        return f"url(#{cid})"

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5):
        gid = self.uid("grad")
        s = "".join(f'<stop offset="{fmt(o)}" stop-color="{c}" stop-opacity="{fmt(a)}"/>'
                    for o, c, a in stops)
        self.defs.append(f'<radialGradient id="{gid}" cx="{fmt(cx)}" cy="{fmt(cy)}" '
                         f'r="{fmt(r)}">{s}</radialGradient>')
        return f"url(#{gid})"

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1):
        gid = self.uid("grad")
        s = "".join(f'<stop offset="{fmt(o)}" stop-color="{c}" stop-opacity="{fmt(a)}"/>'
                    for o, c, a in stops)
        self.defs.append(f'<linearGradient id="{gid}" x1="{fmt(x1)}" y1="{fmt(y1)}" '
                         f'x2="{fmt(x2)}" y2="{fmt(y2)}">{s}</linearGradient>')
        return f"url(#{gid})"

    def render(self, body):
        root = attrs(width=self.width, height=self.height,
                     viewBox=f"0 0 {self.width} {self.height}")
        extra = f' data-origin="{fmt(self.origin[0])} {fmt(self.origin[1])}"'
        if self.layer:
            extra += f' data-layer="{self.layer}"'
        return ('<?xml version="1.0" encoding="UTF-8"?>\n'
                f'<svg xmlns="http://www.w3.org/2000/svg" {root}{extra}>\n'
                f'<defs>\n' + "\n".join(self.defs) + '\n</defs>\n' + body + '\n</svg>\n')


def group(gid, *content, hidden=False, layer=None, pivot=None, transform=None, opacity=None):
    a = f'<g id="{gid}"'
    if hidden:
        a += ' display="none"'
    if layer:
        a += f' data-layer="{layer}"'
    if pivot:
        a += f' data-pivot="{fmt(pivot[0])} {fmt(pivot[1])}"'
    if transform:
        a += f' transform="{transform}"'
    if opacity is not None:
        a += f' opacity="{fmt(opacity)}"'
    return a + ">\n" + "\n".join(c for c in content if c) + "\n</g>"


def g(*content, transform=None, opacity=None):
    a = "<g"
    if transform:
        a += f' transform="{transform}"'
    if opacity is not None:
        a += f' opacity="{fmt(opacity)}"'
    return a + ">" + "".join(c for c in content if c) + "</g>"


def blob(doc, shape, base, shade, shift=(-10, -12), highlight=None, outline=True,
         stroke_w=OUTLINE_W):
    """A filled shape with the style's two-tone shading: the shade tone shows as a crescent
    on the side away from the light (top left), then the bold outline on top."""
    parts = [shape(fill=shade)]
    if shift != (0, 0):
        clip = doc.clip(shape)
        parts.append(f'<g clip-path="{clip}"><g transform="translate({fmt(shift[0])} '
                     f'{fmt(shift[1])})">{shape(fill=base)}</g></g>')
    else:
        parts[0] = shape(fill=base)
    if highlight:
        hx, hy, hrx, hry = highlight
        parts.append(ellipse(hx, hy, hrx, hry)(fill=WHITE, opacity=0.45))
    if outline:
        parts.append(shape(fill="none", stroke=OUTLINE, stroke_width=stroke_w,
                           stroke_linejoin="round"))
    return "".join(parts)


def flat(shape, fill, outline=True, stroke_w=OUTLINE_W):
    s = shape(fill=fill)
    if outline:
        s += shape(fill="none", stroke=OUTLINE, stroke_width=stroke_w, stroke_linejoin="round")
    return s


def line(d, w=DETAIL_W, color=OUTLINE, **kw):
    return path(d)(fill="none", stroke=color, stroke_width=w, stroke_linecap="round",
                   stroke_linejoin="round", **kw)


def shadow(doc, cx=ORIGIN_X, cy=BASELINE, rx=95, ry=16):
    fill = doc.radial([(0, "#000000", 0.38), (0.7, "#000000", 0.22), (1, "#000000", 0)])
    return group("shadow", ellipse(cx, cy, rx, ry)(fill=fill), layer="Shadows")

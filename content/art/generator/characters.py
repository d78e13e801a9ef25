"""The 24 characters. Each function returns the drawing of one SVG (see ../STYLE.md for the
rules: shared canvas 360 x 480, feet on y = 450, centred on x = 180, the part names)."""

import math

from svgkit import (OUTLINE, OUTLINE_W, DETAIL_W, WHITE, TEETH, MOUTH_DARK, ellipse, path, rect,
                    poly, blob, flat, line, group, g, fmt, shadow)
from face import Eye, face, eyes, mouths
from body import (CX, legs, torso, bean, arm, arms, head, cheeks, brows, ear, capsule, star)

EY = 195  # eye line of a standard head
MY = 243  # mouth line of a standard head


def std_eyes(iris, dx=34, y=EY, rx=23, ry=27, look=(0, 3), **kw):
    return [Eye(CX - dx, y, rx, ry, iris=iris, look=look, **kw),
            Eye(CX + dx, y, rx, ry, iris=iris, look=look, **kw)]


def helium(d):
    skin, skin_s = "#ffd9c7", "#f5b8a3"
    suit, suit_s = "#a8e0ff", "#7cc3ec"
    balloon_cols = [("#ff9ecf", "#f07ab3"), ("#b7a6ff", "#9783f0"), ("#fff08a", "#f2d95a"),
                    ("#9ff0c8", "#6fd9a6")]
    # Balloons float above the tank's valve at (262, 300).
    spots = [(232, 92, -8), (286, 64, 6), (318, 128, 14), (262, 150, 0)]
    balloons = []
    strings = ""
    for i, ((bx, by, rot), (c, cs)) in enumerate(zip(spots, balloon_cols), start=1):
        strings += line(f"M262 300 Q{fmt((262 + bx) / 2 + 8)} {fmt((300 + by) / 2)} {bx} {by + 40}",
                        w=2, color="#6b5a70")
        b = ellipse(bx, by, 30, 36)
        knot = poly((bx, by + 35), (bx - 6, by + 44), (bx + 6, by + 44))
        art = (flat(knot, cs, stroke_w=3) +
               blob(d, b, c, cs, shift=(-7, -8), highlight=(bx - 11, by - 15, 7, 10)))
        balloons.append(group(f"helium-balloon{i}", g(art, transform=f"rotate({rot} {bx} {by})"),
                              pivot=(bx, by + 44)))
    tank_shape = rect(236, 300, 52, 112, 22)
    tank = (blob(d, tank_shape, "#e9f3f7", "#bcd3dc", shift=(-9, 0),
                 highlight=(248, 335, 5, 18)) +
            flat(rect(236, 352, 52, 16), "#ff9ecf", stroke_w=3.5) +
            flat(rect(253, 288, 18, 14, 3), "#9aa7b0", stroke_w=4) +
            flat(ellipse(262, 286, 13, 6), "#c5cfd6", stroke_w=4) +
            # the hand that holds the tank, in front of it
            blob(d, ellipse(236, 372, 17, 17), skin, skin_s, shift=(-4, -4)))
    body = group("body",
                 legs(d, suit, suit_s, spread=26, top=398, w=28, shoe="#ff9ecf",
                      shoe_shade="#f07ab3"),
                 arm(d, 128, 302, 104, 356, suit, suit_s, skin, skin_s, r=13),
                 arm(d, 226, 302, 236, 366, suit, suit_s, skin, skin_s, r=13),
                 torso(d, suit, suit_s, top=284, bottom=418, w_top=100, w_bottom=132),
                 flat(rect(160, 330, 40, 26, 8), "#ffffff", stroke_w=3.5),
                 flat(ellipse(CX, 343, 7), "#ff9ecf", stroke_w=3))
    hd = group("head",
               head(d, skin, skin_s, cy=212, rx=80, ry=74),
               # a curl of hair on top
               blob(d, path("M150 150 C150 118 196 112 206 138 C214 120 236 132 224 150 Z"),
                    "#ffb0d4", "#f58dbe", shift=(-5, -4)),
               cheeks(y=240, dx=50),
               face(d, std_eyes("#5b8cff", dx=31, y=208, rx=21, ry=25), skin, CX, 252, 0.9))
    tb = group("Tank-balloons", strings, *balloons, tank, pivot=(262, 356))
    return [shadow(d), body, hd, tb]


def devil(d):
    skin, skin_s = "#ff5a4e", "#db3a35"
    cloth, cloth_s = "#3a2440", "#29182e"
    tail = group("tail", line("M230 395 C300 410 318 340 292 318", w=OUTLINE_W + 7) +
                 line("M230 395 C300 410 318 340 292 318", w=7, color=skin) +
                 flat(path("M292 318 L272 300 L306 296 Z"), skin, stroke_w=4), pivot=(230, 395))
    horns = group("horns",
                  blob(d, path("M112 160 C92 130 96 96 104 80 C116 112 136 128 150 140 Z"),
                       "#fff1d6", "#e2cfa8", shift=(-3, -3)),
                  blob(d, path("M248 160 C268 130 264 96 256 80 C244 112 224 128 210 140 Z"),
                       "#fff1d6", "#e2cfa8", shift=(-3, -3)), pivot=(CX, 140))
    body = group("body", tail,
                 legs(d, cloth, cloth_s, shoe="#1e1422", shoe_shade="#120b14"),
                 arms(d, skin, skin_s, spread=56, reach=(30, 60)),
                 torso(d, cloth, cloth_s),
                 flat(path("M160 290 L180 330 L200 290"), "none", stroke_w=DETAIL_W),
                 flat(ellipse(CX, 370, 10), "#ffcc3d", stroke_w=3.5))
    hd = group("head", horns, head(d, skin, skin_s),
               # pointed ears
               flat(path("M94 196 L66 170 L98 222 Z"), skin_s, stroke_w=4),
               flat(path("M266 196 L294 170 L262 222 Z"), skin_s, stroke_w=4),
               # goatee
               blob(d, path("M166 270 Q180 306 194 270 Z"), "#3a2440", "#29182e", shift=(0, 0)),
               brows(y=160, tilt=10, curve=2),
               face(d, std_eyes("#ffcc3d", y=200, rx=22, ry=24), skin, CX, 243, 1.0,
                    fangs=True))
    return [shadow(d), body, hd]


def robot(d):
    steel, steel_s = "#c9d3dc", "#97a5b3"
    antenna = group("antenna", line("M180 118 L180 84", w=OUTLINE_W + 4) +
                    line("M180 118 L180 84", w=4, color="#97a5b3") +
                    blob(d, ellipse(180, 76, 12), "#ff5a6e", "#d93a4f", shift=(-3, -3),
                         highlight=(176, 71, 4, 3)), pivot=(180, 118))
    hd_shape = rect(96, 118, 168, 150, 34)
    hd = group("head", antenna, blob(d, hd_shape, steel, steel_s, shift=(-18, -14),
                                     highlight=(122, 136, 16, 7)),
               # ear bolts
               flat(rect(80, 170, 18, 44, 6), "#8592a0", stroke_w=4),
               flat(rect(262, 170, 18, 44, 6), "#8592a0", stroke_w=4),
               flat(rect(118, 166, 124, 64, 24), "#3a3f4f", stroke_w=4),
               face(d, [Eye(148, 198, 20, 20, iris="#7df9ff", kind="glow", lid="#8592a0"),
                        Eye(212, 198, 20, 20, iris="#7df9ff", kind="glow", lid="#8592a0")],
                    "#8592a0", CX, 250, 1.0, "grille"))
    chest = rect(124, 282, 112, 120, 22)
    body = group("body",
                 legs(d, "#8592a0", "#6b7785", spread=30, w=28, shoe=steel, shoe_shade=steel_s),
                 arms(d, "#8592a0", "#6b7785", steel, steel_s, spread=52, reach=(30, 62), r=11),
                 blob(d, chest, steel, steel_s, shift=(-14, -10)),
                 flat(rect(146, 306, 68, 44, 8), "#3a3f4f", stroke_w=4),
                 flat(ellipse(164, 328, 8), "#ffcc3d", stroke_w=3),
                 flat(ellipse(196, 328, 8), "#7df9ff", stroke_w=3),
                 line("M150 372 L210 372", w=DETAIL_W), line("M150 384 L196 384", w=DETAIL_W))
    return [shadow(d), body, hd]


def alien(d):
    skin, skin_s = "#9be15d", "#6fc13a"
    suit, suit_s = "#d7dbe8", "#aab0c6"
    ants = group("antennae",
                 line("M146 130 Q124 92 110 76", w=OUTLINE_W + 4) +
                 line("M146 130 Q124 92 110 76", w=4, color=skin),
                 line("M214 130 Q236 92 250 76", w=OUTLINE_W + 4) +
                 line("M214 130 Q236 92 250 76", w=4, color=skin),
                 blob(d, ellipse(108, 72, 12), "#ff7ad9", "#e055bb", shift=(-3, -3)),
                 blob(d, ellipse(252, 72, 12), "#ff7ad9", "#e055bb", shift=(-3, -3)),
                 pivot=(CX, 130))
    hd_shape = path("M180 118 C262 118 276 190 262 228 C248 268 214 284 180 284 "
                    "C146 284 112 268 98 228 C84 190 98 118 180 118 Z")
    hd = group("head", ants, blob(d, hd_shape, skin, skin_s, shift=(-14, -12),
                                  highlight=(136, 142, 16, 8)),
               cheeks(y=244, dx=58, col="#5fb02d"),
               face(d, [Eye(140, 200, 24, 30, iris="#7a2cff", look=(2, 4)),
                        Eye(220, 200, 24, 30, iris="#7a2cff", look=(-2, 4)),
                        Eye(180, 160, 14, 15, iris="#7a2cff", look=(0, 2))],
                    skin, CX, 250, 0.9))
    body = group("body",
                 legs(d, suit, suit_s, spread=26, shoe="#7a2cff", shoe_shade="#5b1ed0"),
                 arms(d, skin, skin_s, spread=54, reach=(32, 58), r=11),
                 torso(d, suit, suit_s, top=280, w_top=96, w_bottom=136),
                 flat(path("M160 318 L200 318 L180 352 Z"), "#7a2cff", stroke_w=4),
                 line("M136 390 L224 390", w=DETAIL_W))
    return [shadow(d), body, hd]


def dark_knight(d):
    armour, armour_s = "#3b3f52", "#262938"
    cape = group("cape", blob(d, path("M118 282 C86 340 80 410 96 446 L264 446 "
                                      "C280 410 274 340 242 282 Z"), "#5a1f3d", "#3f132a",
                              shift=(-16, 0)), pivot=(CX, 282))
    plume = group("plume", blob(d, path("M170 100 C150 60 180 36 212 40 C196 56 206 76 194 104 Z"),
                                "#d6304f", "#a91d3a", shift=(-5, -4)), pivot=(185, 104))
    helm = path("M180 104 C254 104 272 160 268 214 C266 252 250 278 226 286 L134 286 "
                "C110 278 94 252 92 214 C88 160 106 104 180 104 Z")
    hd = group("head", plume, blob(d, helm, armour, armour_s, shift=(-16, -12),
                                   highlight=(130, 132, 18, 8)),
               # crest ridge and the dark face plate with its visor slit
               line("M180 108 L180 160", w=OUTLINE_W, color="#5b6078"),
               flat(path("M114 176 Q180 158 246 176 L240 228 Q180 246 120 228 Z"), "#16141f",
                    stroke_w=4),
               flat(path("M126 286 L140 262 L220 262 L234 286"), "#4b5068", stroke_w=4),
               face(d, [Eye(150, 199, 19, 12, iris="#b48bff", kind="glow", glow="#f2e8ff",
                            lid="#16141f"),
                        Eye(210, 199, 19, 12, iris="#b48bff", kind="glow", glow="#f2e8ff",
                            lid="#16141f")],
                    "#16141f", CX, 252, 0.9, "grille"))
    body = group("body", cape,
                 legs(d, armour, armour_s, shoe="#262938", shoe_shade="#181a26"),
                 arms(d, armour, armour_s, "#262938", "#181a26", spread=56, reach=(28, 64), r=14),
                 torso(d, armour, armour_s),
                 flat(rect(150, 312, 60, 42, 8), "#262938", stroke_w=4),
                 flat(rect(158, 322, 10, 8, 2), "#ff5a6e", stroke_w=2),
                 flat(rect(174, 322, 10, 8, 2), "#7df9ff", stroke_w=2),
                 flat(rect(190, 322, 10, 8, 2), "#ffcc3d", stroke_w=2),
                 flat(rect(118, 386, 124, 14, 6), "#8a8fa6", stroke_w=4))
    return [shadow(d), body, hd]


def squirrel(d):
    fur, fur_s = "#e8883a", "#c86a22"
    cream = "#ffe3bf"
    tail = group("tail", blob(d, path("M220 420 C300 430 340 360 316 290 C300 240 330 200 300 170 "
                                      "C270 140 226 170 250 210 C270 246 240 290 236 330 "
                                      "C232 370 210 400 220 420 Z"), fur, fur_s, shift=(-14, -10),
                              highlight=(300, 200, 10, 18)), pivot=(225, 415))
    acorn = group("acorn", blob(d, ellipse(CX, 352, 17, 20), "#c9853f", "#a56a2c", shift=(-4, -4)),
                  flat(path("M160 344 Q180 318 200 344 Z"), "#7a4b25", stroke_w=4),
                  line("M180 330 L184 320", w=4), pivot=(CX, 352))
    body = group("body", tail,
                 legs(d, fur, fur_s, spread=28, shoe=fur_s, shoe_shade="#a9561a"),
                 torso(d, fur, fur_s, belly=cream),
                 acorn,
                 arm(d, 132, 300, 164, 352, fur, fur_s, r=12),
                 arm(d, 228, 300, 196, 352, fur, fur_s, r=12))
    hd = group("head",
               ear(d, 118, 128, 20, 30, fur, fur_s, inner="#ffb49a", rot=-18),
               ear(d, 242, 128, 20, 30, fur, fur_s, inner="#ffb49a", rot=18),
               line("M112 100 l-6 -14 M118 98 l0 -16", w=4),
               line("M248 100 l6 -14 M242 98 l0 -16", w=4),
               head(d, fur, fur_s, ry=78),
               flat(ellipse(CX, 240, 48, 34), cream, outline=False),
               flat(ellipse(CX, 222, 9, 6), OUTLINE, outline=False),
               face(d, std_eyes("#6b3b16", y=192), fur, CX, 244, 0.85),
               # buck teeth stay out in every mouth pose
               flat(rect(172, 236, 16, 14, 3), TEETH, stroke_w=3))
    return [shadow(d), body, hd]


def extraterrestrial(d):
    skin, skin_s = "#b8a2ff", "#9479f0"
    suit, suit_s = "#f4f6ff", "#c7cde6"
    hd_shape = path("M180 112 C256 112 272 168 262 210 C252 252 214 282 180 282 "
                    "C146 282 108 252 98 210 C88 168 104 112 180 112 Z")
    helmet = group("helmet", ellipse(CX, 196, 112, 104)(fill="#bfefff", opacity=0.25) +
                   path("M100 150 Q120 110 160 98")(fill="none", stroke=WHITE, stroke_width=8,
                                                     stroke_linecap="round", opacity=0.8) +
                   ellipse(CX, 196, 112, 104)(fill="none", stroke=OUTLINE, stroke_width=OUTLINE_W),
                   pivot=(CX, 196))
    tilted = lambda x, rot: Eye(x, 196, 26, 19, iris="#10233f", look=(0, 1))
    hd = group("head", blob(d, hd_shape, skin, skin_s, shift=(-14, -12),
                            highlight=(138, 138, 16, 8)),
               face(d, [tilted(140, 0), tilted(220, 0)], skin, CX, 246, 0.8),
               cheeks(y=232, dx=56, col="#ff8fd0"))
    body = group("body",
                 legs(d, suit, suit_s, spread=26, shoe="#38d9c0", shoe_shade="#22b39c"),
                 arms(d, suit, suit_s, skin, skin_s, spread=54, reach=(30, 60), r=12),
                 torso(d, suit, suit_s, top=290, w_top=110, w_bottom=136),
                 flat(rect(136, 290, 88, 16, 8), "#38d9c0", stroke_w=4),
                 flat(star(CX, 346, 20), "#ffcc3d", stroke_w=3.5))
    return [shadow(d), body, hd, helmet]


def hamster(d):
    fur, fur_s = "#f5b35c", "#dc9236"
    cream = "#fff1db"
    ball = path("M180 132 C266 132 290 200 286 270 C282 360 240 424 180 424 "
                "C120 424 78 360 74 270 C70 200 94 132 180 132 Z")
    body = group("body",
                 legs(d, fur_s, "#c57a22", spread=40, top=410, w=34, shoe="#ffb6b6",
                      shoe_shade="#f39494"),
                 blob(d, ball, fur, fur_s, shift=(-20, -14)),
                 flat(ellipse(CX, 350, 70, 62), cream, outline=False),
                 group("seed", flat(path("M180 312 C200 320 200 360 180 372 C160 360 160 320 180 312 Z"),
                                    "#4b3b33", stroke_w=4) +
                       line("M180 320 L180 362", w=2.5, color="#d8cfc5"), pivot=(CX, 342)),
                 blob(d, ellipse(156, 340, 15, 13), "#ffc9c9", "#f3a7a7", shift=(-3, -3)),
                 blob(d, ellipse(204, 340, 15, 13), "#ffc9c9", "#f3a7a7", shift=(-3, -3)))
    hd = group("head",
               ear(d, 112, 150, 22, 20, fur, fur_s, inner="#ffb6b6", rot=-20),
               ear(d, 248, 150, 22, 20, fur, fur_s, inner="#ffb6b6", rot=20),
               flat(path("M100 200 C100 150 260 150 260 200 C260 250 100 250 100 200 Z"), fur,
                    outline=False),
               group("cheek_pouches", ellipse(110, 252, 34, 28)(fill="#ffd9a6") +
                     ellipse(250, 252, 34, 28)(fill="#ffd9a6") +
                     ellipse(110, 252, 18, 10)(fill="#ff9aa8", opacity=0.55) +
                     ellipse(250, 252, 18, 10)(fill="#ff9aa8", opacity=0.55), pivot=(CX, 252)),
               flat(path("M172 222 L188 222 L180 231 Z"), "#ff7f96", stroke_w=3),
               face(d, [Eye(146, 200, 17, 20, kind="dot"), Eye(214, 200, 17, 20, kind="dot")],
                    fur, CX, 246, 0.75),
               line("M96 226 L60 218 M96 236 L58 240 M264 226 L300 218 M264 236 L302 240", w=2.5))
    return [shadow(d), body, hd]


def duck(d):
    yel, yel_s = "#ffe04a", "#f2c21d"
    wing = lambda s: group("wing_left" if s < 0 else "wing_right",
                           blob(d, path(f"M{CX + s * 62} 300 C{CX + s * 112} 310 {CX + s * 110} 370 "
                                        f"{CX + s * 76} 384 C{CX + s * 84} 360 {CX + s * 70} 330 "
                                        f"{CX + s * 56} 326 Z"), yel, yel_s, shift=(-6, -6)),
                           pivot=(CX + s * 60, 306))
    body = group("body",
                 legs(d, "#ff9b2e", "#e07d10", spread=30, top=404, w=14, shoe="#ff9b2e",
                      shoe_shade="#e07d10"),
                 blob(d, ellipse(CX, 350, 82, 74), yel, yel_s, shift=(-16, -12)),
                 flat(ellipse(CX, 372, 46, 38), "#fff3a6", outline=False),
                 wing(-1), wing(1))
    tuft = blob(d, path("M172 122 C160 90 178 80 184 100 C190 78 214 88 196 122 Z"),
                yel, yel_s, shift=(-3, -3))
    hd = group("head", tuft, head(d, yel, yel_s, cy=196, rx=84, ry=78),
               cheeks(y=222, dx=60),
               face(d, std_eyes("#3a86ff", dx=32, y=184, rx=22, ry=26), yel, CX, 240, 1.0, "beak"))
    return [shadow(d), body, hd]


def giant(d):
    skin, skin_s = "#f2b38a", "#d9906a"
    tunic, tunic_s = "#5e8c4a", "#46703a"
    body = group("body",
                 legs(d, "#7b5a3c", "#5f442c", spread=42, top=404, w=40, shoe="#4a3424",
                      shoe_shade="#33241a"),
                 arm(d, 100, 290, 62, 380, skin, skin_s, r=22, hand_r=28),
                 arm(d, 260, 290, 298, 380, skin, skin_s, r=22, hand_r=28),
                 torso(d, tunic, tunic_s, top=252, bottom=424, w_top=176, w_bottom=196),
                 flat(rect(98, 360, 164, 18, 6), "#7b5a3c", stroke_w=4),
                 flat(rect(166, 356, 28, 26, 5), "#ffcc3d", stroke_w=4),
                 line("M140 262 L156 300 M220 262 L204 300", w=DETAIL_W))
    hd = group("head",
               ear(d, 112, 190, 14, 20, skin, skin_s, inner=skin_s),
               ear(d, 248, 190, 14, 20, skin, skin_s, inner=skin_s),
               head(d, skin, skin_s, cy=190, rx=70, ry=76),
               blob(d, path("M124 150 C130 104 230 104 236 150 C214 130 146 130 124 150 Z"),
                    "#8a5a32", "#6d4425", shift=(-4, -4)),
               flat(ellipse(CX, 214, 12, 9), skin_s, stroke_w=3.5),
               brows(y=166, dx=28, w=30, thick=9, curve=-2, color="#6d4425"),
               cheeks(y=222, dx=44),
               face(d, std_eyes("#4a7b3a", dx=28, y=188, rx=17, ry=20), skin, CX, 238, 1.1))
    return [shadow(d), body, hd]


def overlord(d):
    skin, skin_s = "#b9c4e6", "#95a2cc"
    robe, robe_s = "#6a2fb0", "#4f1f8a"
    cape = group("cape", blob(d, path("M98 248 C60 320 56 410 70 446 L290 446 C304 410 300 320 262 248 Z"),
                              "#2a1b45", "#1b102f", shift=(-14, 0)),
                 flat(path("M98 248 L80 196 L150 250 Z"), "#b03046", stroke_w=4),
                 flat(path("M262 248 L280 196 L210 250 Z"), "#b03046", stroke_w=4),
                 pivot=(CX, 250))
    crown = group("crown", blob(d, path("M122 136 L118 82 L146 108 L180 70 L214 108 L242 82 L238 136 Z"),
                                "#ffd23f", "#e6ad12", shift=(-5, -4)),
                  flat(ellipse(180, 112, 8), "#ff4d6d", stroke_w=3),
                  flat(ellipse(144, 124, 5), "#4dd4ff", stroke_w=2.5),
                  flat(ellipse(216, 124, 5), "#4dd4ff", stroke_w=2.5), pivot=(CX, 136))
    sceptre = group("sceptre", line("M290 440 L278 260", w=OUTLINE_W + 6) +
                    line("M290 440 L278 260", w=6, color="#e6ad12") +
                    blob(d, ellipse(277, 248, 18), "#ff4d6d", "#d02f50", shift=(-4, -4),
                         highlight=(271, 242, 5, 4)), pivot=(284, 350))
    body = group("body", cape,
                 legs(d, robe_s, "#3b1470", spread=28, shoe="#2a1b45", shoe_shade="#1b102f"),
                 torso(d, robe, robe_s, top=266, w_top=118, w_bottom=164),
                 flat(path("M180 270 L180 420"), "none", stroke_w=DETAIL_W),
                 flat(rect(130, 358, 100, 14, 5), "#ffd23f", stroke_w=4),
                 sceptre,
                 arm(d, 124, 296, 106, 360, robe, robe_s, skin, skin_s, r=14),
                 arm(d, 236, 296, 276, 344, robe, robe_s, skin, skin_s, r=14))
    hd = group("head", head(d, skin, skin_s, cy=196, rx=78, ry=80), crown,
               brows(y=166, dx=32, w=32, tilt=12, curve=0, thick=7),
               line("M144 258 Q180 272 216 258", w=2.5, color=skin_s),
               face(d, std_eyes("#c81e4a", dx=32, y=196, rx=20, ry=20, look=(0, 2)), skin, CX,
                    242, 0.95, "flat"))
    return [shadow(d), body, hd]


def zombie(d):
    skin, skin_s = "#a8c98a", "#83a866"
    shirt, shirt_s = "#7b8bb5", "#5e6d96"
    body = group("body",
                 legs(d, "#6b5a4a", "#524336", spread=30, shoe="#3d3129", shoe_shade="#2a211b"),
                 group("arm_left", arm(d, 124, 300, 70, 290, skin, skin_s, r=13), pivot=(124, 300)),
                 group("arm_right", arm(d, 236, 300, 292, 280, skin, skin_s, r=13),
                       pivot=(236, 300)),
                 torso(d, shirt, shirt_s),
                 # torn hem and a patch
                 flat(path("M112 392 L132 410 L150 392 L170 412 L190 392 L210 410 L230 392 L248 408 "
                           "L244 420 L116 420 Z"), shirt_s, outline=False),
                 flat(rect(190, 320, 30, 26, 3), "#d9a45a", stroke_w=3.5),
                 line("M194 326 L216 340 M216 326 L194 340", w=2.5))
    hd = group("head", head(d, skin, skin_s, cy=194),
               # messy hair and stitches
               blob(d, path("M110 150 C110 100 250 96 252 148 L236 134 L226 152 L208 128 L196 150 "
                            "L178 124 L164 150 L148 128 L136 154 L124 134 Z"), "#5a4a6a",
                    "#43364f", shift=(-4, -4)),
               line("M226 222 L256 214 M234 212 L238 224 M246 210 L250 222", w=3),
               flat(rect(120, 240, 26, 14, 3), "#f3e6c8", stroke_w=3),
               brows(y=160, dx=34, tilt=-8, curve=-2),
               face(d, [Eye(146, 194, 25, 29, iris="#d7ff5a", look=(-3, 4)),
                        Eye(214, 196, 19, 22, iris="#d7ff5a", look=(3, 4))], skin, CX, 246,
                    1.0, "frown"))
    return [shadow(d), body, hd]


def monster(d):
    fur, fur_s = "#38c7b4", "#20a595"
    n, cy = 22, 282
    pts = []
    for i in range(n + 1):  # furry outline: a ring of soft bumps
        a0, am = 2 * math.pi * i / n, 2 * math.pi * (i + 0.5) / n
        pts.append(((CX + 112 * math.cos(a0), cy + 138 * math.sin(a0)),
                    (CX + 132 * math.cos(am), cy + 160 * math.sin(am))))
    d_ = f"M{fmt(pts[0][0][0])} {fmt(pts[0][0][1])}"
    for i in range(n):
        (cx_, cy_), nxt = pts[i][1], pts[i + 1][0]
        d_ += f" Q{fmt(cx_)} {fmt(cy_)} {fmt(nxt[0])} {fmt(nxt[1])}"
    fluffy = path(d_ + " Z")
    horns = group("horns",
                  blob(d, path("M120 150 C100 120 106 90 120 74 C126 104 142 124 156 134 Z"),
                       "#ffe9a8", "#eacb78", shift=(-3, -3)),
                  blob(d, path("M240 150 C260 120 254 90 240 74 C234 104 218 124 204 134 Z"),
                       "#ffe9a8", "#eacb78", shift=(-3, -3)), pivot=(CX, 140))
    body = group("body",
                 legs(d, fur_s, "#138a7c", spread=44, top=404, w=36, shoe=fur_s,
                      shoe_shade="#138a7c"),
                 arms(d, fur, fur_s, spread=96, y=300, reach=(20, 56), r=17))
    hd = group("head", horns,
               g(blob(d, fluffy, fur, fur_s, shift=(-20, -16)), transform="translate(0 -2)"),
               flat(ellipse(CX, 366, 66, 48), "#8ff0e2", outline=False),
               brows(y=172, dx=40, tilt=-6, curve=-4),
               face(d, std_eyes("#ff7a2f", dx=40, y=210, rx=28, ry=32), fur, CX, 284, 1.5,
                    fangs=True))
    return [shadow(d), body, hd]


def ogre(d):
    skin, skin_s = "#8fae4e", "#718f36"
    vest, vest_s = "#8a5a32", "#6d4425"
    club = group("club", blob(d, path("M262 404 L250 396 L300 236 C306 210 340 214 336 240 "
                                      "L282 408 Z"), "#b07a46", "#8a5a32", shift=(-6, -3)),
                 ellipse(318, 250, 4)(fill=OUTLINE), ellipse(306, 298, 3.5)(fill=OUTLINE),
                 pivot=(266, 400))
    body = group("body",
                 legs(d, "#6d5a44", "#524336", spread=36, top=402, w=38, shoe=skin_s,
                      shoe_shade="#5a7328"),
                 torso(d, skin, skin_s, top=262, bottom=424, w_top=150, w_bottom=184),
                 flat(path("M110 290 L150 276 L158 420 L108 410 Z"), vest, stroke_w=4),
                 flat(path("M250 290 L210 276 L202 420 L252 410 Z"), vest, stroke_w=4),
                 flat(rect(104, 380, 152, 16, 6), "#4a3424", stroke_w=4),
                 arm(d, 104, 294, 80, 372, skin, skin_s, r=19, hand_r=24),
                 club,
                 arm(d, 256, 294, 268, 394, skin, skin_s, r=19, hand_r=24))
    hd = group("head",
               ear(d, 92, 186, 24, 14, skin, skin_s, inner=skin_s, rot=-25),
               ear(d, 268, 186, 24, 14, skin, skin_s, inner=skin_s, rot=25),
               head(d, skin, skin_s, cy=196, rx=80, ry=74),
               flat(ellipse(CX, 216, 16, 12), skin_s, stroke_w=3.5),
               brows(y=170, dx=32, w=34, tilt=6, thick=9, curve=0),
               face(d, std_eyes("#ffb52e", dx=32, y=190, rx=17, ry=19), skin, CX, 244, 1.1),
               # tusks poke up from the lower jaw in every pose
               flat(path("M150 262 L156 236 L164 262 Z"), TEETH, stroke_w=3.5),
               flat(path("M196 262 L204 236 L210 262 Z"), TEETH, stroke_w=3.5))
    return [shadow(d), body, hd]


def backwards(d):
    skin, skin_s = "#ffc48a", "#eba268"
    coat, coat_s = "#2f7fd1", "#215fa3"
    body = group("body",
                 legs(d, "#2b3a55", "#1d283d", spread=28, shoe="#ff6b4a", shoe_shade="#d94c2f"),
                 arms(d, coat, coat_s, skin, skin_s, spread=56, reach=(28, 64)),
                 torso(d, coat, coat_s),
                 line("M180 272 L180 420", w=DETAIL_W),
                 flat(ellipse(170, 316, 5), "#ffd23f", stroke_w=2.5),
                 flat(ellipse(170, 350, 5), "#ffd23f", stroke_w=2.5),
                 flat(ellipse(170, 384, 5), "#ffd23f", stroke_w=2.5))
    face_y = 218
    hd = group("head",
               head(d, skin, skin_s, cy=210, rx=82, ry=70),
               blob(d, path("M104 190 C98 140 262 140 256 190 C236 170 124 170 104 190 Z"),
                    "#6b4a8a", "#523670", shift=(-3, -3)),
               cheeks(y=240, dx=52),
               face(d, std_eyes("#2f7fd1", dx=30, y=face_y, rx=19, ry=22), skin, CX, 255, 0.85),
               pivot=(CX, 270))
    clock_c = (CX, 118)
    needle = lambda gid, length, w, col: group(
        gid, line(f"M{CX} {clock_c[1] + 6} L{CX} {clock_c[1] - length}", w=w + 3) +
        line(f"M{CX} {clock_c[1] + 6} L{CX} {clock_c[1] - length}", w=w, color=col),
        pivot=clock_c)
    ticks = "".join(line(f"M{fmt(CX + 40 * math.sin(math.radians(a)))} "
                         f"{fmt(clock_c[1] - 40 * math.cos(math.radians(a)))} "
                         f"L{fmt(CX + 46 * math.sin(math.radians(a)))} "
                         f"{fmt(clock_c[1] - 46 * math.cos(math.radians(a)))}", w=3)
                    for a in range(0, 360, 30))
    clock = group("backwards-clock",
                  blob(d, ellipse(132, 80, 16), "#ffd23f", "#e6ad12", shift=(-3, -3)),
                  blob(d, ellipse(228, 80, 16), "#ffd23f", "#e6ad12", shift=(-3, -3)),
                  blob(d, ellipse(*clock_c, 58), "#ff6b4a", "#d94c2f", shift=(-8, -8)),
                  flat(ellipse(*clock_c, 48), "#fffaf0", stroke_w=4),
                  ticks,
                  needle("needle_hour", 26, 6, "#2b1d2e"),
                  needle("needle_minute", 38, 4, "#ff3d6e"),
                  flat(ellipse(*clock_c, 6), "#2b1d2e", outline=False),
                  pivot=clock_c)
    bw_head = group("backwards-head", hd, clock, pivot=(CX, 270))
    return [shadow(d), body, bw_head]


def cyborg(d):
    skin, skin_s = "#e8a77c", "#cc8a60"
    metal, metal_s = "#aab4c0", "#7f8b99"
    jacket, jacket_s = "#3f4a3a", "#2c3529"
    body = group("body",
                 legs(d, "#2c2f38", "#1d1f26", spread=32, w=34, shoe="#1d1f26",
                      shoe_shade="#111216"),
                 arm(d, 108, 292, 84, 374, jacket, jacket_s, skin, skin_s, r=19, hand_r=22),
                 arm(d, 252, 292, 276, 374, metal, metal_s, metal, metal_s, r=17, hand_r=22),
                 torso(d, jacket, jacket_s, top=258, bottom=424, w_top=160, w_bottom=172),
                 flat(path("M150 262 L180 330 L210 262 Z"), "#2c2f38", stroke_w=4),
                 flat(path("M118 300 L242 360 L236 376 L112 316 Z"), "#6b5a2a", stroke_w=3.5),
                 "".join(flat(rect(132 + i * 24, 308 + i * 11.6, 9, 16, 2), "#ffcc3d",
                              stroke_w=2) for i in range(5)))
    hd_shape = path("M112 144 C112 112 248 112 248 144 L252 240 C252 276 222 290 180 290 "
                    "C138 290 108 276 108 240 Z")
    clip = d.clip(hd_shape)
    plate = (f'<g clip-path="{clip}">' +
             path("M182 118 L182 300 L260 300 L260 118 Z")(fill=metal) +
             path("M182 118 L200 300 L260 300 L260 118 Z")(fill=metal_s, opacity=0.35) + "</g>")
    hd = group("head",
               blob(d, hd_shape, skin, skin_s, shift=(-14, -10)),
               plate,
               line("M182 122 L182 290", w=OUTLINE_W),
               hd_shape(fill="none", stroke=OUTLINE, stroke_width=OUTLINE_W,
                        stroke_linejoin="round"),
               # flat-top hair
               flat(rect(110, 104, 140, 30, 10), "#3a2c22", stroke_w=4),
               "".join(flat(ellipse(x, y, 4), "#5b6673", stroke_w=2)
                       for x, y in ((238, 160), (238, 240), (200, 270))),
               brows(y=170, dx=34, w=30, tilt=7, curve=0, thick=8),
               face(d, [Eye(146, 198, 19, 16, iris="#6b4a2a", look=(0, 1)),
                        Eye(214, 198, 21, 19, iris="#ff2d3d", kind="glow", glow="#ffd0d0",
                            lid=metal)], skin, CX, 252, 1.0, "flat"))
    return [shadow(d), body, hd]


def santa(d):
    red, red_s = "#e8384f", "#bf2238"
    skin, skin_s = "#ffd1b3", "#f0ad8a"
    fur = "#ffffff"
    sack = group("sack", blob(d, path("M236 300 C300 280 340 330 330 390 C322 440 250 446 232 410 Z"),
                              "#b07a46", "#8a5a32", shift=(-8, -6)), pivot=(280, 370))
    hat = group("hat", blob(d, path("M110 150 C120 90 180 60 236 80 C270 92 292 130 300 170 "
                                    "C280 140 252 124 240 128 C250 140 252 150 250 150 Z"), red,
                            red_s, shift=(-8, -6)),
                blob(d, ellipse(300, 176, 18), fur, "#dfe6ee", shift=(-4, -4)),
                blob(d, rect(100, 138, 160, 30, 15), fur, "#dfe6ee", shift=(-3, -4)),
                pivot=(CX, 150))
    body = group("body", sack,
                 legs(d, red, red_s, spread=30, shoe="#2b2230", shoe_shade="#1a141d"),
                 arms(d, red, red_s, "#2b2230", "#1a141d", spread=66, reach=(26, 58), r=16),
                 torso(d, red, red_s, top=262, w_top=140, w_bottom=184),
                 flat(rect(106, 362, 148, 20, 6), "#2b2230", stroke_w=4),
                 flat(rect(164, 358, 32, 28, 4), "#ffd23f", stroke_w=4),
                 line("M180 300 L180 360", w=DETAIL_W))
    beard = path("M100 206 C104 270 140 316 180 318 C220 316 256 270 260 206 "
                 "C240 230 120 230 100 206 Z")
    hd = group("head",
               head(d, skin, skin_s, cy=196, rx=80, ry=72),
               blob(d, beard, fur, "#dfe6ee", shift=(-8, -8)),
               flat(ellipse(CX, 220, 14, 11), "#ff9a8a", stroke_w=3.5),
               cheeks(y=214, dx=50),
               brows(y=164, dx=32, w=28, thick=9, curve=-6, color="#ffffff"),
               brows(y=164, dx=32, w=28, thick=3, curve=-6),
               face(d, std_eyes("#3a86ff", dx=32, y=190, rx=17, ry=19), skin, CX, 254, 0.9,
                    tongue="#ff7f96"),
               # the moustache over the mouth line
               blob(d, path("M180 236 C168 226 138 230 132 248 C150 240 166 248 180 244 "
                            "C194 248 210 240 228 248 C222 230 192 226 180 236 Z"), fur,
                    "#dfe6ee", shift=(-2, -2)),
               hat)
    return [shadow(d), body, hd]


def drunk(d):
    skin, skin_s = "#ffc9a8", "#eda784"
    shirt, shirt_s = "#ffd56b", "#f0b93a"
    bubble_art = lambda x, y, r: (ellipse(x, y, r)(fill="#dff6ff", opacity=0.55) +
                                  ellipse(x, y, r)(fill="none", stroke=OUTLINE, stroke_width=3.5) +
                                  ellipse(x - r * 0.35, y - r * 0.35, r * 0.28, r * 0.2)(fill=WHITE))
    bubbles = group("bubbles",
                    group("bubble_1", bubble_art(252, 118, 16), pivot=(252, 118)),
                    group("bubble_2", bubble_art(286, 80, 12), pivot=(286, 80)),
                    group("bubble_3", bubble_art(240, 58, 10), pivot=(240, 58)),
                    pivot=(252, 118))
    # The pop, drawn at one spot; a bubble sprite swaps through these frames in order.
    fx, fy = 300, 150
    frames = [
        bubble_art(fx, fy, 16),
        g(bubble_art(fx, fy, 16), transform=f"translate({fx} {fy}) scale(1.18 0.86) "
                                             f"translate({-fx} {-fy})"),
        "".join(line(f"M{fmt(fx + 10 * math.cos(a))} {fmt(fy + 10 * math.sin(a))} "
                     f"L{fmt(fx + 20 * math.cos(a))} {fmt(fy + 20 * math.sin(a))}", w=3.5)
                for a in [math.radians(i * 45) for i in range(8)]),
        "".join(ellipse(fx + 22 * math.cos(a), fy + 22 * math.sin(a), 3)(fill="#9fdcff")
                for a in [math.radians(i * 60 + 30) for i in range(6)]),
    ]
    pops = group("bubble_pop", *[group(f"bubble_pop_{i}", f, hidden=True, pivot=(fx, fy))
                                 for i, f in enumerate(frames)], pivot=(fx, fy))
    mug = group("mug", blob(d, rect(232, 330, 44, 56, 8), "#bfe9ff", "#98d2ef", shift=(-6, 0)),
                line("M276 344 C298 344 298 372 276 372", w=OUTLINE_W),
                flat(path("M228 334 C228 312 280 312 280 334 C270 326 238 326 228 334 Z"),
                     WHITE, stroke_w=4), pivot=(254, 358))
    body = group("body",
                 legs(d, "#5d6b8a", "#45506a", spread=28, shoe="#8a5a32", shoe_shade="#6d4425"),
                 arm(d, 124, 300, 100, 366, shirt, shirt_s, skin, skin_s, r=14),
                 torso(d, shirt, shirt_s),
                 # a loosened tie
                 flat(path("M172 276 L188 276 L196 350 L180 366 L166 350 Z"), "#3a86ff",
                      stroke_w=4),
                 mug,
                 arm(d, 236, 300, 236, 364, shirt, shirt_s, skin, skin_s, r=14))
    hd = group("head",
               head(d, skin, skin_s, cy=196, rx=84, ry=76),
               blob(d, path("M104 176 C96 130 150 112 180 126 C210 110 266 132 256 176 "
                            "C236 150 210 152 180 150 C150 150 124 150 104 176 Z"), "#7a5230",
                    "#5f3e22", shift=(-4, -4)),
               cheeks(y=232, dx=54, col="#ff5a78", r=16),
               face(d, std_eyes("#3aa86b", dx=33, y=198, rx=22, ry=24, look=(3, 6)), skin, CX,
                    252, 0.9),
               # heavy, sleepy lids over the top of the open eyes
               flat(path("M125 190 C125 168 171 168 171 190 Z"), skin_s, stroke_w=4),
               flat(path("M189 190 C189 168 235 168 235 190 Z"), skin_s, stroke_w=4),
               blob(d, ellipse(CX, 224, 15, 12), "#ff6b6b", "#e04848", shift=(-3, -3),
                    highlight=(175, 219, 4, 3)))
    return [shadow(d), body, hd, bubbles, pops]


def low_battery(d):
    case, case_s = "#3c4150", "#2a2e3a"
    skin, skin_s = "#ffd1b3", "#f0ad8a"
    cell = rect(108, 112, 144, 296, 32)
    levels = ["#ff4d4d", "#ff8a3d", "#ffc93d", "#c6e64a", "#6fdc5a"]
    seg = lambda i: rect(134 + i * 19, 306, 15, 44, 4)
    frames = []
    for n in range(6):  # charge_5 full ... charge_0 empty (a warning bolt)
        art = "".join(flat(seg(i), levels[n - 1], stroke_w=2.5) for i in range(n))
        if n == 0:
            art = flat(path("M184 304 L166 332 L180 332 L172 354 L196 322 L182 322 L190 304 Z"),
                       "#ff4d4d", stroke_w=3)
        frames.append(group(f"charge_{n}", art, hidden=n != 5, pivot=(CX, 328)))
    # The same bar as one piece, for a rig that scales it from its left end instead.
    fill = group("charge_fill", flat(rect(134, 306, 91, 44, 4), "#6fdc5a", stroke_w=2.5),
                 hidden=True, pivot=(134, 328))
    indicator = group("charge_indicator",
                      flat(rect(124, 296, 112, 64, 12), "#1e2029", stroke_w=4),
                      fill, *frames, pivot=(CX, 328))
    body = group("body",
                 legs(d, case_s, "#1e2029", spread=34, top=402, w=26, shoe="#ff6b4a",
                      shoe_shade="#d94c2f"),
                 arms(d, case, case_s, skin, skin_s, spread=62, y=300, reach=(26, 60), r=11),
                 blob(d, cell, case, case_s, shift=(-16, -10), highlight=(130, 140, 8, 16)),
                 flat(rect(150, 92, 60, 24, 7), "#c5cfd6", stroke_w=4),
                 flat(rect(108, 372, 144, 16), "#ffcc3d", stroke_w=4),
                 indicator)
    hd = group("head",
               cheeks(y=238, dx=48, col="#ff8fa3", r=11),
               face(d, std_eyes("#3a86ff", dx=30, y=196, rx=20, ry=23, look=(0, 6), lid=case),
                    case, CX, 252, 0.8, "frown"),
               # tired, half-shut lids
               flat(path("M129 190 C129 164 171 164 171 190 Z"), case_s, stroke_w=4),
               flat(path("M189 190 C189 164 231 164 231 190 Z"), case_s, stroke_w=4),
               brows(y=154, dx=30, w=26, tilt=-8, curve=-2, color="#c5cfd6"),
               flat(path("M250 128 C242 146 242 156 250 158 C258 156 258 146 250 128 Z"),
                    "#8fd8ff", stroke_w=3),
               pivot=(CX, 220))
    return [shadow(d), body, hd]


def death(d):
    robe, robe_s = "#2f2b3d", "#1f1c29"
    bone, bone_s = "#f4efe1", "#d8d0ba"
    scythe = group("scythe", line("M286 446 L262 120", w=OUTLINE_W + 7) +
                   line("M286 446 L262 120", w=7, color="#8a5a32") +
                   blob(d, path("M258 124 C220 78 150 70 100 96 C150 92 206 110 242 150 Z"),
                        "#c5cfd6", "#97a5b3", shift=(-6, -4)), pivot=(274, 300))
    robe_shape = path("M180 118 C252 118 262 200 262 260 C262 330 282 400 290 446 L70 446 "
                      "C78 400 98 330 98 260 C98 200 108 118 180 118 Z")
    body = group("body", scythe,
                 blob(d, robe_shape, robe, robe_s, shift=(-18, -10)),
                 line("M150 300 C146 360 140 410 134 444 M214 300 C218 360 224 410 228 444",
                      w=DETAIL_W, color="#4a4560"),
                 # bony hands: one rests, one grips the scythe
                 blob(d, ellipse(114, 352, 16, 14), bone, bone_s, shift=(-3, -3)),
                 blob(d, ellipse(272, 300, 16, 14), bone, bone_s, shift=(-3, -3)))
    skull = path("M180 150 C230 150 246 186 240 218 C236 240 224 250 220 270 L140 270 "
                 "C136 250 124 240 120 218 C114 186 130 150 180 150 Z")
    hood_in = ellipse(CX, 214, 74, 84)
    hd = group("head",
               flat(hood_in, "#15131c", stroke_w=4),
               blob(d, skull, bone, bone_s, shift=(-10, -8), highlight=(150, 168, 10, 6)),
               flat(path("M174 230 L180 218 L186 230 Z"), OUTLINE, outline=False),
               face(d, [Eye(152, 204, 19, 20, kind="glow", iris="#1c1824", glow="#8ff7ff",
                            lid=bone),
                        Eye(208, 204, 19, 20, kind="glow", iris="#1c1824", glow="#8ff7ff",
                            lid=bone)], bone, CX, 252, 0.9, "skull"),
               # hood rim over the skull's edges
               path("M180 120 C268 120 272 230 252 292 C240 250 236 200 180 196 C124 200 120 250 "
                    "108 292 C88 230 92 120 180 120 Z")(fill="none"),
               pivot=(CX, 270))
    return [shadow(d), body, hd]


def rabbit(d):
    fur, fur_s = "#f3f0f7", "#d3cde0"
    inner = "#ffb3c7"
    ears = group("ears",
                 group("ear_left", ear(d, 146, 84, 22, 62, fur, fur_s, inner=inner, rot=-10),
                       pivot=(150, 140)),
                 group("ear_right", ear(d, 216, 78, 22, 62, fur, fur_s, inner=inner, rot=14),
                       pivot=(210, 140)), pivot=(CX, 140))
    carrot = group("carrot", blob(d, path("M250 336 L300 300 C306 296 312 304 308 310 L264 360 Z"),
                                  "#ff8a2b", "#e06d10", shift=(-3, -3)),
                   flat(path("M300 300 L320 282 M304 306 L326 300 M298 298 L304 276"), "none",
                        stroke_w=5), pivot=(262, 350))
    body = group("body",
                 legs(d, fur, fur_s, spread=30, top=398, w=30, shoe=fur, shoe_shade=fur_s),
                 torso(d, fur, fur_s, top=270, belly="#ffe8ef"),
                 arm(d, 124, 300, 106, 360, fur, fur_s, r=13),
                 carrot,
                 arm(d, 236, 300, 258, 350, fur, fur_s, r=13),
                 blob(d, ellipse(120, 404, 20), WHITE, fur_s, shift=(-4, -4)))
    hd = group("head", ears, head(d, fur, fur_s, cy=204, rx=82, ry=74),
               cheeks(y=238, dx=54),
               flat(path("M170 226 L190 226 L180 236 Z"), "#ff8fab", stroke_w=3),
               face(d, std_eyes("#ff5a8a", dx=32, y=200, rx=21, ry=25), fur, CX, 250, 0.85),
               flat(rect(171, 244, 18, 14, 3), TEETH, stroke_w=3),
               line("M100 230 L66 222 M100 240 L64 244 M260 230 L294 222 M260 240 L296 244",
                    w=2.5, color="#9a90a8"))
    return [shadow(d), body, hd]


def mecha(d):
    plate, plate_s = "#ff8a2b", "#e06d10"
    frame, frame_s = "#4b5066", "#34384a"
    core = group("core", blob(d, ellipse(CX, 330, 20), "#7df9ff", "#3fd8e6", shift=(-4, -4),
                              highlight=(174, 324, 6, 4)), pivot=(CX, 330))
    shoulders = group("shoulders",
                      blob(d, rect(72, 262, 64, 56, 18), plate, plate_s, shift=(-8, -6)),
                      blob(d, rect(224, 262, 64, 56, 18), plate, plate_s, shift=(-8, -6)),
                      pivot=(CX, 290))
    body = group("body",
                 legs(d, frame, frame_s, spread=38, top=396, w=40, shoe=plate, shoe_shade=plate_s),
                 arm(d, 104, 300, 88, 380, frame, frame_s, plate, plate_s, r=16, hand_r=22),
                 arm(d, 256, 300, 272, 380, frame, frame_s, plate, plate_s, r=16, hand_r=22),
                 blob(d, path("M118 270 L242 270 L252 350 L222 410 L138 410 L108 350 Z"),
                      "#e9edf5", "#c0c7d6", shift=(-14, -8)),
                 flat(path("M140 392 L220 392 L212 410 L148 410 Z"), frame, stroke_w=4),
                 core, shoulders)
    hd_shape = path("M128 120 L232 120 L262 170 L252 254 L206 276 L154 276 L108 254 L98 170 Z")
    hd = group("head",
               flat(path("M180 120 L166 78 L180 58 L194 78 Z"), plate, stroke_w=4),
               blob(d, hd_shape, "#e9edf5", "#c0c7d6", shift=(-14, -10)),
               flat(path("M98 170 L130 150 L128 200 L104 214 Z"), plate, stroke_w=4),
               flat(path("M262 170 L230 150 L232 200 L256 214 Z"), plate, stroke_w=4),
               flat(rect(118, 170, 124, 56, 18), "#1f2230", stroke_w=4),
               face(d, [Eye(152, 198, 20, 16, iris="#0f5f6b", kind="glow", glow="#7df9ff",
                            lid="#1f2230"),
                        Eye(208, 198, 20, 16, iris="#0f5f6b", kind="glow", glow="#7df9ff",
                            lid="#1f2230")], "#1f2230", CX, 250, 0.9, "grille"))
    return [shadow(d), body, hd]


def monkey_rapper(d):
    fur, fur_s = "#8a5a36", "#6d4425"
    face_c = "#f5caa0"
    hoodie, hoodie_s = "#ff4d8d", "#d92e6d"
    mic = group("microphone", flat(rect(252, 314, 14, 46, 5), "#2b2230", stroke_w=4) +
                blob(d, ellipse(259, 306, 16), "#c5cfd6", "#97a5b3", shift=(-4, -4)) +
                "".join(line(f"M{x} 294 L{x} 318", w=1.5, color="#6b7785") for x in (252, 259, 266)),
                pivot=(259, 340))
    chain = group("chain", "".join(flat(ellipse(CX + 44 * math.cos(a), 286 + 40 * math.sin(a), 6, 5),
                                        "#ffd23f", stroke_w=2.5)
                                   for a in [math.radians(20 + i * 14) for i in range(11)]),
                  flat(ellipse(CX, 330, 14), "#ffd23f", stroke_w=4),
                  flat(path("M174 330 L186 324 L182 336 Z"), "#e6ad12", stroke_w=2),
                  pivot=(CX, 330))
    cap = group("cap", blob(d, path("M112 150 C112 92 248 92 248 150 Z"), "#2f7fd1", "#215fa3",
                            shift=(-6, -6)),
                flat(path("M236 144 L298 136 C304 148 292 158 246 158 Z"), "#215fa3",
                     stroke_w=4),
                flat(ellipse(180, 100, 8, 4), "#215fa3", stroke_w=3), pivot=(CX, 150))
    body = group("body",
                 # curly tail behind
                 line("M130 408 C80 420 70 360 100 350", w=OUTLINE_W + 8),
                 line("M130 408 C80 420 70 360 100 350", w=8, color=fur),
                 legs(d, "#3a3f4f", "#2a2e3a", spread=30, shoe=WHITE, shoe_shade="#d3d8e2"),
                 arm(d, 122, 300, 100, 370, hoodie, hoodie_s, fur, fur_s, r=15),
                 torso(d, hoodie, hoodie_s, top=264, w_top=128, w_bottom=160),
                 flat(rect(150, 372, 60, 26, 8), hoodie_s, stroke_w=3.5),
                 chain,
                 arm(d, 238, 300, 262, 344, hoodie, hoodie_s, fur, fur_s, r=15),
                 mic)
    muzzle = path("M180 160 C214 150 248 172 244 214 C240 256 212 276 180 276 "
                  "C148 276 120 256 116 214 C112 172 146 150 180 160 Z")
    hd = group("head",
               ear(d, 94, 204, 24, 26, fur, fur_s, inner=face_c),
               ear(d, 266, 204, 24, 26, fur, fur_s, inner=face_c),
               head(d, fur, fur_s, cy=198, rx=82, ry=76),
               flat(muzzle, face_c, outline=False),
               flat(ellipse(172, 228, 4, 3), OUTLINE, outline=False),
               flat(ellipse(188, 228, 4, 3), OUTLINE, outline=False),
               face(d, std_eyes("#6b3b16", dx=28, y=196, rx=19, ry=22), face_c, CX, 248, 0.9),
               cap)
    return [shadow(d), body, hd]


def poop(d):
    brown, brown_s = "#a0673c", "#7e4d29"
    base = path("M62 420 C40 420 40 370 80 360 L280 360 C320 370 320 420 298 420 "
                "C300 446 60 446 62 420 Z")
    mid = path("M92 360 C66 352 70 290 112 282 L248 282 C290 290 294 352 268 360 Z")
    top = path("M124 284 C104 270 114 222 146 220 L214 220 C246 222 256 270 236 284 Z")
    tip = path("M150 222 C140 196 170 170 196 176 C190 160 200 150 210 148 C206 170 226 186 "
               "214 222 Z")
    fly = group("fly", flat(ellipse(296, 150, 12, 8), "#dff6ff", stroke_w=3) +
                flat(ellipse(316, 150, 12, 8), "#dff6ff", stroke_w=3) +
                flat(ellipse(306, 160, 9), "#2b2230", stroke_w=2), pivot=(306, 160))
    stink = group("stink", line("M100 240 C88 220 112 206 100 186", w=4, color="#9fbf5a") +
                  line("M260 200 C248 180 272 166 260 146", w=4, color="#9fbf5a"),
                  opacity=0.8, pivot=(CX, 200))
    body = group("body", blob(d, base, brown, brown_s, shift=(-16, -8),
                              highlight=(100, 380, 16, 5)))
    hd = group("head",
               blob(d, mid, brown, brown_s, shift=(-14, -8), highlight=(120, 300, 14, 5)),
               blob(d, top, brown, brown_s, shift=(-10, -6), highlight=(148, 236, 10, 4)),
               blob(d, tip, brown, brown_s, shift=(-6, -5)),
               cheeks(y=336, dx=66, col="#ff7f96"),
               face(d, std_eyes("#3a2414", dx=40, y=300, rx=22, ry=25), brown, CX, 340, 0.9),
               pivot=(CX, 400))
    return [shadow(d, ry=14, rx=120), body, hd, stink, fly]


CHARACTERS = {
    "Helium": helium, "Devil": devil, "Robot": robot, "Alien": alien,
    "DarthVader": dark_knight, "Squirrel": squirrel, "Extraterrestrial": extraterrestrial,
    "Hamster": hamster, "Duck": duck, "Giant": giant, "Overlord": overlord, "Zombie": zombie,
    "Monster": monster, "Ogre": ogre, "Backwards": backwards, "Terminator": cyborg,
    "SantaClaus": santa, "Drunk": drunk, "LowBattery": low_battery, "Death": death,
    "Rabbit": rabbit, "RobotMecha": mecha, "MonkeyRapper": monkey_rapper, "Poop": poop,
}

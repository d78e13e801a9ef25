#!/usr/bin/env python3
"""Writes the 24 characters' visual parts and animation graphs from the art's sprite sheets.

    python3 tools/characters/generate.py [--sheets build/bin/content/sprites/characters]
                                         [--items-into content/scenes/CharacterLineup.json]

For each sheet characters/<Effect>.json (made by the art build) it writes
  content/templates/characters/<Effect>.json   the rig: one node per part, placed at its pivot
  content/anim/characters/<Effect>.json        the controller: one graph shared by all, with
                                               this character's clips inline
and, with --items-into, replaces the children of the node "CharacterPanel" of that scene by the
24 character items (the rest of the scene is left as it is).

The graph: Idle -(click)-> PreTalk -(end, talk_level)-> Talk0..Talk6 (level states follow
"talk_level") -(stop_talk)-> PostTalk -> PreIdle -> Idle; "reset" returns to Idle from anywhere.
Every character breathes from its feet in Idle, winds up in PreTalk, talks with a mouth and a
bounce that grow with the level, and settles in PostTalk. Per-character feel comes from STYLE
below; effect components hook in through the named clip events in EVENTS.
"""
import argparse
import json
import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
UNITS = 100.0  # canvas units per world unit (the sheets' default)

# Effect name -> (display-name key, season)
CHARACTERS = [
    ("Helium", "character_helium", "WholeYear"),
    ("Devil", "character_devil", "WholeYear"),
    ("Robot", "character_robot", "WholeYear"),
    ("Alien", "character_alien", "WholeYear"),
    ("Squirrel", "character_squirrel", "WholeYear"),
    ("DarthVader", "character_dark_side", "WholeYear"),
    ("Duck", "character_duck", "WholeYear"),
    ("Giant", "character_giant", "WholeYear"),
    ("Overlord", "character_overlord", "WholeYear"),
    ("Zombie", "character_zombie", "WholeYear"),
    ("Hamster", "character_hamster", "WholeYear"),
    ("Monster", "character_monster", "WholeYear"),
    ("Ogre", "character_ogre", "WholeYear"),
    ("Backwards", "character_backwards", "WholeYear"),
    ("Terminator", "character_badass", "WholeYear"),
    ("Extraterrestrial", "character_extraterrestrial", "WholeYear"),
    ("SantaClaus", "character_santa_claus", "Christmas"),
    ("Drunk", "character_drunk", "WholeYear"),
    ("LowBattery", "character_low_battery", "WholeYear"),
    ("Death", "character_death", "WholeYear"),
    ("Rabbit", "character_rabbit", "WholeYear"),
    ("RobotMecha", "character_robot_mecha", "WholeYear"),
    ("MonkeyRapper", "character_monkey_rapper", "WholeYear"),
    ("Poop", "character_poop", "WholeYear"),
]

# Per-character feel: idle breath period (s), talk bounce scale (heavy ones bounce less and
# squash more), talk beat (s per bounce), head sway (degrees).
DEFAULT_STYLE = {"breath": 2.6, "bounce": 1.0, "beat": 0.36, "sway": 1.6, "squash": 1.0}
STYLE = {
    "Helium": {"breath": 2.2, "bounce": 1.3, "beat": 0.28},
    "Squirrel": {"breath": 1.6, "bounce": 1.3, "beat": 0.26, "sway": 2.4},
    "Hamster": {"breath": 1.5, "bounce": 1.2, "beat": 0.26},
    "Rabbit": {"breath": 1.8, "bounce": 1.4, "beat": 0.28},
    "Duck": {"breath": 2.0, "bounce": 1.2, "beat": 0.3, "sway": 2.4},
    "Giant": {"breath": 3.4, "bounce": 0.7, "beat": 0.46, "squash": 1.4},
    "Ogre": {"breath": 3.2, "bounce": 0.7, "beat": 0.44, "squash": 1.4},
    "Overlord": {"breath": 3.4, "bounce": 0.6, "beat": 0.48, "sway": 1.0},
    "DarthVader": {"breath": 3.0, "bounce": 0.6, "beat": 0.46, "sway": 0.8},
    "Death": {"breath": 3.6, "bounce": 0.6, "beat": 0.5, "sway": 1.2},
    "Monster": {"breath": 3.0, "bounce": 0.9, "beat": 0.4, "squash": 1.3},
    "Robot": {"breath": 2.8, "bounce": 0.8, "beat": 0.32, "sway": 0.8},
    "RobotMecha": {"breath": 2.8, "bounce": 0.8, "beat": 0.34, "sway": 0.8},
    "Terminator": {"breath": 3.0, "bounce": 0.7, "beat": 0.4, "sway": 0.6},
    "Drunk": {"breath": 3.0, "bounce": 1.0, "beat": 0.42, "sway": 4.0},
    "Zombie": {"breath": 3.4, "bounce": 0.8, "beat": 0.44, "sway": 3.0},
    "LowBattery": {"breath": 3.2, "bounce": 0.8, "beat": 0.42},
    "Poop": {"breath": 2.4, "bounce": 1.0, "beat": 0.34, "squash": 1.5},
    "MonkeyRapper": {"breath": 2.0, "bounce": 1.2, "beat": 0.3, "sway": 2.2},
}

# Parts that keep still in the rig's own clips: other components move them (the clock's needles,
# the drunk's bubbles, the charge indicator), or they are part of a face or a frame.
STILL = {
    "shadow", "body", "head", "eyes_open", "eyes_closed", "backwards-head", "backwards-clock",
    "needle_hour", "needle_minute", "bubbles", "bubble_1", "bubble_2", "bubble_3", "bubble_pop",
    "charge_indicator", "charge_fill", "helmet", "cheek_pouches", "core", "shoulders", "chain",
    "stink",
} | {f"mouth_{i}" for i in range(7)} | {f"charge_{i}" for i in range(6)} | {
    f"bubble_pop_{i}" for i in range(4)}

# Accessories that swing harder than the default (degrees in idle, extra per talk level).
SWING = {
    "tail": (5.0, 1.6), "antennae": (4.0, 1.5), "antenna": (5.0, 1.8), "ears": (3.0, 1.2),
    "ear_left": (4.0, 1.4), "ear_right": (-4.0, -1.4), "wing_left": (6.0, 3.0),
    "wing_right": (-6.0, -3.0), "plume": (4.0, 1.2), "hat": (3.0, 1.0), "cape": (1.5, 0.6),
    "scythe": (2.0, 0.6), "club": (2.5, 0.8), "mug": (3.0, 1.0), "arm_left": (5.0, 1.8),
    "arm_right": (-5.0, -1.8), "fly": (12.0, 2.0), "microphone": (3.0, 1.5), "sceptre": (2.0, 0.8),
    "Tank-balloons": (1.0, 0.4), "helium-balloon1": (4.0, 1.0), "helium-balloon2": (-4.0, -1.0),
    "helium-balloon3": (3.0, 1.0), "helium-balloon4": (-3.0, -1.0),
}
DEFAULT_SWING = (2.0, 0.7)

# The wind-up before a talk: the tap's sound waits for it, so it stays short.
PRETALK_SECS = 0.15
PRETALK_SQUASH = 0.07  # the squash's low point

# Named clip points for the characters' own components: state -> [(time, operation)] or
# [(time, operation, {"float": x, "string": s})] for operations that take a value.
STOMP = {"PreTalk": [(PRETALK_SQUASH, "ShakeCamera")],
         "PostTalk": [(0.14, "ShakeCamera", {"float": 0.6})]}
EVENTS = {
    "Backwards": {"Idle": [(0.0, "SetClockwise")], "PreTalk": [(0.0, "SetCounterwise")],
                  "PostTalk": [(0.2, "SetClockwise")]},
    "Helium": {"PreTalk": [(0.0, "BalloonHide")], "PostTalk": [(0.25, "BalloonShow")]},
    "LowBattery": {"PreIdle": [(0.0, "StartChargeAnimation")],
                   "PreTalk": [(0.0, "StartDischargeAnimation")]},
    # The alien beams out and back in as it starts and ends a talk.
    "Alien": {"PreTalk": [(0.0, "MaskFadeOut", {"float": 0.06, "string": "easeInQuad"}),
                          (0.07, "MaskFadeIn", {"float": 0.12, "string": "easeOutQuad"})],
              "PostTalk": [(0.05, "MaskFadeOut", {"float": 0.1}),
                           (0.2, "MaskFadeIn", {"float": 0.18, "string": "easeOutQuad"})]},
    # Heavy ones stomp: the wind-up's squash and the settle shake the camera.
    "Giant": STOMP,
    "Ogre": STOMP,
    "Monster": STOMP,
}

# Components the characters' effects add to the rig: on the root, and per part.
ROOT_COMPONENTS = {
    "Backwards": [{"type": "Backwards"}],
    "Helium": [{"type": "Helium"}],
    "LowBattery": [{"type": "LowBattery", "chargeAnimator": "body/charge_indicator"}],
    "Alien": [{"type": "InvisibilityMaskWithCamera", "size": [2.8, 4.5], "offset": [0, 2.1],
               "visibility": 1}],
    "Giant": [{"type": "CameraShakeTrigger", "amount": 0.07, "duration": 0.35, "rotationDegrees": 0.8}],
    "Ogre": [{"type": "CameraShakeTrigger", "amount": 0.06, "duration": 0.3, "rotationDegrees": 0.7}],
    "Monster": [{"type": "CameraShakeTrigger", "amount": 0.05, "duration": 0.3, "rotationDegrees": 0.6}],
}
CHARGE_LEVELS = 6  # charge_0 (empty) .. charge_5 (full)
CHARGE_CLIP_SECS = 1.0


def bubble(effect, n):
    """A drunk bubble: it shows for a while, then pops in the pop frames."""
    frames = [f"characters/{effect}#bubble_{n}"] * 6 + [
        f"characters/{effect}#bubble_pop_{i}" for i in range(4)]
    return {"type": "DrunkBubble", "sprites": frames, "frameDuration": 0.09,
            "invisibleMinDuration": 0.4 + 0.3 * n, "invisibleMaxDuration": 1.6 + 0.5 * n}


PART_COMPONENTS = {
    "Backwards": {
        "needle_hour": [{"type": "BackwardsNeedle", "maxVelocity": 45, "acceleration": 60}],
        "needle_minute": [{"type": "BackwardsNeedle", "maxVelocity": 270, "acceleration": 360}],
    },
    "Drunk": {
        "bubble_1": [bubble("Drunk", 1)],
        "bubble_2": [bubble("Drunk", 2)],
        "bubble_3": [bubble("Drunk", 3)],
        # A fizz beside the mug now and then: the pop frames, then a long empty frame.
        "bubble_pop": [
            {"type": "SpriteRenderer", "sprite": None, "sortingLayerName": "Characters",
             "sortingOrder": 40},
            {"type": "SpriteAnimator",
             "sprites": [""] + [f"characters/Drunk#bubble_pop_{i}" for i in range(4)],
             "animations": [{"name": "fizz", "frameSequence": [
                 {"spriteIndex": 0, "duration": 2.3}, {"spriteIndex": 1, "duration": 0.07},
                 {"spriteIndex": 2, "duration": 0.07}, {"spriteIndex": 3, "duration": 0.08},
                 {"spriteIndex": 4, "duration": 0.1}]}]},
        ],
    },
    "LowBattery": {
        "charge_indicator": [{"type": "Animator", "controller": "anim/characters/LowBatteryCharge"}],
    },
}
# The parts whose outline shows while the character stands selected.
OUTLINED = {"body", "head"}

TALK_LEVELS = 7


def r(x, digits=4):
    return round(x + 0.0, digits)


def load_sheet(path):
    with open(path, encoding="utf-8") as f:
        sheet = json.load(f)
    if sheet.get("format") != "chirp-sprite-sheet":
        sys.exit(f"{path}: error: not a sprite sheet")
    return sheet


class Rig:
    """The part tree of one sheet with each node's local position (world units, y up)."""

    def __init__(self, effect, sheet):
        self.effect = effect
        self.origin = (sheet["origin"]["x"], sheet["origin"]["y"])
        self.parts = {}
        self.children = {None: []}
        for s in sheet["sprites"]:
            self.parts[s["id"]] = s
            self.children.setdefault(s["id"], [])
            self.children.setdefault(s["parent"], []).append(s["id"])

    def pivot(self, pid):
        if pid is None:
            return self.origin
        p = self.parts[pid]["pivot"]
        return (p["x"], p["y"])

    def local(self, pid):
        px, py = self.pivot(pid)
        qx, qy = self.pivot(self.parts[pid]["parent"])
        return (r((px - qx) / UNITS), r((qy - py) / UNITS))

    def path(self, pid):
        return self.parts[pid]["path"]

    def has(self, pid):
        return pid in self.parts

    def mouths(self):
        return [f"mouth_{i}" for i in range(TALK_LEVELS) if self.has(f"mouth_{i}")]

    def swingers(self):
        return [p for p in self.parts if p not in STILL]

    def node(self, pid):
        s = self.parts[pid]
        x, y = self.local(pid)
        n = {"name": pid, "position": [x, y]}
        comps = []
        if s.get("images"):
            renderer = {"type": "SpriteRenderer", "sprite": f"characters/{self.effect}#{pid}",
                        "sortingLayerName": "Shadows" if s["layer"] == "Shadows" else "Characters",
                        "sortingOrder": s["order"]}
            if pid == "eyes_closed":
                renderer["color"] = "#FFFFFF00"  # the blink shows it
            comps.append(renderer)
        if pid == "eyes_closed":
            comps.append({"type": "EyeBlink"})
        comps += PART_COMPONENTS.get(self.effect, {}).get(pid, [])
        if pid in OUTLINED and s.get("images"):
            comps.append({"type": "SpriteOutline"})
        if comps:
            n["components"] = comps
        if s.get("hidden") and pid != "eyes_closed":
            n["active"] = False
        kids = [self.node(c) for c in self.children[pid]]
        if kids:
            n["children"] = kids
        return n

    def template(self):
        return {
            "name": self.effect,
            "components": [{"type": "Animator", "controller": f"anim/characters/{self.effect}"}] +
                          ROOT_COMPONENTS.get(self.effect, []),
            "children": [self.node(p) for p in self.children[None]],
        }


# Clips -----------------------------------------------------------------------------------------

def curve(path, prop, keys, interpolation="smooth"):
    c = {"path": path, "property": prop, "keys": keys}
    if interpolation != "linear":
        c["interpolation"] = interpolation
    return c


def mouth_curves(rig, shape_at):
    """shape_at: [(time, mouth index)]: which mouth shows from each time on."""
    out = []
    for m in rig.mouths():
        i = int(m.split("_")[1])
        out.append(curve(rig.path(m), "active", [[r(t), k == i] for t, k in shape_at], "constant"))
    return out


def head_id(rig):
    return "head"


def clip(name, length, loop, curves, events=()):
    c = {"name": name, "length": r(length), "loop": loop, "curves": curves}
    if events:
        c["events"] = [dict({"time": r(e[0]), "function": e[1]}, **(e[2] if len(e) > 2 else {}))
                       for e in events]
    return c


def swing_curves(rig, length, amp_of, beats=1, phase_step=0.13):
    out = []
    for i, pid in enumerate(sorted(rig.swingers())):
        base, per = SWING.get(pid, DEFAULT_SWING)
        a = amp_of(base, per)
        if a == 0:
            continue
        ph = (i * phase_step) % 1.0
        keys = []
        steps = 4 * beats
        for s in range(steps + 1):
            t = length * s / steps
            keys.append([r(t), r(a * math.sin(2 * math.pi * (s / 4.0 + ph)), 3)])
        out.append(curve(rig.path(pid), "rotation.z", keys))
    return out


def idle_clip(rig, st):
    L = st["breath"]
    hx, hy = rig.local("head")
    sq = st["squash"]
    curves = [
        curve("", "position", [[0, [0, 0]], [L, [0, 0]]]),
        curve("", "scale", [[0, [1, 1]], [r(L * 0.45), [r(1 - 0.008 * sq), r(1 + 0.022 * sq)]],
                            [L, [1, 1]]]),
        curve(rig.path("head"), "position.y",
              [[0, hy], [r(L * 0.55), r(hy + 0.03)], [L, hy]]),
        curve(rig.path("head"), "rotation.z",
              [[0, 0], [r(L / 4), st["sway"]], [r(3 * L / 4), -st["sway"]], [L, 0]]),
        curve(rig.path("shadow"), "scale", [[0, [1, 1]], [r(L * 0.45), [0.985, 1]], [L, [1, 1]]]),
    ]
    curves += mouth_curves(rig, [(0, 0)])
    curves += swing_curves(rig, L, lambda base, per: base)
    return clip("Idle", L, True, curves, EVENTS.get(rig.effect, {}).get("Idle", ()))


def preidle_clip(rig, st):
    L = 0.3
    hx, hy = rig.local("head")
    curves = [
        curve("", "position", [[0, [0, 0]], [L, [0, 0]]]),
        curve("", "scale", [[0, [1.01, 0.985]], [L, [1, 1]]]),
        curve(rig.path("head"), "position.y", [[0, hy], [L, hy]]),
        curve(rig.path("head"), "rotation.z", [[0, 0], [L, 0]]),
        curve(rig.path("shadow"), "scale", [[0, [1, 1]], [L, [1, 1]]]),
    ]
    curves += mouth_curves(rig, [(0, 0)])
    return clip("PreIdle", L, False, curves, EVENTS.get(rig.effect, {}).get("PreIdle", ()))


def pretalk_clip(rig, st):
    # Short: the talk (and its sound) starts when it ends. Squashes, then springs up to the end.
    L = PRETALK_SECS
    sq_t = PRETALK_SQUASH
    hx, hy = rig.local("head")
    sq = st["squash"]
    curves = [
        curve("", "position", [[0, [0, 0]], [sq_t, [0, 0]], [L, [0, r(0.06 * st["bounce"])]]]),
        curve("", "scale", [[0, [1, 1]], [sq_t, [r(1 + 0.05 * sq), r(1 - 0.07 * sq)]],
                            [L, [r(1 - 0.02 * sq), r(1 + 0.05 * sq)]]]),
        curve(rig.path("head"), "position.y", [[0, hy], [sq_t, r(hy - 0.04)], [L, r(hy + 0.03)]]),
        curve(rig.path("head"), "rotation.z", [[0, 0], [sq_t, -3], [L, 2]]),
        curve(rig.path("shadow"), "scale", [[0, [1, 1]], [sq_t, [1.05, 1]], [L, [0.94, 1]]]),
        curve(rig.path("shadow"), "position.y",
              [[0, 0], [sq_t, 0], [L, r(-0.06 * st["bounce"])]]),
    ]
    curves += mouth_curves(rig, [(0, 0), (r(L * 2 / 3), 1)])
    curves += swing_curves(rig, L, lambda base, per: base + per * 2)
    return clip("PreTalk", L, False, curves, EVENTS.get(rig.effect, {}).get("PreTalk", ()))


def talk_clip(rig, st, level):
    """Level k: mouth k, a bounce of 0.03 k (scaled by the character's weight) on the beat."""
    P = st["beat"]
    hx, hy = rig.local("head")
    k = level
    b = st["bounce"]
    sq = st["squash"]
    h = (0.012 + 0.03 * k) * b  # lift at the beat, world units
    low = h * 0.2
    stretch = 0.02 * k * sq
    tilt = 0.9 * k + 0.5
    curves = [
        curve("", "position", [[0, [0, r(h)]], [r(P / 2), [0, r(low)]], [r(P), [0, r(h)]]]),
        curve("", "scale", [[0, [r(1 - stretch * 0.45), r(1 + stretch)]],
                            [r(P / 2), [r(1 + stretch * 0.35), r(1 - stretch * 0.45)]],
                            [r(P), [r(1 - stretch * 0.45), r(1 + stretch)]]]),
        curve(rig.path("head"), "position.y",
              [[0, r(hy + 0.012 * k)], [r(P / 2), r(hy - 0.006 * k)], [r(P), r(hy + 0.012 * k)]]),
        curve(rig.path("head"), "rotation.z",
              [[0, r(tilt, 2)], [r(P / 2), r(-tilt, 2)], [r(P), r(tilt, 2)]]),
        # The shadow stays on the ground and shrinks while the body is up.
        curve(rig.path("shadow"), "position.y", [[0, r(-h)], [r(P / 2), r(-low)], [r(P), r(-h)]]),
        curve(rig.path("shadow"), "scale", [[0, [r(1 - 0.9 * h), 1]], [r(P / 2), [r(1 - 0.9 * low), 1]],
                                            [r(P), [r(1 - 0.9 * h), 1]]]),
    ]
    curves += mouth_curves(rig, [(0, k)])
    curves += swing_curves(rig, P, lambda base, per: base + per * k, beats=1)
    return clip(f"Talk{k}", P, True, curves, EVENTS.get(rig.effect, {}).get(f"Talk{k}", ()))


def posttalk_clip(rig, st):
    L = 0.4
    hx, hy = rig.local("head")
    sq = st["squash"]
    curves = [
        curve("", "position", [[0, [0, r(0.05 * st["bounce"])]], [0.14, [0, 0]], [L, [0, 0]]]),
        curve("", "scale", [[0, [1, r(1 + 0.03 * sq)]], [0.14, [r(1 + 0.05 * sq), r(1 - 0.06 * sq)]],
                            [0.28, [r(1 - 0.01 * sq), r(1 + 0.015 * sq)]], [L, [1, 1]]]),
        curve(rig.path("head"), "position.y", [[0, r(hy + 0.02)], [0.14, r(hy - 0.03)], [L, hy]]),
        curve(rig.path("head"), "rotation.z", [[0, 2], [0.2, -1], [L, 0]]),
        curve(rig.path("shadow"), "scale", [[0, [0.95, 1]], [0.14, [1.04, 1]], [L, [1, 1]]]),
        curve(rig.path("shadow"), "position.y", [[0, r(-0.05 * st["bounce"])], [0.14, 0], [L, 0]]),
    ]
    curves += mouth_curves(rig, [(0, 2), (0.08, 1), (0.18, 0)])
    curves += swing_curves(rig, L, lambda base, per: base + per)
    return clip("PostTalk", L, False, curves, EVENTS.get(rig.effect, {}).get("PostTalk", ()))


def controller(rig):
    st = dict(DEFAULT_STYLE, **STYLE.get(rig.effect, {}))
    states = [
        {"name": "Idle", "clip": idle_clip(rig, st)},
        {"name": "PreIdle", "clip": preidle_clip(rig, st)},
        {"name": "PreTalk", "clip": pretalk_clip(rig, st)},
    ]
    states += [{"name": f"Talk{k}", "clip": talk_clip(rig, st, k)} for k in range(TALK_LEVELS)]
    states.append({"name": "PostTalk", "clip": posttalk_clip(rig, st)})

    def level(k):
        return {"parameter": "talk_level", "mode": "equals", "threshold": k}

    trig = lambda name: {"parameter": name, "mode": "if"}  # noqa: E731
    t = [
        {"from": "*", "to": "Idle", "conditions": [trig("reset")]},
        {"from": "Idle", "to": "PreTalk", "conditions": [trig("click")]},
        {"from": "PreIdle", "to": "PreTalk", "conditions": [trig("click")]},
        {"from": "PreTalk", "to": "PostTalk", "conditions": [trig("stop_talk")]},
    ]
    for k in range(TALK_LEVELS):
        t.append({"from": "PreTalk", "to": f"Talk{k}", "exitTime": 1, "conditions": [level(k)]})
    # Levels above the top state still talk.
    t.append({"from": "PreTalk", "to": f"Talk{TALK_LEVELS - 1}", "exitTime": 1,
              "conditions": [{"parameter": "talk_level", "mode": "greater",
                              "threshold": TALK_LEVELS - 1}]})
    for i in range(TALK_LEVELS):
        src = f"Talk{i}"
        t.append({"from": src, "to": "PostTalk", "conditions": [trig("stop_talk")]})
        for k in range(TALK_LEVELS):
            if k != i:
                t.append({"from": src, "to": f"Talk{k}", "conditions": [level(k)]})
    t += [
        {"from": "PostTalk", "to": "PreIdle", "exitTime": 1},
        {"from": "PreIdle", "to": "Idle", "exitTime": 1},
    ]
    return {
        "parameters": [
            {"name": "talk_level", "type": "int", "default": 0},
            {"name": "click", "type": "trigger"},
            {"name": "stop_talk", "type": "trigger"},
            {"name": "reset", "type": "trigger"},
        ],
        "layers": [{"name": "Base Layer", "defaultState": "Idle", "states": states,
                    "transitions": t}],
    }


def charge_controller():
    """The low-battery indicator: each clip steps through the charge levels, one the other's
    reverse; discharging is the default, frozen at full until a clip point starts it."""
    L = CHARGE_CLIP_SECS

    def level_clip(name, level_at):
        curves = []
        for k in range(CHARGE_LEVELS):
            keys = [[r(L * i / CHARGE_LEVELS), level_at(i) == k] for i in range(CHARGE_LEVELS)]
            keys.append([L, level_at(CHARGE_LEVELS - 1) == k])
            curves.append(curve(f"charge_{k}", "active", keys, "constant"))
        return clip(name, L, False, curves)

    top = CHARGE_LEVELS - 1
    return {"layers": [{"name": "Base Layer", "defaultState": "LowBatteryCharge_discharging",
                        "states": [
                            {"name": "LowBatteryCharge_charging",
                             "clip": level_clip("LowBatteryCharge_charging", lambda i: i)},
                            {"name": "LowBatteryCharge_discharging",
                             "clip": level_clip("LowBatteryCharge_discharging", lambda i: top - i)},
                        ]}]}


# Items -----------------------------------------------------------------------------------------

def item(effect, key, season):
    return {
        "name": effect,
        "components": [
            {"type": "CharacterLoader", "templateResourcePath": f"templates/characters/{effect}"},
            {"type": "InitialValuesRecursive"},
            {"type": "CharacterScript", "nameResId": key, "seasonAvailable": season},
            # Hit test only: the panel's own touch surface decides what a tap does.
            {"type": "TouchArea", "offset": [0, 1.7], "size": [2.6, 3.6]},
        ],
    }


def find_node(nodes, name):
    for n in nodes:
        if n.get("name") == name:
            return n
        found = find_node(n.get("children", []), name)
        if found:
            return found
    return None


def dumps(value, indent=0, width=100):
    """JSON with anything that fits in the line width kept on one line."""
    flat = json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    if len(flat) + indent <= width or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = [f"{pad}{json.dumps(k)}: {dumps(v, indent + 2, width).lstrip()}"
                 for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dumps(v, indent + 2, width) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def write_json(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(dumps(data) + "\n")
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sheets", default=os.path.join(ROOT, "build/bin/content/sprites/characters"))
    ap.add_argument("--content", default=os.path.join(ROOT, "content"))
    ap.add_argument("--items-into", action="append", default=[],
                    help="a scene whose node CharacterPanel gets the 24 items")
    args = ap.parse_args()

    for effect, _, _ in CHARACTERS:
        sheet_path = os.path.join(args.sheets, effect + ".json")
        if not os.path.exists(sheet_path):
            sys.exit(f"{sheet_path}: error: no sheet (build the art first: make build)")
        rig = Rig(effect, load_sheet(sheet_path))
        for need in ("shadow", "body", "head", "eyes_open", "eyes_closed", "mouth_0"):
            if not rig.has(need):
                sys.exit(f"{sheet_path}: error: no part '{need}'")
        write_json(os.path.join(args.content, "templates/characters", effect + ".json"), rig.template())
        write_json(os.path.join(args.content, "anim/characters", effect + ".json"), controller(rig))
    write_json(os.path.join(args.content, "anim/characters", "LowBatteryCharge.json"),
               charge_controller())

    for scene_path in args.items_into:
        with open(scene_path, encoding="utf-8") as f:
            scene = json.load(f)
        panel = find_node(scene["nodes"] if "nodes" in scene else [scene], "CharacterPanel")
        if panel is None:
            sys.exit(f"{scene_path}: error: no node 'CharacterPanel'")
        panel["children"] = [item(*c) for c in CHARACTERS]
        write_json(scene_path, scene)
    print(f"wrote {len(CHARACTERS)} characters")


if __name__ == "__main__":
    main()

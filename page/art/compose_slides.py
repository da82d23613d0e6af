#!/usr/bin/env python3
"""Writes the six slide SVGs of the installer page from shared drawing parts.

The slides show the Vantel.AI desktop app: downloading from many sites, quality
choice, and AI overviews and transcripts. Run it, then render.sh slides.
"""
from __future__ import annotations

import itertools
import math
import os
import re
import subprocess
from html import escape

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "Nimbus Sans, Liberation Sans, Helvetica, Arial, sans-serif"

INK = "#0F172A"
SLATE = "#475569"
MUTED = "#94A3B8"
LINE = "#E2E8F0"
PANEL = "#F5F8FC"
BLUE = "#006FEE"
BLUE_SOFT = "#E6F0FF"
INDIGO = "#3F2FD9"
VIOLET = "#7C5CFF"

_ids = itertools.count(1)


def uid(prefix: str) -> str:
    return f"{prefix}{next(_ids)}"


# ---------------------------------------------------------------- primitives

def text(x, y, s, size=14, weight=400, fill=INK, anchor="start", extra=""):
    w = "bold" if weight >= 600 else "normal"
    return (f'<text x="{x}" y="{y}" font-family="{FONT}" font-size="{size}" font-weight="{w}" '
            f'fill="{fill}" text-anchor="{anchor}" {extra}>{escape(s)}</text>')


def rect(x, y, w, h, rx=0, fill="#fff", extra=""):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{fill}" {extra}/>'


def bar(x, y, w, h=8, fill=LINE):
    return rect(x, y, w, h, h / 2, fill)


def defs_common():
    return f"""
  <filter id="shadow" x="-50%" y="-50%" width="200%" height="260%">
    <feGaussianBlur in="SourceAlpha" stdDeviation="16"/>
    <feOffset dy="14" result="blur"/>
    <feFlood flood-color="#1E3A8A" flood-opacity="0.18"/>
    <feComposite in2="blur" operator="in"/>
    <feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>
  </filter>
  <filter id="lift" x="-60%" y="-60%" width="220%" height="250%">
    <feGaussianBlur in="SourceAlpha" stdDeviation="8"/>
    <feOffset dy="7" result="blur"/>
    <feFlood flood-color="#1E3A8A" flood-opacity="0.22"/>
    <feComposite in2="blur" operator="in"/>
    <feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>
  </filter>
  <filter id="soft" x="-50%" y="-50%" width="200%" height="200%">
    <feGaussianBlur stdDeviation="40"/>
  </filter>
  <linearGradient id="brand" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#3AA0FF"/>
    <stop offset="0.55" stop-color="{BLUE}"/>
    <stop offset="1" stop-color="{INDIGO}"/>
  </linearGradient>
  <linearGradient id="ai" x1="0" y1="0" x2="1" y2="0">
    <stop offset="0" stop-color="{BLUE}"/>
    <stop offset="1" stop-color="{VIOLET}"/>
  </linearGradient>
  <linearGradient id="aiSoft" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#EEF4FF"/>
    <stop offset="1" stop-color="#F3EEFF"/>
  </linearGradient>"""


def mark(x, y, size):
    """The product mark, drawn in a 32 x 32 box."""
    s = size / 32
    return (f'<g transform="translate({x} {y}) scale({s})">'
            f'<rect width="32" height="32" rx="7.25" fill="url(#brand)"/>'
            f'<path d="M7.9 9.9 L15.2 24.1 L20.9 13.1" fill="none" stroke="#fff" stroke-width="4.1" '
            f'stroke-linecap="round" stroke-linejoin="round"/>'
            f'<path d="M24.1 5.3 C24.5 7.8 25.4 8.7 27.9 9.1 C25.4 9.6 24.5 10.4 24.1 12.9 C23.6 10.4 '
            f'22.8 9.6 20.3 9.1 C22.8 8.7 23.6 7.8 24.1 5.3 Z" fill="#fff"/></g>')


def sparkle(cx, cy, r, fill="#fff"):
    k = r * 0.18
    return (f'<path d="M{cx} {cy - r} C{cx + k} {cy - k} {cx + k} {cy - k} {cx + r} {cy} '
            f'C{cx + k} {cy + k} {cx + k} {cy + k} {cx} {cy + r} C{cx - k} {cy + k} {cx - k} {cy + k} '
            f'{cx - r} {cy} C{cx - k} {cy - k} {cx - k} {cy - k} {cx} {cy - r} Z" fill="{fill}"/>')


def window(x, y, w, h, title="", rx=18):
    """A desktop app window with its title bar; content is drawn over it."""
    cid = uid("win")
    out = [f'<clipPath id="{cid}"><rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}"/></clipPath>',
           rect(x, y, w, h, rx, "#fff", 'filter="url(#shadow)"'),
           f'<g clip-path="url(#{cid})">',
           rect(x, y, w, 44, 0, "#FBFCFE"),
           f'<line x1="{x}" y1="{y + 44}" x2="{x + w}" y2="{y + 44}" stroke="{LINE}"/>']
    for i, colour in enumerate(("#FF5F57", "#FEBC2E", "#28C840")):
        out.append(f'<circle cx="{x + 22 + i * 20}" cy="{y + 22}" r="6" fill="{colour}"/>')
    if title:
        out.append(text(x + w / 2, y + 27, title, 13, 600, SLATE, "middle"))
    out.append("</g>")
    return "\n".join(out)


def sidebar(x, y, h, active, items=("Download", "Overview", "Transcripts", "Library"), w=150):
    out = [rect(x, y, w, h, 0, PANEL),
           f'<line x1="{x + w}" y1="{y}" x2="{x + w}" y2="{y + h}" stroke="{LINE}"/>',
           mark(x + 16, y + 16, 24), text(x + 48, y + 33, "Vantel.AI", 15, 700)]
    icons = {"Download": "down", "Overview": "spark", "Transcripts": "lines", "Library": "grid"}
    for i, item in enumerate(items):
        iy = y + 64 + i * 40
        on = item == active
        if on:
            out.append(rect(x + 10, iy, w - 20, 32, 9, BLUE_SOFT))
        colour = BLUE if on else SLATE
        out.append(glyph(icons.get(item, "grid"), x + 30, iy + 16, colour))
        out.append(text(x + 46, iy + 21, item, 13, 700 if on else 400, colour))
    return "\n".join(out)


def glyph(kind, cx, cy, colour):
    """Small 14 px line icons for menus and buttons."""
    st = f'fill="none" stroke="{colour}" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"'
    if kind == "down":
        return f'<path d="M{cx} {cy - 6} V{cy + 3} M{cx - 4} {cy - 1} L{cx} {cy + 3} L{cx + 4} {cy - 1} M{cx - 6} {cy + 6} H{cx + 6}" {st}/>'
    if kind == "spark":
        return sparkle(cx, cy, 7, colour)
    if kind == "lines":
        return f'<path d="M{cx - 6} {cy - 5} H{cx + 6} M{cx - 6} {cy} H{cx + 6} M{cx - 6} {cy + 5} H{cx + 2}" {st}/>'
    if kind == "link":
        return (f'<path d="M{cx - 1} {cy + 3} L{cx + 3} {cy - 1} M{cx - 3} {cy - 1} L{cx - 5} {cy + 1} '
                f'A3 3 0 0 0 {cx - 1} {cy + 5} L{cx + 1} {cy + 3} M{cx + 3} {cy + 1} L{cx + 5} {cy - 1} '
                f'A3 3 0 0 0 {cx + 1} {cy - 5} L{cx - 1} {cy - 3}" {st}/>')
    if kind == "check":
        return f'<path d="M{cx - 5} {cy} L{cx - 1.5} {cy + 3.5} L{cx + 5} {cy - 3.5}" {st}/>'
    if kind == "search":
        return f'<circle cx="{cx - 1}" cy="{cy - 1}" r="4.5" {st}/><path d="M{cx + 2.5} {cy + 2.5} L{cx + 6} {cy + 6}" {st}/>'
    if kind == "globe":
        return (f'<circle cx="{cx}" cy="{cy}" r="6" {st}/><path d="M{cx - 6} {cy} H{cx + 6} '
                f'M{cx} {cy - 6} C{cx - 3.5} {cy - 2} {cx - 3.5} {cy + 2} {cx} {cy + 6} '
                f'M{cx} {cy - 6} C{cx + 3.5} {cy - 2} {cx + 3.5} {cy + 2} {cx} {cy + 6}" {st}/>')
    if kind == "play":
        return f'<path d="M{cx - 3} {cy - 5} L{cx + 5} {cy} L{cx - 3} {cy + 5} Z" fill="{colour}"/>'
    if kind == "clock":
        return f'<circle cx="{cx}" cy="{cy}" r="6" {st}/><path d="M{cx} {cy - 3} V{cy} L{cx + 3} {cy + 2}" {st}/>'
    return (f'<rect x="{cx - 6}" y="{cy - 6}" width="5" height="5" rx="1" {st}/><rect x="{cx + 1}" y="{cy - 6}" width="5" height="5" rx="1" {st}/>'
            f'<rect x="{cx - 6}" y="{cy + 1}" width="5" height="5" rx="1" {st}/><rect x="{cx + 1}" y="{cy + 1}" width="5" height="5" rx="1" {st}/>')


def button(x, y, w, h, label, icon=None, fill=BLUE, colour="#fff", size=14):
    out = [rect(x, y, w, h, h / 2 if h < 40 else 12, fill)]
    if icon:
        out.append(glyph(icon, x + 22, y + h / 2, colour))
        out.append(text(x + 36 + (w - 36) / 2 - 4, y + h / 2 + size * 0.36, label, size, 700, colour, "middle"))
    else:
        out.append(text(x + w / 2, y + h / 2 + size * 0.36, label, size, 700, colour, "middle"))
    return "\n".join(out)


def chip(x, y, label, fill=BLUE_SOFT, colour=BLUE, size=11, h=20):
    w = len(label) * size * 0.6 + 16
    return rect(x, y, w, h, h / 2, fill) + text(x + w / 2, y + h / 2 + size * 0.36, label, size, 700, colour, "middle")


def progress_bar(x, y, w, fraction, h=6):
    return bar(x, y, w, h, "#E8EEF6") + bar(x, y, max(h, w * fraction), h, "url(#ai)")


# -------------------------------------------------------------- scenes, badges

SCENES = {
    # Video thumbnails, drawn in a 160 x 90 box.
    "sunrise": """
      <linearGradient id="{p}s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#FFB88C"/><stop offset="0.6" stop-color="#FF8FA3"/><stop offset="1" stop-color="#C779D0"/></linearGradient>
      <rect width="160" height="90" fill="url(#{p}s)"/>
      <circle cx="104" cy="46" r="15" fill="#FFE8B0"/>
      <path d="M0 90 L0 58 L28 34 L46 50 L70 22 L98 54 L118 40 L160 70 L160 90 Z" fill="#5B3F86"/>
      <path d="M62 30 L70 22 L78 31 L72 29 L68 33 Z" fill="#fff" opacity="0.9"/>
      <path d="M0 90 L0 72 L40 56 L78 76 L120 60 L160 82 L160 90 Z" fill="#2E2452"/>""",
    "night": """
      <linearGradient id="{p}s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#1E1B4B"/><stop offset="1" stop-color="#7C3AED"/></linearGradient>
      <rect width="160" height="90" fill="url(#{p}s)"/>
      <circle cx="126" cy="22" r="10" fill="#FDE68A"/><circle cx="131" cy="19" r="9" fill="#2A2566"/>
      <g fill="#0F0B2E"><rect x="8" y="46" width="20" height="44"/><rect x="30" y="34" width="16" height="56"/><rect x="50" y="52" width="22" height="38"/><rect x="76" y="28" width="14" height="62"/><rect x="94" y="44" width="24" height="46"/><rect x="122" y="56" width="30" height="34"/></g>
      <g fill="#FBBF24"><rect x="12" y="52" width="3" height="3"/><rect x="20" y="60" width="3" height="3"/><rect x="34" y="40" width="3" height="3"/><rect x="39" y="50" width="3" height="3"/><rect x="55" y="58" width="3" height="3"/><rect x="80" y="36" width="3" height="3"/><rect x="80" y="48" width="3" height="3"/><rect x="100" y="50" width="3" height="3"/><rect x="108" y="62" width="3" height="3"/><rect x="128" y="62" width="3" height="3"/><rect x="140" y="70" width="3" height="3"/></g>""",
    "food": """
      <linearGradient id="{p}s" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#FDBA74"/><stop offset="1" stop-color="#EA580C"/></linearGradient>
      <rect width="160" height="90" fill="url(#{p}s)"/>
      <ellipse cx="62" cy="56" rx="40" ry="24" fill="#7C2D12" opacity="0.35"/>
      <ellipse cx="60" cy="50" rx="38" ry="22" fill="#FFF7ED"/><ellipse cx="60" cy="48" rx="28" ry="15" fill="#F59E0B"/>
      <circle cx="50" cy="45" r="5" fill="#16A34A"/><circle cx="66" cy="50" r="5" fill="#DC2626"/><circle cx="62" cy="41" r="4" fill="#FDE047"/>
      <ellipse cx="126" cy="30" rx="20" ry="12" fill="#FFF7ED"/><ellipse cx="126" cy="29" rx="14" ry="8" fill="#B91C1C"/>""",
    "lake": """
      <linearGradient id="{p}s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#7DD3FC"/><stop offset="0.55" stop-color="#E0F2FE"/><stop offset="0.56" stop-color="#0E7490"/><stop offset="1" stop-color="#155E75"/></linearGradient>
      <rect width="160" height="90" fill="url(#{p}s)"/>
      <path d="M0 50 L22 26 L40 40 L64 12 L90 42 L110 24 L136 44 L160 30 L160 50 Z" fill="#0F766E"/>
      <path d="M56 21 L64 12 L72 22 L67 20 L62 24 Z" fill="#fff"/><path d="M103 31 L110 24 L117 32 L112 30 Z" fill="#fff"/>
      <path d="M0 50 L160 50 L160 54 L0 54 Z" fill="#134E4A" opacity="0.5"/>
      <g stroke="#A5F3FC" stroke-width="1.5" opacity="0.7"><path d="M20 64 H48"/><path d="M70 72 H110"/><path d="M120 62 H146"/><path d="M30 80 H60"/></g>
      <circle cx="130" cy="14" r="7" fill="#FEF9C3"/>""",
    "studio": """
      <linearGradient id="{p}s" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#38BDF8"/><stop offset="1" stop-color="#6366F1"/></linearGradient>
      <rect width="160" height="90" fill="url(#{p}s)"/>
      <circle cx="30" cy="20" r="30" fill="#fff" opacity="0.12"/><circle cx="140" cy="80" r="36" fill="#fff" opacity="0.1"/>
      <circle cx="80" cy="38" r="14" fill="#FDE2C8"/><path d="M66 34 C66 20 94 20 94 34 C90 27 70 27 66 34 Z" fill="#1F2937"/>
      <path d="M52 90 C52 64 108 64 108 90 Z" fill="#1E293B"/><path d="M74 66 L80 76 L86 66 Z" fill="#fff"/>
      <rect x="104" y="54" width="6" height="20" rx="3" fill="#111827"/><path d="M107 74 V86" stroke="#111827" stroke-width="2"/>""",
    "ocean": """
      <linearGradient id="{p}s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#22D3EE"/><stop offset="1" stop-color="#1D4ED8"/></linearGradient>
      <rect width="160" height="90" fill="url(#{p}s)"/>
      <path d="M0 48 C20 40 40 56 60 48 C80 40 100 56 120 48 C140 40 150 50 160 46 L160 90 L0 90 Z" fill="#1E40AF" opacity="0.55"/>
      <path d="M0 62 C20 54 40 70 60 62 C80 54 100 70 120 62 C140 54 150 64 160 60 L160 90 L0 90 Z" fill="#1E3A8A" opacity="0.7"/>
      <path d="M96 30 C104 20 120 20 126 30 C116 26 106 27 96 30 Z" fill="#fff"/><path d="M104 31 L110 44 L116 31" fill="#fff" opacity="0.8"/>
      <circle cx="34" cy="20" r="9" fill="#FEF3C7"/>""",
    "concert": """
      <linearGradient id="{p}s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#0F172A"/><stop offset="1" stop-color="#BE185D"/></linearGradient>
      <rect width="160" height="90" fill="url(#{p}s)"/>
      <path d="M40 0 L20 90 L60 90 Z" fill="#F472B6" opacity="0.25"/><path d="M120 0 L100 90 L140 90 Z" fill="#60A5FA" opacity="0.25"/>
      <path d="M80 0 L64 90 L96 90 Z" fill="#FDE68A" opacity="0.2"/>
      <g fill="#0B1020"><circle cx="14" cy="80" r="9"/><circle cx="34" cy="84" r="10"/><circle cx="56" cy="80" r="9"/><circle cx="78" cy="85" r="10"/><circle cx="100" cy="80" r="9"/><circle cx="122" cy="84" r="10"/><circle cx="146" cy="80" r="9"/>
      <rect x="24" y="62" width="4" height="20" rx="2" transform="rotate(-18 26 72)"/><rect x="112" y="60" width="4" height="22" rx="2" transform="rotate(14 114 71)"/></g>""",
}


def scene(x, y, w, h, name, rx=10, play=False):
    p = uid("sc")
    cid = uid("clip")
    body = SCENES[name].replace("{p}", p)
    out = [f'<clipPath id="{cid}"><rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}"/></clipPath>',
           f'<g clip-path="url(#{cid})"><svg x="{x}" y="{y}" width="{w}" height="{h}" viewBox="0 0 160 90" '
           f'preserveAspectRatio="xMidYMid slice">{body}</svg></g>']
    if play:
        r = min(w, h) * 0.17
        cx, cy = x + w / 2, y + h / 2
        out.append(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="#fff" opacity="0.92"/>')
        out.append(f'<path d="M{cx - r * 0.3} {cy - r * 0.45} L{cx + r * 0.5} {cy} L{cx - r * 0.3} {cy + r * 0.45} Z" fill="{INK}"/>')
    return "\n".join(out)


BADGES = {
    # Generic site badges, drawn in a 64 x 64 box.
    "play": ('<linearGradient id="{p}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#FF5A4E"/><stop offset="1" stop-color="#E11D2E"/></linearGradient>',
             '<path d="M25 20 C25 17.6 27.6 16.2 29.6 17.5 L45.4 29.4 C47.2 30.7 47.2 33.3 45.4 34.6 L29.6 46.5 C27.6 47.8 25 46.4 25 44 Z" fill="#fff"/>'),
    "note": ('<linearGradient id="{p}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#1F2937"/><stop offset="1" stop-color="#030712"/></linearGradient>',
             '<path d="M27 19 L44 15 V40" fill="none" stroke="#fff" stroke-width="4.5" stroke-linejoin="round"/><path d="M27 19 V44" fill="none" stroke="#fff" stroke-width="4.5"/>'
             '<ellipse cx="22" cy="44" rx="6" ry="5" fill="#fff"/><ellipse cx="39" cy="40" rx="6" ry="5" fill="#fff"/>'),
    "camera": ('<linearGradient id="{p}" x1="0" y1="1" x2="1" y2="0"><stop offset="0" stop-color="#FB7185"/><stop offset="1" stop-color="#DB2777"/></linearGradient>',
               '<path d="M18 24 A4 4 0 0 1 22 20 H26 L29 16 H35 L38 20 H42 A4 4 0 0 1 46 24 V42 A4 4 0 0 1 42 46 H22 A4 4 0 0 1 18 42 Z" fill="#fff"/><circle cx="32" cy="32.5" r="7" fill="#E11D74"/><circle cx="32" cy="32.5" r="3.5" fill="#fff"/>'),
    "wave": ('<linearGradient id="{p}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#FDBA74"/><stop offset="1" stop-color="#F97316"/></linearGradient>',
             '<g stroke="#fff" stroke-width="4.5" stroke-linecap="round"><path d="M17 28 V36"/><path d="M24.5 22 V42"/><path d="M32 17 V47"/><path d="M39.5 24 V40"/><path d="M47 29 V35"/></g>'),
    "film": ('<linearGradient id="{p}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#38BDF8"/><stop offset="1" stop-color="#0284C7"/></linearGradient>',
             '<rect x="15" y="20" width="34" height="24" rx="5" fill="#fff"/><g fill="#0EA5E9"><rect x="18.5" y="23" width="4" height="4" rx="1"/><rect x="18.5" y="30" width="4" height="4" rx="1"/><rect x="18.5" y="37" width="4" height="4" rx="1"/>'
             '<rect x="41.5" y="23" width="4" height="4" rx="1"/><rect x="41.5" y="30" width="4" height="4" rx="1"/><rect x="41.5" y="37" width="4" height="4" rx="1"/><path d="M29 26.5 L37 32 L29 37.5 Z"/></g>'),
    "mic": ('<linearGradient id="{p}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#34D399"/><stop offset="1" stop-color="#059669"/></linearGradient>',
            '<rect x="26" y="14" width="12" height="22" rx="6" fill="#fff"/><path d="M20 31 C20 45 44 45 44 31 M32 42 V50 M25 50 H39" fill="none" stroke="#fff" stroke-width="4" stroke-linecap="round"/>'),
    "cloud": ('<linearGradient id="{p}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#FF8A3D"/><stop offset="1" stop-color="#FF5500"/></linearGradient>',
              '<path d="M22 43 C15 43 13 34 19 31.5 C19 24 28 21 32 26 C35 19 47 20 47 29 C53 30 53 43 46 43 Z" fill="#fff"/>'),
    "globe": ('<linearGradient id="{p}" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#818CF8"/><stop offset="1" stop-color="#4F46E5"/></linearGradient>',
              '<g fill="none" stroke="#fff" stroke-width="3.5"><circle cx="32" cy="32" r="15"/><path d="M17 32 H47 M32 17 C25 25 25 39 32 47 M32 17 C39 25 39 39 32 47"/></g>'),
    "live": ('<linearGradient id="{p}" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#A78BFA"/><stop offset="1" stop-color="#7C3AED"/></linearGradient>',
             '<path d="M20 17 H44 A4 4 0 0 1 48 21 V37 A4 4 0 0 1 44 41 H33 L26 47 V41 H20 A4 4 0 0 1 16 37 V21 A4 4 0 0 1 20 17 Z" fill="#fff"/><path d="M28 24 V34 M36 24 V34" stroke="#7C3AED" stroke-width="4" stroke-linecap="round"/>'),
}


def badge(cx, cy, size, kind, rotate=0):
    p = uid("bg")
    grad, glyph_svg = BADGES[kind]
    s = size / 64
    return (f'<defs>{grad.replace("{p}", p)}</defs>'
            f'<g transform="translate({cx} {cy}) rotate({rotate}) scale({s}) translate(-32 -32)" filter="url(#lift)">'
            f'<rect width="64" height="64" rx="16" fill="url(#{p})"/>{glyph_svg}</g>')


def card(x, y, w, h, rx=16, extra=""):
    return rect(x, y, w, h, rx, "#fff", f'filter="url(#shadow)" {extra}')


def document(width, height, body, background=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n<defs>{defs_common()}\n</defs>\n{background}\n{body}\n</svg>\n')


def glow(cx, cy, rx, ry, colour, opacity):
    return f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="{colour}" opacity="{opacity}" filter="url(#soft)"/>'


# ------------------------------------------------------------------ content

def download_row(x, y, w, title, meta, scene_name, fraction, status, badge_kind):
    out = [scene(x, y, 104, 58, scene_name, 9),
           badge(x + 98, y + 52, 22, badge_kind),
           text(x + 122, y + 20, title, 14, 700),
           text(x + 122, y + 39, meta, 12, 400, MUTED)]
    bx = x + 122
    bw = w - 122 - 58
    out.append(progress_bar(bx, y + 49, bw, fraction))
    out.append(text(x + w, y + 55, status, 12, 700, BLUE if status.endswith("%") else "#16A34A", "end"))
    return "\n".join(out)


def paste_bar(x, y, w, url, button_label="Download"):
    bw = 112
    return "\n".join([
        rect(x, y, w - bw - 10, 44, 12, "#fff", f'stroke="{LINE}" stroke-width="1.5"'),
        glyph("link", x + 22, y + 22, MUTED),
        text(x + 40, y + 27, url, 13, 400, SLATE),
        button(x + w - bw, y, bw, 44, button_label, "down"),
    ])


def pic1():
    """Downloads from many sites: the download list with the sites around it."""
    W, H = 808, 536
    x, y, w, h = 108, 86, 592, 372
    main_x = x + 150
    body = [glow(404, 268, 300, 150, "#FFFFFF", 0.9), glow(640, 120, 150, 110, "#C7B8FF", 0.45),
            window(x, y, w, h), sidebar(x, y + 45, h - 45, "Download"),
            paste_bar(main_x + 20, y + 64, w - 150 - 40, "https://video.site/watch?v=4Kq2…"),
            text(main_x + 20, y + 142, "Downloading", 13, 700, INK), chip(main_x + 112, y + 128, "3", BLUE_SOFT, BLUE),
            download_row(main_x + 20, y + 160, w - 190, "Alpine Sunrise Timelapse", "MP4 · 4K · 1.2 GB", "sunrise", 0.72, "72%", "play"),
            download_row(main_x + 20, y + 232, w - 190, "Lo-fi Night Live Mix", "MP3 · 320 kbps · 86 MB", "night", 0.41, "41%", "note"),
            download_row(main_x + 20, y + 304, w - 190, "Street Food Tour", "MP4 · 1080p · 640 MB", "food", 1.0, "Done", "camera"),
            ]
    # The sites around the window.
    body += [badge(92, 178, 68, "play", -8), badge(70, 318, 56, "note", 6), badge(146, 452, 52, "mic", -4),
             badge(724, 96, 60, "camera", 8), badge(748, 246, 54, "wave", -6), badge(716, 402, 64, "film", 5),
             badge(596, 478, 46, "cloud", -3)]
    return document(W, H, "\n".join(body))


def quality_option(x, y, w, label, detail, selected=False, tag=None):
    out = []
    if selected:
        out.append(rect(x, y, w, 40, 10, BLUE_SOFT))
    out.append(text(x + 14, y + 25, label, 14, 700, BLUE if selected else INK))
    out.append(text(x + 74, y + 25, detail, 13, 400, SLATE))
    if tag:
        out.append(chip(x + w - 52, y + 10, tag, "url(#ai)", "#fff", 10, 20))
    if selected:
        out.append(glyph("check", x + w - 20, y + 20, BLUE))
    return "\n".join(out)


def pic2():
    """High quality: the player with the quality menu open."""
    W, H = 808, 536
    x, y, w, h = 64, 92, 560, 360
    body = [glow(404, 268, 300, 150, "#FFFFFF", 0.9), glow(180, 430, 150, 90, "#93C5FD", 0.5),
            window(x, y, w, h, "Alpine Lake in 8K HDR")]
    vx, vy, vw, vh = x + 16, y + 60, w - 32, 250
    body.append(scene(vx, vy, vw, vh, "lake", 12, play=True))
    body.append(chip(vx + 14, vy + 14, "8K HDR", "#0F172ACC", "#fff", 12, 24))
    # Player controls under the picture.
    cy = vy + vh + 24
    body.append(glyph("play", x + 30, cy, INK))
    body.append(bar(x + 50, cy - 3, 240, 6, "#E8EEF6"))
    body.append(bar(x + 50, cy - 3, 92, 6, "url(#ai)"))
    body.append(f'<circle cx="{x + 142}" cy="{cy}" r="7" fill="#fff" stroke="{BLUE}" stroke-width="3"/>')
    body.append(text(x + 304, cy + 5, "03:42 / 12:08", 12, 400, SLATE))
    # The quality menu.
    mx, my, mw, mh = 472, 118, 300, 388
    body.append(card(mx, my, mw, mh, 18))
    body.append(text(mx + 20, my + 36, "Download quality", 16, 700))
    body.append(text(mx + 20, my + 58, "Video", 12, 700, MUTED))
    opts = [("8K", "4320p · 60 fps", False, "NEW"), ("4K", "2160p · HDR", True, None),
            ("1080p", "Full HD", False, None), ("720p", "HD", False, None)]
    for i, (label, detail, sel, tag) in enumerate(opts):
        body.append(quality_option(mx + 12, my + 68 + i * 42, mw - 24, label, detail, sel, tag))
    ay = my + 68 + 4 * 42 + 8
    body.append(f'<line x1="{mx + 20}" y1="{ay}" x2="{mx + mw - 20}" y2="{ay}" stroke="{LINE}"/>')
    body.append(text(mx + 20, ay + 24, "Audio only", 12, 700, MUTED))
    body.append(quality_option(mx + 12, ay + 34, mw - 24, "MP3", "320 kbps", False, None))
    body.append(quality_option(mx + 12, ay + 74, mw - 24, "FLAC", "Lossless", False, "HI-FI"))
    body.append(badge(56, 300, 58, "film", -8))
    body.append(badge(170, 488, 50, "wave", 6))
    return document(W, H, "\n".join(body))


def text_lines(x, y, widths, gap=16, h=8, fill=LINE):
    return "\n".join(bar(x, y + i * gap, w, h, fill) for i, w in enumerate(widths))


def pic3():
    """One click: an AI overview and the transcript of a video."""
    W, H = 808, 536
    x, y, w, h = 58, 76, 624, 392
    body = [glow(404, 268, 300, 150, "#FFFFFF", 0.9), glow(660, 420, 150, 100, "#C4B5FD", 0.55),
            window(x, y, w, h, "How Rockets Reach Orbit")]
    # Left: the video and its transcript.
    lx, ly = x + 20, y + 62
    body.append(scene(lx, ly, 272, 153, "studio", 12))
    body.append(chip(lx + 212, ly + 121, "12:08", "#0F172ACC", "#fff", 11, 22))
    body.append(text(lx, ly + 180, "Transcript", 14, 700))
    lines = [("00:04", "Welcome back! Today we look at how"), ("00:11", "a rocket actually gets into orbit."),
             ("00:19", "It is less about going up, and more"), ("00:26", "about going sideways very fast.")]
    for i, (t, s) in enumerate(lines):
        yy = ly + 204 + i * 24
        body.append(text(lx, yy, t, 12, 700, BLUE))
        body.append(text(lx + 44, yy, s, 12, 400, SLATE))
    # Right: the overview card.
    ox, oy, ow, oh = x + 316, y + 62, 288, 310
    body.append(rect(ox, oy, ow, oh, 14, "url(#aiSoft)", 'stroke="#E0E7FF"'))
    body.append(rect(ox + 16, oy + 16, 30, 30, 9, "url(#ai)"))
    body.append(sparkle(ox + 31, oy + 31, 9))
    body.append(text(ox + 56, oy + 30, "AI Overview", 15, 700))
    body.append(text(ox + 56, oy + 46, "12 min video · 30 sec read", 11, 400, MUTED))
    body.append(text(ox + 16, oy + 78, "Orbit is a fall that never lands:", 13, 700, INK))
    body.append(text(ox + 16, oy + 96, "rockets climb, then turn and build", 13, 400, SLATE))
    body.append(text(ox + 16, oy + 114, "up 7.8 km/s of sideways speed.", 13, 400, SLATE))
    body.append(text(ox + 16, oy + 146, "Key points", 12, 700, MUTED))
    points = ["Gravity turn saves fuel", "Staging drops dead weight", "Speed matters more than height"]
    for i, s in enumerate(points):
        yy = oy + 170 + i * 26
        body.append(f'<circle cx="{ox + 24}" cy="{yy - 4}" r="7" fill="{BLUE}" opacity="0.14"/>')
        body.append(glyph("check", ox + 24, yy - 4, BLUE))
        body.append(text(ox + 40, yy, s, 13, 400, INK))
    body.append(chip(ox + 16, oy + 258, "Chapters 5", "#fff", BLUE, 11, 24))
    body.append(chip(ox + 112, oy + 258, "Copy", "#fff", SLATE, 11, 24))
    body.append(chip(ox + 170, oy + 258, "Export", "#fff", SLATE, 11, 24))
    # The one-click button over the window's edge.
    bx, by = 560, 444
    body.append(f'<g filter="url(#lift)">{rect(bx, by, 196, 52, 26, "url(#ai)")}</g>')
    body.append(sparkle(bx + 30, by + 26, 10))
    body.append(text(bx + 112, by + 32, "Summarize", 17, 700, "#fff", "middle"))
    body.append(badge(42, 176, 54, "mic", -8))
    return document(W, H, "\n".join(body))


# ------------------------------------------------------------------ banners

def banner_background(width, height, tint):
    gid = uid("bn")
    return (f'<defs><linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#F7FAFF"/>'
            f'<stop offset="0.45" stop-color="#EAF2FF"/><stop offset="1" stop-color="#D7E6FF"/></linearGradient></defs>'
            f'<rect width="{width}" height="{height}" fill="url(#{gid})"/>'
            + glow(170, 560, 260, 180, tint, 0.45) + glow(1120, 520, 260, 200, "#93C5FD", 0.5)
            + glow(640, 40, 420, 90, "#FFFFFF", 0.9))


def stat_card(x, y, w, icon_kind, big, small, colour=BLUE):
    out = [card(x, y, w, 84, 18),
           rect(x + 16, y + 20, 44, 44, 12, BLUE_SOFT if colour == BLUE else "#F3EEFF"),
           glyph(icon_kind, x + 38, y + 42, colour),
           text(x + 74, y + 42, big, 22, 700, INK),
           text(x + 74, y + 62, small, 12, 400, SLATE)]
    return "\n".join(out)


def banner1():
    """Vantel Grab: paste a link from any site and download it."""
    W, H = 1280, 678
    x, y, w, h = 250, 206, 780, 520
    main_x = x + 170
    body = [window(x, y, w, h), sidebar(x, y + 45, h - 45, "Download", w=170),
            paste_bar(main_x + 26, y + 70, w - 170 - 52, "https://video.site/watch?v=8KqZ2vN", "Download"),
            text(main_x + 26, y + 146, "Supported sites", 13, 700, MUTED)]
    for i, kind in enumerate(("play", "note", "camera", "film", "wave", "cloud", "mic", "globe", "live")):
        body.append(badge(main_x + 46 + i * 58, y + 186, 42, kind))
    body.append(text(main_x + 26, y + 250, "Downloading", 13, 700, INK))
    body.append(chip(main_x + 118, y + 236, "3", BLUE_SOFT, BLUE))
    body.append(download_row(main_x + 26, y + 268, w - 170 - 52, "Alpine Sunrise Timelapse", "MP4 · 8K · 2.4 GB", "sunrise", 0.64, "64%", "play"))
    body.append(download_row(main_x + 26, y + 342, w - 170 - 52, "Lo-fi Night Live Mix", "MP3 · 320 kbps · 86 MB", "night", 1.0, "Done", "note"))
    # Floating around the window.
    body += [badge(160, 300, 84, "play", -10), badge(118, 470, 64, "note", 8), badge(214, 590, 56, "camera", -6),
             badge(1118, 276, 76, "film", 9), badge(1196, 530, 60, "wave", -7), badge(1090, 612, 54, "cloud", 5),
             stat_card(1010, 360, 190, "globe", "1,000+", "sites supported")]
    return document(W, H, "\n".join(body), banner_background(W, H, "#C4B5FD"))


def banner2():
    """Vantel Brief: the AI overview beside the video, with its chapters."""
    W, H = 1280, 678
    x, y, w, h = 220, 206, 840, 520
    body = [window(x, y, w, h, "The Future of Electric Flight")]
    vx, vy = x + 24, y + 66
    body.append(scene(vx, vy, 420, 236, "ocean", 14, play=True))
    # Chapter timeline under the video.
    ty = vy + 262
    segs = [(0, 70, BLUE), (74, 150, VIOLET), (154, 250, "#22C55E"), (254, 330, "#F59E0B"), (334, 420, "#EC4899")]
    for a, b, colour in segs:
        body.append(bar(vx + a, ty, b - a, 8, colour))
    body.append(text(vx, ty + 34, "Chapters", 14, 700))
    chapters = [("00:00", "Why batteries changed everything"), ("04:12", "Range: the hard numbers"),
                ("09:48", "Quiet skies over cities")]
    for i, (t, s) in enumerate(chapters):
        yy = ty + 60 + i * 26
        body.append(text(vx, yy, t, 13, 700, BLUE))
        body.append(text(vx + 52, yy, s, 13, 400, SLATE))
    # The overview panel.
    ox, oy, ow, oh = x + 468, y + 66, 348, 440
    body.append(rect(ox, oy, ow, oh, 16, "url(#aiSoft)", 'stroke="#E0E7FF"'))
    body.append(rect(ox + 18, oy + 18, 34, 34, 10, "url(#ai)"))
    body.append(sparkle(ox + 35, oy + 35, 10))
    body.append(text(ox + 64, oy + 34, "AI Overview", 16, 700))
    body.append(text(ox + 64, oy + 51, "38 min video · 1 min read", 12, 400, MUTED))
    para = ["Electric aircraft are close for short hops:", "batteries now allow 250 km trips, with",
            "far lower noise and running costs."]
    for i, s in enumerate(para):
        body.append(text(ox + 18, oy + 88 + i * 20, s, 13, 700 if i == 0 else 400, INK if i == 0 else SLATE))
    body.append(text(ox + 18, oy + 166, "Key points", 12, 700, MUTED))
    points = ["Battery density doubled in 10 years", "Best fit: routes under 300 km",
              "80% less noise on take-off", "First services expected by 2028"]
    for i, s in enumerate(points):
        yy = oy + 192 + i * 28
        body.append(f'<circle cx="{ox + 26}" cy="{yy - 4}" r="8" fill="{BLUE}" opacity="0.14"/>')
        body.append(glyph("check", ox + 26, yy - 4, BLUE))
        body.append(text(ox + 44, yy, s, 13, 400, INK))
    body.append(chip(ox + 18, oy + 312, "Ask a question", "#fff", BLUE, 12, 28))
    body.append(chip(ox + 146, oy + 312, "Copy", "#fff", SLATE, 12, 28))
    body.append(chip(ox + 204, oy + 312, "Export", "#fff", SLATE, 12, 28))
    body += [stat_card(56, 330, 196, "clock", "37 min", "saved on this video", VIOLET),
             badge(150, 520, 66, "play", -8), badge(1150, 300, 72, "live", 8), badge(1110, 500, 58, "mic", -6)]
    body.append(f'<g filter="url(#lift)">{rect(1000, 410, 200, 50, 25, "url(#ai)")}</g>')
    body.append(sparkle(1030, 435, 10))
    body.append(text(1112, 441, "Summarize", 17, 700, "#fff", "middle"))
    return document(W, H, "\n".join(body), banner_background(W, H, "#A5B4FC"))


def text_width(s, size, bold=False):
    """Width of a text in the slides' font, measured by ImageMagick at ten times the size."""
    face = "NimbusSans-Bold.otf" if bold else "NimbusSans-Regular.otf"
    font = os.path.join("/usr/share/fonts/opentype/urw-base35", face)
    out = subprocess.run(["convert", "xc:", "-font", font, "-pointsize", str(size * 10), "-debug", "annotate",
                          "-annotate", "0", s.replace(" ", "\u00a0"), "null:"],
                         capture_output=True, text=True, check=True).stderr
    return int(re.search(r"width: ([0-9.]+)", out).group(1)) / 10


def waveform(x, y, w, h, played):
    out = []
    n = int(w // 6)
    for i in range(n):
        amp = 0.25 + 0.75 * abs(math.sin(i * 0.37) * math.cos(i * 0.11 + 1.3))
        bh = max(4, h * amp)
        colour = "url(#ai)" if i / n < played else "#CBD5E1"
        out.append(rect(x + i * 6, y + (h - bh) / 2, 3.5, bh, 1.75, colour))
    return "\n".join(out)


def banner3():
    """Vantel Scribe: a time-stamped transcript, searchable and exportable."""
    W, H = 1280, 678
    x, y, w, h = 250, 206, 800, 520
    body = [window(x, y, w, h, "Weekly Product Podcast · Ep. 42")]
    # Toolbar.
    tx, ty = x + 24, y + 64
    body.append(rect(tx, ty, 290, 40, 10, "#fff", f'stroke="{LINE}" stroke-width="1.5"'))
    body.append(glyph("search", tx + 20, ty + 20, MUTED))
    body.append(text(tx + 38, ty + 25, "battery", 13, 400, INK))
    body.append(text(tx + 274, ty + 25, "2 results", 12, 400, MUTED, "end"))
    body.append(rect(tx + 304, ty, 140, 40, 10, "#fff", f'stroke="{LINE}" stroke-width="1.5"'))
    body.append(glyph("globe", tx + 324, ty + 20, SLATE))
    body.append(text(tx + 340, ty + 25, "English", 13, 700, INK))
    body.append(f'<path d="M{tx + 418} {ty + 17} L{tx + 424} {ty + 23} L{tx + 430} {ty + 17}" fill="none" stroke="{SLATE}" stroke-width="1.8" stroke-linecap="round"/>')
    ex = x + w - 24
    for label in ("DOCX", "SRT", "TXT"):
        cw = len(label) * 8 + 28
        ex -= cw
        body.append(rect(ex, ty, cw, 40, 10, BLUE_SOFT if label == "SRT" else "#fff", f'stroke="{LINE}" stroke-width="1.5"'))
        body.append(text(ex + cw / 2, ty + 25, label, 12, 700, BLUE if label == "SRT" else SLATE, "middle"))
        ex -= 8
    # Transcript lines with speakers; the search term is marked where it occurs.
    speakers = {"Maya": ("#F59E0B", "M"), "Leo": ("#10B981", "L")}
    lines = [("00:00:04", "Maya", "Welcome back to the show! This week we go deep on"),
             ("", "", "what changed in our new battery saver mode."),
             ("00:00:15", "Leo", "Thanks Maya. The short version: the app now learns"),
             ("", "", "your routine and quiets the work you never see."),
             ("00:00:31", "Maya", "So the battery lasts longer without any setting?"),
             ("00:00:36", "Leo", "Exactly, about two extra hours on an average day."),
             ("00:00:42", "Maya", "Love it. Let's walk through how it works.")]
    ly = ty + 76
    sx = x + 180
    for i, (t, who, s) in enumerate(lines):
        if who:
            if i:
                ly += 8
            colour, letter = speakers[who]
            body.append(text(x + 24, ly, t, 12, 700, BLUE))
            body.append(f'<circle cx="{x + 112}" cy="{ly - 4}" r="12" fill="{colour}"/>')
            body.append(text(x + 112, ly + 0.5, letter, 12, 700, "#fff", "middle"))
            body.append(text(x + 132, ly, who, 13, 700, INK))
        if "battery" in s:
            before = s.split("battery", 1)[0]
            bx = sx + text_width(before, 14)
            body.append(rect(bx - 2, ly - 15, text_width("battery", 14) + 4, 21, 5, "#FEF08A"))
        body.append(text(sx, ly, s, 14, 400, SLATE))
        ly += 28
    # The audio player along the bottom of the window.
    py = y + 392
    body.append(f'<line x1="{x}" y1="{py - 20}" x2="{x + w}" y2="{py - 20}" stroke="{LINE}"/>')
    body.append(f'<circle cx="{x + 46}" cy="{py + 20}" r="20" fill="url(#ai)"/>')
    body.append(f'<path d="M{x + 39} {py + 12} V{py + 28} M{x + 53} {py + 12} V{py + 28}" stroke="#fff" stroke-width="4" stroke-linecap="round"/>')
    body.append(waveform(x + 84, py, w - 84 - 110, 40, 0.32))
    body.append(text(x + w - 24, py + 25, "00:00:36", 13, 700, SLATE, "end"))
    # Side cards.
    body += [stat_card(40, 318, 196, "globe", "40+", "languages", BLUE),
             stat_card(1040, 300, 200, "check", "99%", "word accuracy", VIOLET),
             badge(150, 500, 64, "mic", -8), badge(1140, 480, 70, "wave", 8), badge(1100, 616, 50, "note", -5),
             badge(120, 620, 48, "live", 6)]
    return document(W, H, "\n".join(body), banner_background(W, H, "#FBCFE8"))


def main() -> None:
    outputs = {
        "install-pic1.svg": pic1, "install-pic2.svg": pic2, "install-pic3.svg": pic3,
        "install-pic-ytd-1.svg": banner1, "install-pic-ytd-2.svg": banner2, "install-pic-ytd-3.svg": banner3,
    }
    for name, draw in outputs.items():
        with open(os.path.join(HERE, name), "w", encoding="utf-8") as f:
            f.write(draw())


if __name__ == "__main__":
    main()

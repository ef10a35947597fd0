// The blit request records, the operation parameters handed to the row bodies and the packing
// of a colour key into the source's pixel type.
#pragma once

#include "engine/graphics/SurfaceInfo.h"
#include "platform/WinTypes.h"

namespace Tamberlo {

// Where and how large to draw. Every field is optional; all zero draws the whole source 1:1
// with its left-top corner at (0, 0).
struct BltInfo {
    const POINT* dstPos = nullptr; // destination position of the base point
    const SIZE* dstSize = nullptr; // drawn size; differs from the source size to stretch
    const RECT* srcRect = nullptr; // source part, cut to the source surface
    const RECT* dstClip = nullptr; // writable part of the destination, cut to it
    LONG basePoint = 0;            // 0..8: which point of the drawn rectangle dstPos names
};

// What a row body needs besides the surfaces, built once per blit.
struct BltOpParam {
    // The source's colour key in the source's own pixel format, laid out as the pixel's bytes
    // in memory (byte 0 lowest): a 16-bit word; three bytes; a 32-bit pixel; or for
    // RGB565A4 and RGB555A4 the colour word with the 4-bit alpha in byte 2.
    DWORD key = 0;
    BYTE rate = 0;    // kinds 6, 7, 8, 9, 14, 15
    BYTE srcRate = 0; // kinds 16, 17
    BYTE dstRate = 0; // kinds 16, 17
};

// A row body: clips info against the two locked surfaces and draws. 1 when nothing was left
// to draw, else 0.
using BltBody = int (*)(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                        const BltOpParam& op);

// Reads the rates of kind from param into op: one rate for kinds 6, 7, 8, 9, 14 and 15, a
// source and a destination rate for 16 and 17, each the low byte of its int. false when the
// kind needs rates and param is null.
bool ReadBltRates(DWORD kind, const BltParam* param, BltOpParam& op);

// The colour key 0xAARRGGBB packed into the source's pixel format. ARGB8888 and ABGR8888 keys
// keep their alpha byte, except onto a destination of the same type, where it becomes 0xFF.
DWORD PackColorKey(DWORD key, ESurfaceType src, ESurfaceType dst);

} // namespace Tamberlo

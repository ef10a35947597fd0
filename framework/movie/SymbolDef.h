// The records a symbol file is read into: graphics and numbers (sprite lists), movie clips
// with their layers and entries (keyframes and tweens).
#pragma once

#include "framework/tasks/MotionParam.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Brim::Movie {

enum ESymbolKind { kSymbolGraphic = 0, kSymbolNumber = 2, kSymbolMovieClip = 3 };
enum EEntryKind { kEntryKeyFrame = 0, kEntryTween = 1, kEntryCircleTween = 2 };
enum EBornMode { kBornNormal = 0, kBornBorn = 1 };
// Command kinds of command keyframes.
enum ECommandKind {
    kCommandNo = 0,
    kCommandSe = 1,
    kCommandSeWait = 2,
    kCommandStop = 4,
    kCommandEnd = 5,
    kCommandBgm = 6,
};
// A keyframe that shows no symbol.
constexpr std::int32_t kNoSymbol = INT_MAX;

struct SSymbolDef {
    explicit SSymbolDef(int k = 0) : kind(k) {}
    virtual ~SSymbolDef() = default;
    std::int32_t kind;
    // The name it is registered under and the file it was read from (empty when not read
    // from one), for messages.
    std::string name;
    std::string file;
};

// A graphic (one sprite, type = draw type) or a number (twelve glyphs, type = reference kind).
struct SSpriteListDef : SSymbolDef {
    SSpriteListDef(int k, int sprites)
        : SSymbolDef(k), spriteIndexes(static_cast<std::size_t>(sprites), -1) {}
    std::int32_t type = 0;
    std::vector<std::int32_t> spriteIndexes;
};

struct SKeyFrameDef : SSymbolDef {
    explicit SKeyFrameDef(int k = kEntryKeyFrame) : SSymbolDef(k) {}
    std::int32_t commandFlag = 1;
    // The shown symbol's number, or the command kind.
    std::int32_t number = 0;
    std::int32_t duration = 1;
    // The placement, or a tween's start; sound commands carry their control and sound
    // number in x and y.
    SMotionParam param;
};

struct STweenDef : SKeyFrameDef {
    explicit STweenDef(int k) : SKeyFrameDef(k) {}
    // A linear tween's end; a circle tween keeps centre x, centre y, radius, start angle and
    // end angle in the first five fields.
    SMotionParam end;
    std::int32_t edging = 0;
};

struct SLayerDef {
    std::vector<std::unique_ptr<SKeyFrameDef>> entries;
};

struct SMovieClipDef : SSymbolDef {
    SMovieClipDef() : SSymbolDef(kSymbolMovieClip) {}
    std::vector<std::unique_ptr<SLayerDef>> layers;
    std::int32_t mode = kBornNormal;
};

} // namespace Brim::Movie

// The records an interface file is read into: one per top-level definition kind and one per
// kind of child inside a panel, menu or menu element. Plain data; the interface DB builds
// widgets from them.
#pragma once

#include "framework/tasks/MotionParam.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ArcBolt::GUI {

// Kinds of top-level definitions.
enum EWidgetKind {
    kWidgetGauge = 0,
    kWidgetPanel = 1,
    kWidgetRemain = 2,
    kWidgetText = 3,
    kWidgetGraphic = 4,
    kWidgetMenu = 5,
    kWidgetMenuElement = 6,
};

// Kinds of records in a container's child list.
enum EChildDefKind {
    kChildSymbol = 0,
    kChildGraphic = 1,
    kChildText = 2,
    kChildNumber = 3,
    kChildRemain = 4,
    kChildGauge = 5,
    kChildPanel = 6,
    kChildObj = 7,
    kChildMenuItem = 8,
};

enum EFontKind { kFontGothic = 0, kFontPGothic = 1, kFontMincho = 2, kFontPMincho = 3 };
enum ETextType { kTextNormal = 0, kTextPopup = 1, kTextSize = 2, kTextNamed = -1 };
enum EPanelMode { kPanelNormal = 0, kPanelCtrl = 1, kPanelBorn = 2 };
enum EMenuType { kMenuNormal = 3, kMenuHor = 4, kMenuElementType = 5 };
enum EChildKind { kObjTask = 0, kObjGraphic = 3 };

struct SWidgetDef {
    explicit SWidgetDef(int k) : kind(k) {}
    SWidgetDef(const SWidgetDef&) = delete;
    SWidgetDef& operator=(const SWidgetDef&) = delete;
    virtual ~SWidgetDef() = default;

    std::int32_t kind;
    std::string name;
    // The file it was read from (empty when not read from one).
    std::string file;
};

// A record with a placement: containers and every child.
struct SPlacedDef : SWidgetDef {
    using SWidgetDef::SWidgetDef;
    Brim::Movie::SMotionParam placement;
};

// Panel, menu and menu element.
struct SContainerDef : SPlacedDef {
    SContainerDef(int k, int sub) : SPlacedDef(k), subType(sub) {}
    std::vector<std::unique_ptr<SPlacedDef>> children;
    std::int32_t subType;
};

struct SGaugeDef : SWidgetDef {
    SGaugeDef() : SWidgetDef(kWidgetGauge) {}
    std::int32_t barSymbol = -1;
    bool left = true;
    std::string remainName;
    std::int32_t remainX = 0;
    std::int32_t remainY = 0;
};

struct SRemainDef : SWidgetDef {
    SRemainDef() : SWidgetDef(kWidgetRemain) {}
    std::int32_t currentSymbol[2] = {-1, -1};
    // Symbol, x, y.
    std::int32_t max[3] = {-1, 0, 0};
    std::int32_t slash[3] = {-1, 0, 0};
    std::int32_t turn = 0;
};

// The text attributes shared by top-level and child texts.
struct STextAttrs {
    std::int32_t font = kFontMincho;
    std::int32_t size = 14;
    std::int32_t side = 0;
    std::int32_t color = 0;
    std::int32_t type = kTextPopup;
};

struct STextDef : SWidgetDef {
    STextDef() : SWidgetDef(kWidgetText) {}
    std::string body;
    STextAttrs attrs;
};

struct SGraphicDef : SWidgetDef {
    SGraphicDef() : SWidgetDef(kWidgetGraphic) {}
    std::int32_t symbol = -1;
};

struct SSymbolChildDef : SPlacedDef {
    SSymbolChildDef() : SPlacedDef(kChildSymbol) {}
    std::int32_t symbol = -1;
};

// A child that names a top-level definition; remains carry a turn value (0: not given),
// gauges a left flag (-1: not given, else 0 or 1).
struct SRefChildDef : SPlacedDef {
    explicit SRefChildDef(int k) : SPlacedDef(k), value(k == kChildGauge ? -1 : 0) {}
    std::string refName;
    std::int32_t value;
};

// type kTextNamed: body holds the name of a top-level text.
struct STextChildDef : SPlacedDef {
    STextChildDef() : SPlacedDef(kChildText) {
        attrs.color = 0xFFFFFF;
        attrs.type = kTextNormal;
    }
    std::string body;
    STextAttrs attrs;
};

struct SNumberChildDef : SPlacedDef {
    SNumberChildDef() : SPlacedDef(kChildNumber) {}
    std::vector<std::int32_t> symbols;
};

struct SObjChildDef : SPlacedDef {
    SObjChildDef() : SPlacedDef(kChildObj) {}
    std::int32_t childKind = kObjTask;
};

struct SMenuItemDef : SPlacedDef {
    SMenuItemDef() : SPlacedDef(kChildMenuItem) {}
    std::string itemName;
    std::string elementName;
};

} // namespace ArcBolt::GUI

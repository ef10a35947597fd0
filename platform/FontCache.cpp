#include "platform/FontCache.h"

#include "platform/AddressRoom.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <time.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The Japanese face names text objects use, and the installed faces that stand for them.
struct FaceAlias {
    const char* name; // Shift-JIS
    const char* family;
};
constexpr FaceAlias kAliases[] = {
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"ＭＳ 明朝", "IPAMincho"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},
};

// Allocations made while one lives (on its thread) are never reported as leaked.
struct SLeakCheckOff {
    SLeakCheckOff() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~SLeakCheckOff() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    SLeakCheckOff(const SLeakCheckOff&) = delete;
    SLeakCheckOff& operator=(const SLeakCheckOff&) = delete;
};

// The font configuration, loaded by the first lookup and let go with the font cache.
FcConfig* g_config = nullptr;
// The environment that named it when it was loaded.
std::string g_configNamedBy;

// The variables that say which configuration files fontconfig reads.
std::string ConfigEnvironment() {
    std::string out;
    for (const char* name :
         {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "XDG_CONFIG_HOME", "HOME"}) {
        const char* value = std::getenv(name);
        out += value ? std::string("=") + value : std::string("-");
        out += '\0';
    }
    return out;
}

// When the configuration's files and font folders were last looked at (monotonic seconds).
long long g_configChecked = 0;
// The wall-clock second from which a change to those files and folders is new to the
// configuration: the start of its load, or of the last look that found none. Their times
// tell whole seconds, and a change in the second of a look may come after it, so that second
// is looked at again (fontconfig's own check takes it as seen, and never finds such a change).
time_t g_configSince = 0;

long long MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

// Fontconfig does not check its allocations while it reads its configuration or substitutes
// a pattern: it crashes where memory runs out. Each of those calls (the load under 1 MiB, a
// match far less) starts only with this much address space to spare; without it, memory has
// run out here.
constexpr std::size_t kConfigHeadroom = 8u << 20;

// std::bad_alloc unless `bytes` (at least kConfigHeadroom) of address space are free.
void RequireRoom(std::size_t bytes = kConfigHeadroom) {
    if (!Platform::HasAddressRoom(std::max(bytes, kConfigHeadroom))) throw std::bad_alloc();
}

// FreeType checks its allocations: its out-of-memory error is the game's shortage, not a
// missing face or glyph.
void ThrowIfOutOfMemory(FT_Error error) {
    if (error == FT_Err_Out_Of_Memory) throw std::bad_alloc();
}

FcConfig* Config(std::size_t headroom = kConfigHeadroom) {
    if (!g_config) {
        RequireRoom(headroom);
        g_configNamedBy = ConfigEnvironment();
        // The configuration is held until the cache goes, which a program's end does not
        // wait for; fontconfig refers to a pattern's parts by their offset from the pattern,
        // which the leak checker cannot follow. So what this load allocates, and nothing else
        // of fontconfig's, is left out of the check.
        SLeakCheckOff off;
        g_configSince = time(nullptr);
        g_config = FcInitLoadConfigAndFonts();
        g_configChecked = MonotonicSeconds();
    }
    return g_config;
}

// Whether a file or folder of `list` (which this lets go) was changed from second `since` to
// `now`. A time after `now` (a clock set back, or a file time finer than the clock's second)
// counts once the clock reaches it: the next look starts from `now`.
bool ChangedSince(FcStrList* list, time_t since, time_t now) {
    bool changed = false;
    while (FcChar8* path = list ? FcStrListNext(list) : nullptr) {
        struct stat status{};
        if (stat(reinterpret_cast<const char*>(path), &status) == 0 &&
            status.st_mtime >= since && status.st_mtime <= now) {
            changed = true;
            break;
        }
    }
    if (list) FcStrListDone(list);
    return changed;
}

// Whether the configuration's files and font folders changed since it was loaded. Their
// times tell whole seconds, so they are looked at once a second at most: the look costs a
// file status call for each of some hundred files. A change in the second of its load or of
// a look that found none counts, even one made before them: loading again costs more but
// finds every face installed since.
bool ConfigChanged() {
    const long long now = MonotonicSeconds();
    if (now == g_configChecked) return false;
    RequireRoom();
    g_configChecked = now;
    const time_t wall = time(nullptr);
    if (ChangedSince(FcConfigGetConfigFiles(g_config), g_configSince, wall) ||
        ChangedSince(FcConfigGetConfigDirs(g_config), g_configSince, wall) ||
        ChangedSince(FcConfigGetFontDirs(g_config), g_configSince, wall))
        return true;
    g_configSince = wall;
    return false;
}

bool HasFamily(FcPattern* pattern, const std::string& family) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
            return true;
    return false;
}

// The best face of a family; null when there is no face at all.
FcPattern* MatchPattern(const std::string& family) {
    FcConfig* config = Config();
    if (!config) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

// Characters the game's texts are made of: ASCII, Japanese punctuation, kana, full-width
// forms, common kanji and the symbols of menus and dialogue.
const char32_t* const kTextSample =
    U" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
    U"abcdefghijklmnopqrstuvwxyz{|}~"
    U"…―‥→←↑↓★☆♪○●◎□■"
    U"△▲▽▼◆◇×÷±※"
    U"「」『』【】、。・ー〜"
    U"！？（）：；＋－＝０１２ＡＢａ"
    U"あいうえおかきくけこんをのは"
    U"アイウエオカキクケコン"
    U"一二三人日月年時分本大中小上"
    U"下前後";

// The stand-in for a face that is not there: of all faces, the one that draws the most of
// the game's characters; among equals, the one fontconfig ranks first for Japanese text.
// Null when there is no face at all.
FcPattern* MatchStandIn() {
    FcConfig* config = Config();
    if (!config) return nullptr;
    FcCharSet* sample = FcCharSetCreate();
    for (const char32_t* c = kTextSample; *c; ++c) FcCharSetAddChar(sample, *c);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddCharSet(pattern, FC_CHARSET, sample);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcPattern* best = nullptr;
    FcChar32 bestCount = 0;
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        FcBool scalable = FcFalse;
        if (FcPatternGetBool(sorted->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch &&
            !scalable)
            continue;
        FcCharSet* chars = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch)
            continue;
        const FcChar32 count = FcCharSetIntersectCount(chars, sample);
        if (!best || count > bestCount) {
            best = sorted->fonts[i];
            bestCount = count;
        }
    }
    FcPattern* match = best ? FcFontRenderPrepare(config, pattern, best) : nullptr;
    if (sorted) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(sample);
    return match;
}

// Every FreeType and fontconfig call, and the cache's tables, go under this one lock: faces
// share their driver, and sizes their face.
std::recursive_mutex& FontLock() {
    static std::recursive_mutex lock;
    return lock;
}

using FontGuard = std::lock_guard<std::recursive_mutex>;

int RoundDiv(long long a, long long b) {
    return int((a * 2 + b) / (b * 2));
}

} // namespace

FontFace::~FontFace() {
    FontGuard lock(FontLock());
    if (face) FT_Done_Face(face);
}

// ---------------------------------------------------------------------------------------------

CFont::CFont(std::shared_ptr<FontFace> face, const FontRequest& request, std::string family)
    : m_face(std::move(face)), m_request(request), m_family(std::move(family)) {
    m_vertical = !request.faceName.empty() && request.faceName[0] == '@';
    FT_Face ft = m_face->face;
    const FT_Error error = FT_New_Size(ft, &m_size);
    ThrowIfOutOfMemory(error);
    FT_Activate_Size(m_size);

    // Ascent and descent as the system's text layout counts them.
    long long up = 0, down = 0;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        up = os2->usWinAscent;
        down = os2->usWinDescent;
    } else {
        up = ft->ascender;
        down = -ft->descender;
    }
    const long long units = std::max<long long>(ft->units_per_EM, 1);
    if (up + down <= 0) {
        up = units * 7 / 8;
        down = units - up;
    }
    int height = request.height == 0 ? 16 : request.height;
    height = std::clamp(height, -CFontCache::kMaxHeight, CFontCache::kMaxHeight);
    int cell;
    long long em26; // pixels per em, 26.6
    if (height > 0) {
        cell = height;
        em26 = std::max<long long>(1, cell * 64LL * units / (up + down));
    } else {
        em26 = -height * 64LL;
        cell = std::max(1, RoundDiv(-height * (up + down), units));
    }
    FT_Set_Char_Size(ft, 0, FT_F26Dot6(em26), 72, 72);
    m_ascent = std::clamp(RoundDiv(cell * up, up + down), 0, cell);
    m_descent = cell - m_ascent;

    const double scale = double(em26) / 64.0 / double(units);
    if (request.weight >= 600) m_boldStrength = std::max(1, int(std::lround(em26 / 64.0 / 24.0)));
    int uPos = ft->underline_position, uThick = ft->underline_thickness;
    if (uThick <= 0) uThick = int(units / 20);
    if (uPos == 0) uPos = -int(units / 10);
    m_underlineThickness = std::max(1, int(std::lround(uThick * scale)));
    m_underlineTop = m_ascent - int(std::lround(uPos * scale)) - m_underlineThickness / 2;
    m_underlineTop = std::clamp(m_underlineTop, 0, std::max(0, cell - m_underlineThickness));
    int sPos = 0, sThick = 0;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
        sPos = os2->yStrikeoutPosition;
        sThick = os2->yStrikeoutSize;
    }
    if (sPos <= 0) sPos = int(up / 3);
    if (sThick <= 0) sThick = uThick;
    m_strikeOutThickness = std::max(1, int(std::lround(sThick * scale)));
    m_strikeOutTop = m_ascent - int(std::lround(sPos * scale));
    m_strikeOutTop = std::clamp(m_strikeOutTop, 0, std::max(0, cell - m_strikeOutThickness));
}

CFont::~CFont() {
    FontGuard lock(FontLock());
    if (m_size) FT_Done_Size(m_size);
}

std::shared_ptr<const GlyphImage> CFont::GetGlyph(char32_t code, bool upright) {
    FontGuard lock(FontLock());
    const char32_t key = code | (upright ? 0 : 0x80000000u);
    if (auto it = m_glyphs.find(key); it != m_glyphs.end()) return it->second;
    std::shared_ptr<GlyphImage> glyph = Render(code);
    if (!upright && glyph->advance > 0) {
        // A quarter turn left into a square-ish cell of the line's height.
        auto turned = std::make_shared<GlyphImage>();
        const int cell = GetCellHeight();
        const int offset = (cell - glyph->advance) / 2;
        turned->advance = cell;
        turned->width = glyph->height;
        turned->height = glyph->width;
        turned->left = glyph->top;
        turned->top = offset + glyph->advance - glyph->left - glyph->width;
        turned->coverage.resize(std::size_t(turned->width) * turned->height);
        for (int j = 0; j < glyph->height; ++j)
            for (int i = 0; i < glyph->width; ++i)
                turned->coverage[std::size_t(glyph->width - 1 - i) * turned->width + j] =
                    glyph->coverage[std::size_t(j) * glyph->width + i];
        glyph = std::move(turned);
    }
    // Bounded in count and bytes: a text with very many or very large characters starts the
    // set again.
    if (m_glyphs.size() >= 8192 || m_glyphBytes + glyph->coverage.size() > (64u << 20)) {
        m_glyphs.clear();
        m_glyphBytes = 0;
    }
    m_glyphBytes += glyph->coverage.size();
    m_glyphs.emplace(key, glyph);
    return glyph;
}

int CFont::GetAdvance(char32_t code, bool upright) {
    FontGuard lock(FontLock());
    int advance = 0;
    if (auto it = m_glyphs.find(code); it != m_glyphs.end()) {
        advance = it->second->advance;
    } else if (auto known = m_advances.find(code); known != m_advances.end()) {
        advance = known->second;
    } else {
        if (code >= 0x20) {
            FT_Face ft = m_face->face;
            FT_Activate_Size(m_size);
            const FT_Error error = FT_Load_Glyph(ft, FT_Get_Char_Index(ft, code), LoadFlags());
            ThrowIfOutOfMemory(error);
            if (error == 0) advance = int((ft->glyph->advance.x + 32) >> 6) + m_boldStrength;
        }
        if (m_advances.size() >= 65536) m_advances.clear();
        m_advances.emplace(code, advance);
    }
    return upright || advance == 0 ? advance : GetCellHeight();
}

GlyphImage CFont::GetGlyphBox(char32_t code, bool upright) {
    FontGuard lock(FontLock());
    if (auto it = m_glyphs.find(code | (upright ? 0 : 0x80000000u)); it != m_glyphs.end())
        return it->second->Box();
    GlyphImage box;
    if (auto known = m_boxes.find(code); known != m_boxes.end()) {
        box = known->second;
    } else {
        // A plain outline's bitmap is sized when it is loaded, as its render sizes it; a bold
        // or slanted one changes after loading and is rendered to be sure.
        bool found = false;
        if (code < 0x20) {
            found = true;
        } else if (m_boldStrength == 0 && !m_request.italic) {
            FT_Face ft = m_face->face;
            FT_Activate_Size(m_size);
            const FT_Error error = FT_Load_Glyph(ft, FT_Get_Char_Index(ft, code), LoadFlags());
            ThrowIfOutOfMemory(error);
            if (error != 0) {
                found = true;
            } else if (const FT_GlyphSlot slot = ft->glyph;
                       slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->bitmap.width < 0x8000 &&
                       slot->bitmap.rows < 0x8000) {
                box.advance = int((slot->advance.x + 32) >> 6);
                if (slot->bitmap.width > 0 && slot->bitmap.rows > 0) {
                    box.left = slot->bitmap_left;
                    box.top = m_ascent - slot->bitmap_top;
                    box.width = int(slot->bitmap.width);
                    box.height = int(slot->bitmap.rows);
                }
                found = true;
            }
        }
        if (!found) return GetGlyph(code, upright)->Box();
        if (m_boxes.size() >= 65536) m_boxes.clear();
        m_boxes.emplace(code, box);
    }
    if (upright || box.advance == 0) return box;
    // Turned as GetGlyph turns it.
    GlyphImage turned;
    const int cell = GetCellHeight();
    turned.advance = cell;
    turned.width = box.height;
    turned.height = box.width;
    turned.left = box.top;
    turned.top = (cell - box.advance) / 2 + box.advance - box.left - box.width;
    return turned;
}

bool CFont::GetInkReach(int& left, int& right) {
    FontGuard lock(FontLock());
    const FT_Face ft = m_face->face;
    if (m_vertical || m_boldStrength != 0 || m_request.italic || !FT_IS_SCALABLE(ft) ||
        ft->bbox.xMin >= ft->bbox.xMax)
        return false;
    const FT_Fixed scale = m_size->metrics.x_scale;
    // Hinting moves outline points by about a pixel; the bitmap rounds outwards.
    const long slack = 2 + m_size->metrics.x_ppem / 8;
    left = int(std::clamp<long>(FT_MulFix(ft->bbox.xMin, scale) / 64 - 1 - slack, -0x8000, 0));
    right = int(std::clamp<long>(FT_MulFix(ft->bbox.xMax, scale) / 64 + 1 + slack, 0, 0x8000));
    return true;
}

int CFont::LoadFlags() const {
    return FT_LOAD_NO_BITMAP | (m_request.antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
}

std::shared_ptr<GlyphImage> CFont::Render(char32_t code) {
    auto glyph = std::make_shared<GlyphImage>();
    if (code < 0x20) return glyph;
    FT_Face ft = m_face->face;
    FT_Activate_Size(m_size);
    const FT_UInt index = FT_Get_Char_Index(ft, code);
    if (const FT_Error error = FT_Load_Glyph(ft, index, LoadFlags())) {
        ThrowIfOutOfMemory(error);
        return glyph;
    }
    FT_GlyphSlot slot = ft->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (m_boldStrength > 0) FT_Outline_EmboldenXY(&slot->outline, m_boldStrength * 64, 0);
        if (m_request.italic) {
            FT_Matrix shear = {0x10000, 0x4000, 0, 0x10000}; // x += y / 4
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    glyph->advance = int((slot->advance.x + 32) >> 6) + m_boldStrength;
    if (const FT_Error error = FT_Render_Glyph(slot, m_request.antialias ? FT_RENDER_MODE_NORMAL
                                                                         : FT_RENDER_MODE_MONO)) {
        ThrowIfOutOfMemory(error);
        return glyph;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph->left = slot->bitmap_left;
    glyph->top = m_ascent - slot->bitmap_top;
    glyph->width = int(bitmap.width);
    glyph->height = int(bitmap.rows);
    glyph->coverage.assign(std::size_t(glyph->width) * glyph->height, 0);
    for (int y = 0; y < glyph->height; ++y) {
        const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
        unsigned char* out = glyph->coverage.data() + std::size_t(y) * glyph->width;
        for (int x = 0; x < glyph->width; ++x) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                out[x] = row[x];
        }
    }
    return glyph;
}

// ---------------------------------------------------------------------------------------------

CFontCache& CFontCache::GetInstance() {
    static CFontCache cache;
    return cache;
}

CFontCache::CFontCache() {
    // Made first, so that the lock outlives the cache at exit.
    FontGuard lock(FontLock());
    FT_Init_FreeType(&m_library);
}

CFontCache::~CFontCache() {
    FontGuard lock(FontLock());
    m_fonts.clear();
    m_faces.clear();
    if (m_library) FT_Done_FreeType(m_library);
    if (g_config) {
        FcConfigDestroy(g_config);
        g_config = nullptr;
        FcFini();
    }
}

void CFontCache::Clear() {
    FontGuard lock(FontLock());
    m_fonts.clear();
    m_faces.clear();
    m_reported.clear();
    m_checkConfig = true;
}

void CFontCache::Prepare(std::size_t room) {
    FontGuard lock(FontLock());
    RequireRoom(room);
    Config(room);
    CheckConfig();
    Match("");
    for (const FaceAlias& alias : kAliases) Match(alias.name);
}

void CFontCache::CheckConfig() {
    if (!m_checkConfig) return;
    m_checkConfig = false;
    // The configuration, and the faces it gave for each name, go only when another one is
    // named now or its files or font folders changed (faces installed since are found then):
    // loading it again and searching it take many times as long as opening a face and
    // rendering a line, and give the same faces.
    if (g_config && (ConfigEnvironment() != g_configNamedBy || ConfigChanged())) {
        FcConfigDestroy(g_config);
        g_config = nullptr;
    }
    if (!g_config) m_matches.clear();
}

int CFontCache::GetFaceOpenCount() const {
    FontGuard lock(FontLock());
    return m_faceOpens;
}

CFontCache::FaceMatch CFontCache::Match(const std::string& faceName) {
    if (auto it = m_matches.find(faceName); it != m_matches.end()) return it->second;
    std::string family;
    for (const FaceAlias& alias : kAliases)
        if (faceName == alias.name) family = alias.family;
    if (family.empty() && !faceName.empty()) family = ConvertCp932ToUtf8(faceName);

    RequireRoom();
    FaceMatch match;
    FcPattern* found = family.empty() ? nullptr : MatchPattern(family);
    if (found && !HasFamily(found, family)) {
        FcPatternDestroy(found);
        found = nullptr;
    }
    if (!found) {
        // Not installed (or none asked for): the face that draws the game's text best.
        match.fellBack = !family.empty();
        found = MatchStandIn();
    }
    if (found) {
        FcChar8* file = nullptr;
        FcChar8* name = nullptr;
        int index = 0;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch)
            match.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) match.index = index;
        if (FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch)
            match.family = reinterpret_cast<const char*>(name);
        FcPatternDestroy(found);
    }
    m_matches.emplace(faceName, match);
    return match;
}

std::shared_ptr<FontFace> CFontCache::OpenFace(const FaceMatch& match) {
    const auto key = std::make_pair(match.file, match.index);
    if (auto it = m_faces.find(key); it != m_faces.end()) return it->second;
    if (!m_library || match.file.empty()) return nullptr;
    FT_Face face = nullptr;
    if (const FT_Error error = FT_New_Face(m_library, match.file.c_str(), match.index, &face)) {
        ThrowIfOutOfMemory(error);
        // FreeType maps the whole file: without the room for it, memory ran out here.
        struct stat st {};
        if (stat(match.file.c_str(), &st) == 0) RequireRoom(std::size_t(st.st_size));
        return nullptr;
    }
    ++m_faceOpens;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    auto holder = std::make_shared<FontFace>();
    holder->face = face;
    m_faces.emplace(key, holder);
    return holder;
}

std::shared_ptr<CFont> CFontCache::CreateFont(const FontRequest& request, bool* firstMiss) {
    FontGuard lock(FontLock());
    if (firstMiss) *firstMiss = false;
    if (auto it = m_fonts.find(request); it != m_fonts.end()) return it->second;
    CheckConfig();
    std::string name = request.faceName;
    if (!name.empty() && name[0] == '@') name.erase(0, 1);
    FaceMatch match = Match(name);
    std::shared_ptr<FontFace> face = OpenFace(match);
    if ((match.fellBack || !face) && firstMiss && !m_reported[name]) {
        m_reported[name] = true;
        *firstMiss = true;
    }
    if (!face) return nullptr;
    std::shared_ptr<CFont> font(new CFont(face, request, match.family));
    if (m_fonts.size() >= 256) m_fonts.clear();
    m_fonts.emplace(request, font);
    return font;
}

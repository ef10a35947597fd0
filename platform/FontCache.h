// Fonts for text output: faces found through fontconfig and opened once with FreeType, sized
// fonts and their rendered glyphs kept for reuse.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_SizeRec_;

// What a font is asked for.
struct FontRequest {
    int height = 16; // > 0 cell height (ascent + descent), < 0 character height, 0 default
    int weight = 400;
    bool italic = false;
    bool antialias = false; // grey coverage; otherwise every glyph pixel is 0 or 255
    std::string faceName;   // Shift-JIS; a leading '@' asks for vertical writing

    auto operator<=>(const FontRequest&) const = default;
};

// One rendered glyph, placed relative to the pen position on the line's top.
struct GlyphImage {
    int left = 0; // from the pen position to the first column
    int top = 0;  // from the line's top to the first row
    int width = 0;
    int height = 0;
    int advance = 0;
    std::basic_string<unsigned char> coverage; // width * height values 0..255, rows top down

    // The glyph's place and size, without its coverage.
    GlyphImage Box() const { return {left, top, width, height, advance, {}}; }
};

class CFontCache;

// An open face file; closed when the last font made from it goes.
struct FontFace {
    FT_FaceRec_* face = nullptr;
    ~FontFace();
};

// A face at one size and style. Its glyphs are rendered on first use and kept.
class CFont {
public:
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    int GetAscent() const { return m_ascent; }
    int GetDescent() const { return m_descent; }
    int GetCellHeight() const { return m_ascent + m_descent; }
    // Top rows and thicknesses of the underline and the strike-out line, from the line's top.
    int GetUnderlineTop() const { return m_underlineTop; }
    int GetUnderlineThickness() const { return m_underlineThickness; }
    int GetStrikeOutTop() const { return m_strikeOutTop; }
    int GetStrikeOutThickness() const { return m_strikeOutThickness; }
    bool IsVertical() const { return m_vertical; }
    // The family fontconfig gave (UTF-8).
    const std::string& GetFamily() const { return m_family; }

    // The glyph of one character; upright = false turns it a quarter left into a cell of the
    // line's height, as two-byte characters stand in vertical writing. Characters below 0x20
    // take no room.
    std::shared_ptr<const GlyphImage> GetGlyph(char32_t code, bool upright = true);
    // The advance of GetGlyph's glyph, without rendering it.
    int GetAdvance(char32_t code, bool upright = true);
    // GetGlyph's glyph without its coverage (left, top, width, height and advance), found
    // without rendering it where the face can tell.
    GlyphImage GetGlyphBox(char32_t code, bool upright = true);
    // Columns from the pen that no upright glyph's box reaches before (left) or past (right),
    // from the face's bounding box with room for hinting; false where the face cannot tell
    // (vertical, bold or slanted fonts).
    bool GetInkReach(int& left, int& right);

private:
    friend class CFontCache;
    CFont(std::shared_ptr<FontFace> face, const FontRequest& request, std::string family);
    std::shared_ptr<GlyphImage> Render(char32_t code);
    int LoadFlags() const;

    std::shared_ptr<FontFace> m_face;
    FT_SizeRec_* m_size = nullptr;
    FontRequest m_request;
    std::string m_family;
    bool m_vertical = false;
    int m_ascent = 0;
    int m_descent = 0;
    int m_boldStrength = 0;
    int m_underlineTop = 0;
    int m_underlineThickness = 1;
    int m_strikeOutTop = 0;
    int m_strikeOutThickness = 1;
    std::unordered_map<char32_t, std::shared_ptr<const GlyphImage>> m_glyphs; // key bit 31: turned
    std::size_t m_glyphBytes = 0;                 // coverage bytes held in m_glyphs
    std::unordered_map<char32_t, int> m_advances; // upright advances
    std::unordered_map<char32_t, GlyphImage> m_boxes; // upright boxes of glyphs not rendered
};

// The process-wide store of faces and fonts.
class CFontCache {
public:
    // The largest font height in pixels; larger requests are cut to it.
    static constexpr int kMaxHeight = 4096;

    static CFontCache& GetInstance();
    ~CFontCache();

    // The font of a request, made on first use; null when fontconfig offers no face at all
    // or the face cannot be opened. A face name that no installed face carries (and no name)
    // takes the stand-in: of all faces the one that draws the most of the game's characters
    // (ASCII and Japanese). *firstMiss is set the first time a face name has to take the
    // stand-in or gets no font (until Clear).
    std::shared_ptr<CFont> CreateFont(const FontRequest& request, bool* firstMiss = nullptr);

    // Reads the font configuration, when none is loaded, and finds the faces of the names text
    // objects use (the Japanese ones and none) and the stand-in, so that drawing them needs no
    // fontconfig call: std::bad_alloc unless `room` bytes of address space are free (fontconfig
    // crashes where memory runs out). Any later fontconfig call (another name, a configuration
    // changed after a Clear) needs 8 MiB to spare; a shortage there, or FreeType's, is
    // std::bad_alloc too, never a missing face.
    void Prepare(std::size_t room);
    // Drops every font, glyph and open face; the next request loads them again, and the font
    // configuration too when another one is named then or its files or font folders changed.
    void Clear();
    // Face files opened since the start.
    int GetFaceOpenCount() const;

private:
    friend class CFont;
    CFontCache();
    struct FaceMatch {
        std::string file;
        int index = 0;
        std::string family;
        bool fellBack = false;
    };
    // After a Clear: lets the configuration and the matches go when they are out of date.
    void CheckConfig();
    FaceMatch Match(const std::string& faceName);
    std::shared_ptr<FontFace> OpenFace(const FaceMatch& match);

    FT_LibraryRec_* m_library = nullptr;
    std::map<std::string, FaceMatch> m_matches; // by face name (no '@')
    std::map<std::string, bool> m_reported;     // names whose miss was already told
    std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>> m_faces; // file, index
    std::map<FontRequest, std::shared_ptr<CFont>> m_fonts;
    int m_faceOpens = 0;
    bool m_checkConfig = false;
};

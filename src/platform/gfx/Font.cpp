// Fonts matched through fontconfig and drawn with FreeType. A font owns its own
// FreeType library and face, so fonts used on different threads share nothing.
#include "platform/gfx/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig loses a few hundred bytes while it parses its configuration files,
// once per process. Any program that draws text links this file, so the leak
// checker is told here to ignore allocations made inside fontconfig.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

namespace morvel {

namespace {

// Decodes UTF-8; a malformed sequence yields U+FFFD and resumes at the next byte.
std::vector<char32_t> DecodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
      len = 1;
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      len = 2;
      cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
      len = 3;
      cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
      len = 4;
      cp = b0 & 0x07;
    }
    bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((b & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
    } else {
      out.push_back(cp);
      i += static_cast<size_t>(len);
    }
  }
  return out;
}

// fontconfig's global configuration is built once.
std::once_flag g_fcInit;

struct MatchedFile {
  std::string path;
  int index = 0;
  bool bold = false;
  bool italic = false;
};

MatchedFile MatchFont(const FontSpec& fontSpec) {
  std::call_once(g_fcInit, [] { FcInit(); });
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(fontSpec.name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, fontSpec.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, fontSpec.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  MatchedFile out;
  if (!match) return out;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
    out.path = reinterpret_cast<const char*>(file);
  FcPatternGetInteger(match, FC_INDEX, 0, &out.index);
  int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(match, FC_SLANT, 0, &slant);
  out.bold = weight >= FC_WEIGHT_DEMIBOLD;
  out.italic = slant != FC_SLANT_ROMAN;
  FcPatternDestroy(match);
  return out;
}

}  // namespace

struct Font::Impl {
  FontSpec fontSpec;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool emboldenSynth = false;
  bool slantSynth = false;
  int32_t ascent = 0;   // pixels above the baseline
  int32_t descent = 0;  // pixels below the baseline
  int32_t underlinePos = 0;        // rows below the baseline
  int32_t underlineThickness = 1;
  int32_t strikePos = 0;           // rows above the baseline
  int32_t strikeThickness = 1;

  // FreeType's glyph slot is shared state of the face, so measuring and drawing
  // (const operations to callers) take this lock.
  mutable std::mutex lock;

  // What the layout needs of a glyph, kept per glyph index: long captions repeat
  // few glyphs, and loading an outline is the costly part of measuring.
  struct Metrics {
    bool loaded = false;
    int64_t advance = 0;                                  // pixels
    int64_t inkLeft = 0, inkRight = 0, inkTop = 0, inkBottom = 0;  // pixels from the pen, y down
    bool hasInk = false;
  };
  mutable std::unordered_map<FT_UInt, Metrics> metrics;

  // One laid-out glyph: its index and pen position along the line. Positions are
  // 64-bit: a long caption in a large font is wider than 32 bits can count.
  struct Placed {
    FT_UInt index;
    int64_t pen;
    const Metrics* m;
  };

  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  // Loads a glyph with the synthesised styles applied; the slot holds its outline.
  bool LoadGlyph(FT_UInt index) const {
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
    if (emboldenSynth) FT_GlyphSlot_Embolden(face->glyph);
    return true;
  }

  const Metrics& GlyphMetrics(FT_UInt index) const {
    auto [it, fresh] = metrics.try_emplace(index);
    Metrics& m = it->second;
    if (!fresh || !LoadGlyph(index)) return m;
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    m.loaded = true;
    m.advance = (static_cast<int64_t>(face->glyph->advance.x) + 32) >> 6;
    m.hasInk = box.xMax > box.xMin;
    m.inkLeft = static_cast<int64_t>(std::floor(box.xMin / 64.0));
    m.inkRight = static_cast<int64_t>(std::ceil(box.xMax / 64.0));
    m.inkTop = -static_cast<int64_t>(std::ceil(box.yMax / 64.0));
    m.inkBottom = -static_cast<int64_t>(std::floor(box.yMin / 64.0));
    return m;
  }

  // Pen positions along the line, and the horizontal ink range of the whole run.
  std::vector<Placed> Layout(std::string_view utf8, int64_t& advance, int64_t& inkLeft, int64_t& inkRight) const {
    std::vector<Placed> glyphs;
    advance = 0;
    inkLeft = 0;
    inkRight = 0;
    int64_t pen = 0;
    for (char32_t cp : DecodeUtf8(utf8)) {
      const FT_UInt index = FT_Get_Char_Index(face, cp);
      const Metrics& m = GlyphMetrics(index);
      if (!m.loaded) continue;
      glyphs.push_back({index, pen, &m});
      if (m.hasInk) {
        inkLeft = std::min(inkLeft, pen + m.inkLeft);
        inkRight = std::max(inkRight, pen + m.inkRight);
      }
      pen += m.advance;
    }
    advance = pen;
    return glyphs;
  }
};

Font::Font(const FontSpec& fontSpec) : impl_(std::make_unique<Impl>()) {
  Impl& f = *impl_;
  f.fontSpec = fontSpec;
  const MatchedFile matched = MatchFont(fontSpec);
  if (FT_Init_FreeType(&f.library) != 0) throw std::runtime_error("FreeType could not start");
  if (matched.path.empty() || FT_New_Face(f.library, matched.path.c_str(), matched.index, &f.face) != 0)
    throw std::runtime_error("no font for \"" + fontSpec.name + "\"");
  // Points at 96 dots per inch; the size is the em height, as a negative font height
  // is. The magnitude is taken in 64 bits (the smallest integer has no positive
  // 32-bit counterpart) and rounded as MulDiv rounds.
  const int64_t points = std::abs(static_cast<int64_t>(fontSpec.size));
  const auto pixels = static_cast<int32_t>(std::clamp<int64_t>((points * 96 + 36) / 72, 1, kMaxFontPixels));
  FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixels));
  f.emboldenSynth = fontSpec.bold && !matched.bold;
  f.slantSynth = fontSpec.italic && !matched.italic;
  if (f.slantSynth) {
    // A synthetic oblique: shear by about 12 degrees.
    FT_Matrix shear{0x10000, 0x3700, 0, 0x10000};
    FT_Set_Transform(f.face, &shear, nullptr);
  }
  const FT_Size_Metrics& m = f.face->size->metrics;
  f.ascent = static_cast<int32_t>((m.ascender + 63) >> 6);
  f.descent = static_cast<int32_t>((-m.descender + 63) >> 6);
  const FT_Fixed ys = m.y_scale;
  if (FT_IS_SCALABLE(f.face)) {
    f.underlinePos = static_cast<int32_t>(std::lround(-FT_MulFix(f.face->underline_position, ys) / 64.0));
    f.underlineThickness =
        std::max<int32_t>(1, static_cast<int32_t>(std::lround(FT_MulFix(f.face->underline_thickness, ys) / 64.0)));
  }
  f.underlinePos = std::clamp<int32_t>(f.underlinePos, 1, std::max(1, f.descent - f.underlineThickness));
  f.strikeThickness = f.underlineThickness;
  f.strikePos = std::max<int32_t>(1, f.ascent / 3);
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f.face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
    if (os2->yStrikeoutPosition > 0)
      f.strikePos = static_cast<int32_t>(std::lround(FT_MulFix(os2->yStrikeoutPosition, ys) / 64.0));
    if (os2->yStrikeoutSize > 0)
      f.strikeThickness =
          std::max<int32_t>(1, static_cast<int32_t>(std::lround(FT_MulFix(os2->yStrikeoutSize, ys) / 64.0)));
  }
}

Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

const FontSpec& Font::Description() const { return impl_->fontSpec; }

TextExtent Font::Extent(std::string_view utf8) const {
  std::lock_guard guard(impl_->lock);
  int64_t advance = 0, inkLeft = 0, inkRight = 0;
  impl_->Layout(utf8, advance, inkLeft, inkRight);
  // The box holds the ink of overhanging glyphs (italics) as well as the advance.
  return {std::max(advance, inkRight) - inkLeft, impl_->ascent + impl_->descent};
}

Size Font::Measure(std::string_view utf8) const {
  const TextExtent e = Extent(utf8);
  return {static_cast<int32_t>(std::min<int64_t>(e.width, INT32_MAX)), e.height};
}

void Font::DrawText(Bitmap& dst, int64_t x, int64_t y, std::string_view utf8) const {
  const Impl& f = *impl_;
  if (dst.Empty()) return;
  std::lock_guard guard(f.lock);
  int64_t advance = 0, inkLeft = 0, inkRight = 0;
  const std::vector<Impl::Placed> glyphs = f.Layout(utf8, advance, inkLeft, inkRight);
  // A place far outside any bitmap draws nothing; held there, the sums below
  // cannot overflow whatever the caller passes.
  constexpr int64_t kFar = int64_t{1} << 60;
  x = std::clamp(x, -kFar, kFar);
  y = std::clamp(y, -kFar, kFar);
  const int64_t originX = x - inkLeft;
  const int64_t baseline = y + f.ascent;
  const uint8_t col[3] = {ColorB(f.fontSpec.color), ColorG(f.fontSpec.color), ColorR(f.fontSpec.color)};
  const int64_t W = dst.Width(), H = dst.Height();

  for (const Impl::Placed& g : glyphs) {
    // Glyphs wholly off the bitmap are not rendered at all (a pixel of slack for
    // the rasteriser's rounding).
    const Impl::Metrics& m = *g.m;
    if (!m.hasInk || originX + g.pen + m.inkRight < -1 || originX + g.pen + m.inkLeft > W + 1 ||
        baseline + m.inkBottom < -1 || baseline + m.inkTop > H + 1)
      continue;
    if (!f.LoadGlyph(g.index)) continue;
    if (FT_Render_Glyph(f.face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_Bitmap& bm = f.face->glyph->bitmap;
    const int64_t left = originX + g.pen + f.face->glyph->bitmap_left;
    const int64_t top = baseline - f.face->glyph->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
      const int64_t py = top + row;
      if (py < 0 || py >= H) continue;
      const uint8_t* cov = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
      uint8_t* line = dst.ScanLine(static_cast<int32_t>(py));
      for (unsigned colIx = 0; colIx < bm.width; ++colIx) {
        const int64_t px = left + colIx;
        const unsigned a = cov[colIx];
        if (a == 0 || px < 0 || px >= W) continue;
        uint8_t* p = line + px * 3;
        for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<uint8_t>((p[ch] * (255 - a) + col[ch] * a + 127) / 255);
      }
    }
  }

  // Underline and strike-out span the advance of the text, as the platform draws them.
  auto bar = [&](int64_t top, int32_t thickness) {
    const int64_t l = std::max<int64_t>(0, originX), r = std::min<int64_t>(W, originX + advance);
    for (int64_t py = std::max<int64_t>(0, top); py < std::min<int64_t>(H, top + thickness); ++py) {
      uint8_t* line = dst.ScanLine(static_cast<int32_t>(py));
      for (int64_t px = l; px < r; ++px) std::copy(col, col + 3, line + px * 3);
    }
  };
  if (f.fontSpec.underline) bar(baseline + f.underlinePos, f.underlineThickness);
  if (f.fontSpec.strikeOut) bar(baseline - f.strikePos, f.strikeThickness);
}

}  // namespace morvel

// Regions and scaled copies against answers recorded from the platform's own
// graphics interface (shared fixtures, gdi/reference.tsv).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Draw.h"
#include "platform/gfx/Region.h"

namespace morvel {
namespace {

struct Case {
  std::string question;
  std::string answer;
};

std::vector<Case> LoadReference() {
  std::ifstream in(std::string(MORVEL_SHARED_DIR) + "/fixtures/gdi/reference.tsv");
  std::vector<Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the file has CRLF line ends
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    cases.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return cases;
}

// "N l,t,r,b ..." as a region.
Region ParseRegion(const std::string& answer) {
  std::istringstream s(answer);
  size_t n = 0;
  s >> n;
  std::vector<Rect> rects;
  for (size_t i = 0; i < n; ++i) {
    Rect r;
    char comma;
    s >> r.left >> comma >> r.top >> comma >> r.right >> comma >> r.bottom;
    rects.push_back(r);
  }
  return Region::FromRects(rects);
}

std::string Describe(const Region& r) {
  std::ostringstream s;
  s << r.RectCount();
  for (const Rect& b : r.Rects()) s << ' ' << b.left << ',' << b.top << ',' << b.right << ',' << b.bottom;
  return s.str();
}

// Source pixels carry their own coordinates: blue and green hold column + 1,
// red holds row + 1; an untouched destination pixel stays 0.
std::string StretchAnswer(const std::vector<int32_t>& a) {
  const int32_t sw = a[1], sh = a[2], dw = a[3], dh = a[4];
  Bitmap src(sw, sh), dst(dw, dh);
  for (int32_t y = 0; y < sh; ++y)
    for (int32_t x = 0; x < sw; ++x) {
      uint8_t* p = src.ScanLine(y) + 3 * x;
      p[0] = static_cast<uint8_t>((x + 1) & 0xFF);
      p[1] = static_cast<uint8_t>((x + 1) >> 8);
      p[2] = static_cast<uint8_t>(y + 1);
    }
  StretchCopy(dst, a[5], a[6], a[7], a[8], src, a[9], a[10], a[11], a[12]);
  std::ostringstream xs, ys;
  for (int32_t y = 0; y < dh; ++y) {
    if (y > 0) {
      xs << '/';
      ys << '/';
    }
    for (int32_t x = 0; x < dw; ++x) {
      const uint8_t* p = dst.ScanLine(y) + 3 * x;
      if (x > 0) {
        xs << ',';
        ys << ',';
      }
      xs << (p[0] | (p[1] << 8));
      ys << int(p[2]);
    }
  }
  return "x " + xs.str() + " y " + ys.str();
}

TEST(GdiReference, EveryRecordedAnswerIsReproduced) {
  const std::vector<Case> cases = LoadReference();
  ASSERT_GT(cases.size(), 1000u) << "reference answers missing under " << MORVEL_SHARED_DIR;
  std::map<std::string, int> failures;
  for (const Case& c : cases) {
    std::istringstream q(c.question);
    std::string kind;
    q >> kind;
    std::vector<int32_t> a;
    for (int32_t v; q >> v;) a.push_back(v);
    std::string got;
    bool ok = false;
    if (kind == "rr") {
      ASSERT_EQ(a.size(), 6u) << c.question;
      Region r = Region::RoundRect(a[0], a[1], a[2], a[3], a[4], a[5]);
      Region want = ParseRegion(c.answer);
      const Rect box{std::min(a[0], a[2]), std::min(a[1], a[3]), std::max(a[0], a[2]), std::max(a[1], a[3])};
      const Rect e = want.Extents();
      if (want.RectCount() > 2 && (e.left < box.left || e.right > box.right)) {
        // For tall, narrow ellipses the recording left its first and last rows
        // unwritten and kept whatever was in memory there. Those two rows must
        // lie inside the rectangle; every other row must match.
        Region inside = r.Clone();
        inside.Intersect(box);
        Region outside = r.Clone();
        outside.Xor(inside);
        const Rect middle{INT32_MIN / 2, e.top + 1, INT32_MAX / 2, e.bottom - 1};
        Region mine = r.Clone(), theirs = want.Clone();
        mine.Intersect(middle);
        theirs.Intersect(middle);
        mine.Xor(theirs);
        ok = mine.IsEmpty() && outside.IsEmpty() && r.Extents().top == e.top && r.Extents().bottom == e.bottom;
      } else {
        Region diff = r.Clone();
        diff.Xor(want);
        ok = diff.IsEmpty();
      }
      got = Describe(r);
    } else if (kind == "poly") {
      ASSERT_EQ(a.size(), 1 + 2 * static_cast<size_t>(a[0])) << c.question;
      std::vector<Point> pts;
      for (int32_t i = 0; i < a[0]; ++i) pts.push_back({a[1 + 2 * i], a[2 + 2 * i]});
      Region r = Region::Polygon(pts);
      Region diff = r.Clone();
      diff.Xor(ParseRegion(c.answer));
      ok = diff.IsEmpty();
      got = Describe(r);
    } else if (kind == "sb") {
      ASSERT_EQ(a.size(), 13u) << c.question;
      got = StretchAnswer(a);
      ok = got == c.answer;
    } else {
      ADD_FAILURE() << "unknown question " << c.question;
    }
    // A few mismatches of each kind are shown in full; the rest are counted.
    if (!ok && ++failures[kind] <= 5) ADD_FAILURE() << c.question << "\n  want " << c.answer << "\n  got  " << got;
  }
  for (const auto& [kind, count] : failures) ADD_FAILURE() << count << " mismatched answers of kind " << kind;
}

}  // namespace
}  // namespace morvel

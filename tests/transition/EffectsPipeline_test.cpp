// Every style through the transition component's frame pipeline: the end of a
// transition shows the new picture whole, no frame writes outside its bitmap,
// and only the random styles draw a different frame for the same progress.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "transition/EffectsTestSupport.h"
#include "transition/ScreenFixture.h"

namespace morvel {
namespace {

using testing::Coded;
using testing::Filled;
using testing::ScreenTest;

const std::set<int> kRandomStyles = {65, 66, 67, 68, 76, 77, 78, 79, 100, 101, 102, 103, 104,
                                     105, 106, 107, 108, 109, 123, 124, 125, 126, 127};

class EffectsPipelineTest : public ScreenTest {
 protected:
  // Puts `old` on screen, then starts a manual transition of `style` to `picture`.
  void Start(int style, const Bitmap& old, const Bitmap& picture, uint16_t step = 4) {
    ShowAtOnce(old);
    screen->SetManual(true);
    screen->SetStep(step);
    screen->Style = style;
    screen->SetPicture(&picture);
    screen->StartTransition();
    ASSERT_TRUE(screen->Busy());
  }

  void Finish() {
    screen->StopTransition();
    screen->SetManual(false);
  }

  // The bytes after the last pixel of each row stay as the bitmap made them.
  static bool PaddingUntouched(const Bitmap& b) {
    const size_t used = static_cast<size_t>(b.Width()) * 3;
    for (int32_t y = 0; y < b.Height(); ++y)
      for (size_t i = used; i < b.Stride(); ++i)
        if (b.ScanLine(y)[i] != 0) return false;
    return true;
  }
};

TEST_F(EffectsPipelineTest, EveryStyleEndsWithTheNewPictureAndStaysInsideItsBitmap) {
  struct Size {
    int32_t w, h;
    const char* what;
  };
  // Widths that leave padding at the end of each row.
  const Size sizes[] = {{25, 25, "square"}, {37, 22, "landscape"}, {18, 29, "portrait"},
                        {1, 1, "one pixel"}, {3, 2, "tiny"}};
  const Color oldColour = MakeColor(10, 20, 30), newColour = MakeColor(200, 100, 50);
  for (const Size& size : sizes) {
    const Bitmap old = Filled(size.w, size.h, oldColour), picture = Filled(size.w, size.h, newColour);
    for (int style = 1; style <= kLastStyle; ++style) {
      SCOPED_TRACE("style " + std::to_string(style) + ", " + size.what);
      Start(style, old, picture);
      for (int p : {1, 13, 38, 50, 77, 99, 100}) {
        screen->SetProgress(static_cast<uint8_t>(p));
        const Bitmap& frame = screen->DisplayBitmap();
        ASSERT_EQ(frame.GetSize(), (morvel::Size{size.w, size.h}));
        ASSERT_TRUE(PaddingUntouched(frame)) << "P " << p;
        for (int32_t y = 0; y < size.h; ++y) {
          for (int32_t x = 0; x < size.w; ++x) {
            const Color v = frame.Pixel(x, y);
            if (p == 100) {
              ASSERT_EQ(v, newColour) << "P 100 at " << x << "," << y;
            } else if (style != 118) {  // the fade mixes the two
              ASSERT_TRUE(v == oldColour || v == newColour) << "P " << p << " at " << x << "," << y;
            }
          }
        }
      }
      Finish();
    }
  }
}

TEST_F(EffectsPipelineTest, OnlyTheRandomStylesDrawNewFramesForTheSameProgress) {
  window->SetClientSize(160, 120);
  window->Update();
  const Bitmap old = Coded(160, 120, 1), picture = Coded(160, 120, 2);
  for (int style = 1; style <= kLastStyle; ++style) {
    SCOPED_TRACE("style " + std::to_string(style));
    Start(style, old, picture);
    screen->SetProgress(40);
    const Bitmap first = screen->DisplayBitmap().Clone();
    screen->SetProgress(39);
    screen->SetProgress(40);
    const bool same = testing::SamePixels(first, screen->DisplayBitmap());
    EXPECT_EQ(same, kRandomStyles.count(style) == 0);
    // Every frame starts again from the old picture: the frame for 40 does not
    // depend on the one drawn before it.
    if (kRandomStyles.count(style) == 0) {
      screen->SetProgress(90);
      screen->SetProgress(40);
      EXPECT_TRUE(testing::SamePixels(first, screen->DisplayBitmap()));
    }
    Finish();
  }
}

}  // namespace
}  // namespace morvel

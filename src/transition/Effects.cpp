// The effect catalogue: the 150 styles by number, with their names and
// procedures, and the quantities every frame shares.
#include "transition/Effects.h"

#include "platform/gfx/Draw.h"
#include "transition/EffectProcs.h"

namespace morvel {

FrameQuantities FrameMetrics(const Rect& r, int32_t step, int32_t progress) {
  FrameQuantities q;
  q.W = r.right - r.left;
  q.H = r.bottom - r.top;
  // The extent along the longer side follows the progress and the other one is
  // scaled from it, so that X / W and Y / H stay as equal as integers allow.
  // An empty side would make the platform's MulDiv answer -1; its extent is 0.
  if (q.W >= q.H) {
    q.X = MulDiv(q.W, progress, 100);
    q.Y = q.W > 0 ? MulDiv(q.X, q.H, q.W) : 0;
    q.M = MulDiv(q.W, step, 90);
  } else {
    q.Y = MulDiv(q.H, progress, 100);
    q.X = MulDiv(q.Y, q.W, q.H);
    q.M = MulDiv(q.H, step, 90);
  }
  return q;
}

namespace {

// The frame renderer never calls the procedures of styles 1..127: it runs the
// effect step and its own finish. Their table entries do the same, so that any
// entry draws a complete frame when called directly.
template <int Style>
void StepProc(Bitmap& display, const Bitmap& picture, const Rect& /*r*/, int32_t step,
              int32_t progress) {
  if (progress >= 100) {
    DrawBitmap(display, 0, 0, picture);
    return;
  }
  EffectStepResult result =
      RendererEffectStep(Style, display, picture, step, progress, [](const Rect&) {});
  if (progress <= 0) return;
  if (Style <= 57) {
    StretchCopy(display, result.D, picture, result.S);
  } else if (result.clip) {
    DrawBitmapClipped(display, 0, 0, picture, *result.clip);
  }
}

}  // namespace

const std::array<TEffect, 150> EffectTable = {{
    {"Expand from right", &StepProc<1>},  // 1
    {"Expand from left", &StepProc<2>},  // 2
    {"Slide in from right", &StepProc<3>},  // 3
    {"Slide in from left", &StepProc<4>},  // 4
    {"Reveal from left", &StepProc<5>},  // 5
    {"Reveal from right", &StepProc<6>},  // 6
    {"Expand in from right", &StepProc<7>},  // 7
    {"Expand in from left", &StepProc<8>},  // 8
    {"Expand in to middle", &StepProc<9>},  // 9
    {"Expand out from middle", &StepProc<10>},  // 10
    {"Reveal out from middle", &StepProc<11>},  // 11
    {"Reveal in from sides", &StepProc<12>},  // 12
    {"Expand in from sides", &StepProc<13>},  // 13
    {"Unroll from left", &StepProc<14>},  // 14
    {"Unroll from right", &StepProc<15>},  // 15
    {"Build up from right", &StepProc<16>},  // 16
    {"Build up from left", &StepProc<17>},  // 17
    {"Expand from bottom", &StepProc<18>},  // 18
    {"Expand from top", &StepProc<19>},  // 19
    {"Slide in from bottom", &StepProc<20>},  // 20
    {"Slide in from top", &StepProc<21>},  // 21
    {"Reveal from top", &StepProc<22>},  // 22
    {"Reveal from bottom", &StepProc<23>},  // 23
    {"Expand in from bottom", &StepProc<24>},  // 24
    {"Expand in from top", &StepProc<25>},  // 25
    {"Expand in to middle (horiz)", &StepProc<26>},  // 26
    {"Expand out from middle (horiz)", &StepProc<27>},  // 27
    {"Reveal from middle (horiz)", &StepProc<28>},  // 28
    {"Slide in from top / bottom", &StepProc<29>},  // 29
    {"Expand in from top / bottom", &StepProc<30>},  // 30
    {"Unroll from top", &StepProc<31>},  // 31
    {"Unroll from bottom", &StepProc<32>},  // 32
    {"Expand from bottom", &StepProc<33>},  // 33
    {"Expand in from top", &StepProc<34>},  // 34
    {"Expand from bottom right", &StepProc<35>},  // 35
    {"Expand from top right", &StepProc<36>},  // 36
    {"Expand from top left", &StepProc<37>},  // 37
    {"Expand from bottom left", &StepProc<38>},  // 38
    {"Slide in from bottom right", &StepProc<39>},  // 39
    {"Slide in from top right", &StepProc<40>},  // 40
    {"Slide in from top left", &StepProc<41>},  // 41
    {"Slide in from bottom left", &StepProc<42>},  // 42
    {"Reveal from top left", &StepProc<43>},  // 43
    {"Reveal from bottom left", &StepProc<44>},  // 44
    {"Reveal from bottom right", &StepProc<45>},  // 45
    {"Reveal from top right", &StepProc<46>},  // 46
    {"Appear and Contract to top left", &StepProc<47>},  // 47
    {"Appear and Contract to bottom left", &StepProc<48>},  // 48
    {"Appear and Contract to bottom right", &StepProc<49>},  // 49
    {"Appear and Contract to top right", &StepProc<50>},  // 50
    {"Appear and Contract to middle", &StepProc<51>},  // 51
    {"Expand out from centre", &StepProc<52>},  // 52
    {"Reveal out from centre", &StepProc<53>},  // 53
    {"Reveal in to centre", &StepProc<54>},  // 54
    {"Quarters Reveal in to middle", &StepProc<55>},  // 55
    {"Quarters Expand to middle", &StepProc<56>},  // 56
    {"Quarters Slide in to middle", &StepProc<57>},  // 57
    {"Curved Reveal from left", &StepProc<58>},  // 58
    {"Curved Reveal from right", &StepProc<59>},  // 59
    {"Bars in from right", &StepProc<60>},  // 60
    {"Bars in from left", &StepProc<61>},  // 61
    {"Bars left then right", &StepProc<62>},  // 62
    {"Bars right then left", &StepProc<63>},  // 63
    {"Bars from both sides", &StepProc<64>},  // 64
    {"Uneven shred from right", &StepProc<65>},  // 65
    {"Uneven shred from left", &StepProc<66>},  // 66
    {"Uneven shred out from middle (horiz)", &StepProc<67>},  // 67
    {"Uneven shred in to middle (horiz)", &StepProc<68>},  // 68
    {"Curved Reveal from top", &StepProc<69>},  // 69
    {"Curved Reveal from bottom", &StepProc<70>},  // 70
    {"Bars from bottom", &StepProc<71>},  // 71
    {"Bars from top", &StepProc<72>},  // 72
    {"Bars top then bottom", &StepProc<73>},  // 73
    {"Bars bottom then top", &StepProc<74>},  // 74
    {"Bars from top and bottom", &StepProc<75>},  // 75
    {"Unven shred from bottom", &StepProc<76>},  // 76
    {"Uneven shred from top", &StepProc<77>},  // 77
    {"Uneven shred from horizon", &StepProc<78>},  // 78
    {"Uneven shred in to horizon", &StepProc<79>},  // 79
    {"Curved reveal from top left", &StepProc<80>},  // 80
    {"Curved reveal from top right", &StepProc<81>},  // 81
    {"Curved reveal from bottom left", &StepProc<82>},  // 82
    {"Curved reveal from bottom right", &StepProc<83>},  // 83
    {"Circular reveal from centre", &StepProc<84>},  // 84
    {"Circular reveal to centre", &StepProc<85>},  // 85
    {"Criss Cross reveal from bottom right", &StepProc<86>},  // 86
    {"Criss Cross reveal from top right", &StepProc<87>},  // 87
    {"Criss Cross reveal from bottom left", &StepProc<88>},  // 88
    {"Criss Cross reveal from top left", &StepProc<89>},  // 89
    {"Criss Cross reveal bounce from top left", &StepProc<90>},  // 90
    {"Criss Cross reveal bounce from bottom left", &StepProc<91>},  // 91
    {"Criss Cross reveal bounce from top right", &StepProc<92>},  // 92
    {"Criss Cross reveal bounce from bottom right", &StepProc<93>},  // 93
    {"Criss Cross reveal from right top and bottom", &StepProc<94>},  // 94
    {"Criss Cross reveal from left top and bottom", &StepProc<95>},  // 95
    {"Criss Cross reveal from left right and bottom", &StepProc<96>},  // 96
    {"Criss Cross reveal from left right and top", &StepProc<97>},  // 97
    {"Criss Cross reveal from top left right and bottom", &StepProc<98>},  // 98
    {"Criss Cross reveal from bottom left top right", &StepProc<99>},  // 99
    {"Uneven shred from bottom and right", &StepProc<100>},  // 100
    {"Uneven shred from top and right", &StepProc<101>},  // 101
    {"Uneven shred from bottom and left", &StepProc<102>},  // 102
    {"Uneven shred from top and left", &StepProc<103>},  // 103
    {"Uneven shred from horiz and right", &StepProc<104>},  // 104
    {"Uneven shred from horiz and left", &StepProc<105>},  // 105
    {"Uneven shred from bottom and vert middle", &StepProc<106>},  // 106
    {"Uneven shred from top and vert middle", &StepProc<107>},  // 107
    {"Uneven shred from centre", &StepProc<108>},  // 108
    {"Uneven shred to centre", &StepProc<109>},  // 109
    {"Reveal diagonal from top left", &StepProc<110>},  // 110
    {"Reveal diagonal from top right", &StepProc<111>},  // 111
    {"Reveal diagonal from bottom left", &StepProc<112>},  // 112
    {"Reveal diagonal from bottom right", &StepProc<113>},  // 113
    {"Diagonal sweep from top left bottom right anticlockwise", &StepProc<114>},  // 114
    {"Diagonal sweep from top left bottom right clockwise", &StepProc<115>},  // 115
    {"Starburst clockwise from center", &StepProc<116>},  // 116
    {"Triangular shred to top left", &StepProc<117>},  // 117
    {"Fade", &StepProc<118>},  // 118
    {"Pivot from top left", &StepProc<119>},  // 119
    {"Pivot from bottom left", &StepProc<120>},  // 120
    {"Pivot from top right", &StepProc<121>},  // 121
    {"Pivot from bottom right", &StepProc<122>},  // 122
    {"Speckle appear from right", &StepProc<123>},  // 123
    {"Speckle appear from left", &StepProc<124>},  // 124
    {"Speckle appear from bottom", &StepProc<125>},  // 125
    {"Speckle appear from top", &StepProc<126>},  // 126
    {"Random squares appear", &StepProc<127>},  // 127
    {"Push right", &ProcedureStyle<128>},  // 128
    {"Push left", &ProcedureStyle<129>},  // 129
    {"Push and squeeze right", &ProcedureStyle<130>},  // 130
    {"Push and squeeze left", &ProcedureStyle<131>},  // 131
    {"Push down", &ProcedureStyle<132>},  // 132
    {"Push up", &ProcedureStyle<133>},  // 133
    {"Push and sqeeze down", &ProcedureStyle<134>},  // 134
    {"Push and sqeeze up", &ProcedureStyle<135>},  // 135
    {"Blind vertically", &ProcedureStyle<136>},  // 136
    {"Blind horizontally", &ProcedureStyle<137>},  // 137
    {"Uneven blind from left", &ProcedureStyle<138>},  // 138
    {"Uneven blind from right", &ProcedureStyle<139>},  // 139
    {"Uneven blind from top", &ProcedureStyle<140>},  // 140
    {"Uneven blind from bottom", &ProcedureStyle<141>},  // 141
    {"Rectangular shred", &ProcedureStyle<142>},  // 142
    {"Sweep clockwise", &ProcedureStyle<143>},  // 143
    {"Sweep anticlockwise", &ProcedureStyle<144>},  // 144
    {"Rectangles apear from left and disapear to right", &ProcedureStyle<145>},  // 145
    {"Rectangles apear from right and disapear to left", &ProcedureStyle<146>},  // 146
    {"Rectangles apear from up and disapear to bottom", &ProcedureStyle<147>},  // 147
    {"Rectangles apear from bottom and disapear to up", &ProcedureStyle<148>},  // 148
    {"Rotational rectangle", &ProcedureStyle<149>},  // 149
    {"Rotational star", &ProcedureStyle<150>},  // 150
}};

}  // namespace morvel

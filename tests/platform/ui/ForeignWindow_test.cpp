// Windows inside another program's window on the headless backend: the
// parent's rectangle, its new size and its end reaching the child in the
// event step of a pass, and a child whose parent does not exist.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/headless/HeadlessApplication.h"
#include "platform/ui/headless/HeadlessWindow.h"

namespace morvel::ui {
namespace {

std::unique_ptr<HeadlessWindow> ChildOf(HeadlessApplication& app, NativeWindow parent) {
  auto win = std::unique_ptr<HeadlessWindow>(static_cast<HeadlessWindow*>(app.CreateWindow().release()));
  win->SetForeignParent(parent);
  win->SetClientSize(20, 10);
  return win;
}

TEST(ForeignWindowTest, RectanglesOfForeignWindowsAndTheRoot) {
  HeadlessApplication app;
  app.SetMonitors({{{0, 0, 1024, 768}, true}, {{1024, 0, 1824, 600}, false}});
  app.AddForeignWindow(0x400001, {10, 20, 330, 260});
  EXPECT_EQ(app.NativeWindowRect(0x400001), (Rect{10, 20, 330, 260}));
  EXPECT_EQ(app.NativeWindowRect(0x400002), std::nullopt);
  EXPECT_EQ(app.NativeWindowRect(0), std::nullopt);
  EXPECT_EQ(app.NativeWindowRect(app.RootWindow()), (Rect{0, 0, 1824, 768}));
}

TEST(ForeignWindowTest, ResizeAndDestructionReachTheChildInTheNextPass) {
  HeadlessApplication app;
  app.AddForeignWindow(0x400001, {0, 0, 320, 240});
  app.AddForeignWindow(0x500001, {0, 0, 100, 100});
  auto child = ChildOf(app, 0x400001);
  auto other = ChildOf(app, 0x500001);
  std::vector<const char*> seen;
  child->OnParentResize = [&] { seen.push_back("resize"); };
  child->OnParentDestroy = [&] { seen.push_back("destroy"); };
  other->OnParentDestroy = [&] { seen.push_back("other destroyed"); };
  child->Show();
  other->Show();
  EXPECT_EQ(child->ForeignParent(), 0x400001u);

  app.SetForeignWindowBounds(0x400001, {0, 0, 640, 480});
  EXPECT_TRUE(seen.empty()) << "the notice comes with the display's events, not at once";
  EXPECT_EQ(app.NativeWindowRect(0x400001), (Rect{0, 0, 640, 480}));
  app.ProcessPending();
  EXPECT_EQ(seen, (std::vector<const char*>{"resize"}));

  app.DestroyForeignWindow(0x400001);
  app.ProcessPending();
  EXPECT_EQ(seen, (std::vector<const char*>{"resize", "destroy"}));
  EXPECT_FALSE(child->Visible());
  EXPECT_TRUE(other->Visible());
  EXPECT_EQ(app.NativeWindowRect(0x400001), std::nullopt);

  // Gone with its parent: the window paints no more and cannot be shown again.
  child->ClearRecords();
  child->Invalidate();
  child->Update();
  child->Show();
  EXPECT_FALSE(child->Visible());
  EXPECT_TRUE(child->Paints().empty());
  // A parent that is gone does not go twice.
  app.ForeignParentMissing(0x400001);
  app.ProcessPending();
  EXPECT_EQ(seen.size(), 2u);
}

TEST(ForeignWindowTest, AChildOfAWindowThatDoesNotExistGoesAsIfItsParentHadGone) {
  HeadlessApplication app;
  auto child = ChildOf(app, 0x400001);
  bool gone = false;
  app.SetMainWindow(child.get());
  child->OnParentDestroy = [&] {
    gone = true;
    child->Close();
  };
  child->Show();
  app.Run();
  EXPECT_TRUE(gone);
  EXPECT_TRUE(app.Terminated());
}

}  // namespace
}  // namespace morvel::ui

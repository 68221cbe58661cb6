// The dialog's control tree: what a click changes, which controls take it,
// fonts taken from the parent, order, and the headless view playing clicks.
#include "platform/ui/Dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/headless/HeadlessDialogView.h"

namespace morvel::ui {
namespace {

// A window with two radio groups, a check box and a button.
struct Tree {
  Tree() {
    group1.SetParent(&window);
    a.SetParent(&group1);
    b.SetParent(&group1);
    group2.SetParent(&window);
    c.SetParent(&group2);
    box.SetParent(&window);
    close.SetParent(&window);
    for (DialogControl* control : {static_cast<DialogControl*>(&a), static_cast<DialogControl*>(&b),
                                   static_cast<DialogControl*>(&c), static_cast<DialogControl*>(&box)}) {
      control->OnClick = [this](DialogControl& sender) { clicks.push_back(sender.Name()); };
    }
    close.OnClick = [this](DialogControl&) { window.Close(); };
  }
  DialogWindow window{"window"};
  DialogGroupBox group1{"group1"};
  DialogRadioButton a{"a"};
  DialogRadioButton b{"b"};
  DialogGroupBox group2{"group2"};
  DialogRadioButton c{"c"};
  DialogCheckBox box{"box"};
  DialogButton close{"close"};
  std::vector<std::string> clicks;
};

TEST(DialogControls, ClicksChangeStateThenRunTheHandler) {
  Tree t;
  t.a.Checked = t.c.Checked = true;
  t.b.Click();
  EXPECT_FALSE(t.a.Checked);
  EXPECT_TRUE(t.b.Checked);
  EXPECT_TRUE(t.c.Checked);  // another group's choice
  t.b.Click();
  EXPECT_TRUE(t.b.Checked);  // a second click keeps the choice
  t.box.Click();
  EXPECT_TRUE(t.box.Checked);
  t.box.Click();
  EXPECT_FALSE(t.box.Checked);
  EXPECT_EQ(t.clicks, (std::vector<std::string>{"b", "b", "box", "box"}));

  // Greyed or hidden, itself or through a container: no change, no handler.
  t.clicks.clear();
  t.box.Enabled = false;
  t.box.Click();
  t.group1.Visible = false;
  t.a.Click();
  t.group2.Enabled = false;
  t.c.Checked = false;
  t.c.Click();
  EXPECT_FALSE(t.box.Checked);
  EXPECT_FALSE(t.a.Checked);
  EXPECT_FALSE(t.c.Checked);
  EXPECT_TRUE(t.clicks.empty());
}

TEST(DialogControls, FontsOrderAndRanges) {
  Tree t;
  DialogFont big{"Comic Sans MS", 19, 0x0000FF, true};
  t.window.SetFont(DialogFont{});
  t.group1.SetFont(big);
  EXPECT_EQ(t.a.Font(), big);
  EXPECT_TRUE(t.a.ParentFont());
  EXPECT_EQ(t.c.Font(), DialogFont{});

  t.group1.BringToFront();
  std::vector<std::string> names;
  for (DialogControl* child : t.window.Children()) names.push_back(child->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"group2", "box", "close", "group1"}));
  {
    DialogLabel gone("gone");
    gone.SetParent(&t.window);
  }
  EXPECT_EQ(t.window.Children().size(), 4u);

  DialogNumberBox number("n", 1, 5);
  for (auto [in, out] : {std::pair{0, 1}, {3, 3}, {6, 5}, {-1000, 1}}) {
    number.SetValue(in);
    EXPECT_EQ(number.Value(), out) << in;
  }
  EXPECT_EQ(ColorName(0x0000FF), "Red");
  EXPECT_EQ(ColorName(0x123456), "");
}

TEST(HeadlessDialogView, PlaysInjectedClicksUntilTheDialogCloses) {
  Tree t;
  HeadlessDialogView view;
  for (const char* name : {"b", "nothing", "box", "close", "c"}) view.InjectClick(name);
  view.ShowModal(t.window, 77);
  EXPECT_EQ(t.clicks, (std::vector<std::string>{"b", "box"}));
  EXPECT_EQ(view.Unplayed(), (std::vector<std::string>{"nothing", "c"}));
  EXPECT_TRUE(t.window.Closed());
  EXPECT_EQ(view.Owner(), 77u);

  // Without input the dialog is closed as by its close button.
  Tree idle;
  HeadlessDialogView quiet;
  quiet.ShowModal(idle.window, 0);
  EXPECT_TRUE(idle.window.Closed());
  EXPECT_TRUE(idle.clicks.empty());
}

}  // namespace
}  // namespace morvel::ui

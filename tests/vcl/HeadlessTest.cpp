// The component layer's shared rules, and the program's window on them, on the headless home: what
// each window was told, and what the program does as the user and the window system act on it.

#include "Form1Places.h"
#include "Headless.h"
#include "LargeRequestFails.h"
#include "MemoryBmp.h"
#include "PicturePreview.h"
#include "Program.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Writes a Width x Height picture of BitCount bits, its bytes from Pixel's running count.
void WriteBmp(const std::string& Path, int Width, int Height, int BitCount = 24) {
  TBitmap Bitmap;
  Bitmap.SetSize(Width, Height, BitCount);
  for (int Y = 0; Y < Height; ++Y) {
    std::uint8_t* Row = Bitmap.ScanLine(Y);
    for (int I = 0; I < Width * BitCount / 8; ++I)
      Row[I] = std::uint8_t(40 + 7 * I + 13 * Y);
  }
  const std::vector<std::uint8_t> Bytes = SaveBmpToMemory(Bitmap);
  std::ofstream(TestSupport::Utf8Path(Path), std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

void WriteText(const std::string& Path, const std::string& Text) {
  std::ofstream(TestSupport::Utf8Path(Path), std::ios::binary) << Text;
}

TControl& ControlNamed(TComponent& Form, const char* Name) {
  auto* C = dynamic_cast<TControl*>(Form.FindComponent(Name));
  if (!C)
    std::abort();
  return *C;
}

std::vector<int> Bounds(int Left, int Top, int Width, int Height) {
  return {Left, Top, Width, Height};
}

// The program's rules for the error box's caption and text.

// A text given to a rule and the text it must make.
struct TTextCase {
  const char* Given;
  const char* Made;
};

void PrintTo(const TTextCase& Case, std::ostream* Out) {
  *Out << '"' << Case.Given << '"';
}

class ProgramTitleTest : public testing::TestWithParam<TTextCase> {};

TEST_P(ProgramTitleTest, IsTheFileNameWithTheRestInLowerCase) {
  EXPECT_EQ(ProgramTitle(GetParam().Given), GetParam().Made);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramTitleTest,
    testing::Values(TTextCase{"brightness", "brightness"},
                    TTextCase{"/usr/lib/Bright.Tools/BRIGHTNESS", "Brightness"},
                    TTextCase{"C:/Program Files/My.App/Brightness.Tool.exe", "Brightness"},
                    TTextCase{"/opt/x/CommandsTest", "Commandstest"},
                    TTextCase{"/opt/x/ÉCLAIR.exe", "Éclair"}, TTextCase{"/opt/x/ÀÉÎ", "Àéî"},
                    TTextCase{"/opt/x/日本ABC.exe", "日本abc"}, TTextCase{"/opt/x/𝔸BC", "𝔸bc"},
                    TTextCase{"/opt/x/ΩMEGA", "Ωmega"}, TTextCase{"/opt/x/.hidden", ""},
                    TTextCase{"/opt/x/", ""}));

class ErrorBoxTextTest : public testing::TestWithParam<TTextCase> {};

TEST_P(ErrorBoxTextTest, EndsInAPeriodAfterALetter) {
  EXPECT_EQ(ErrorBoxText(GetParam().Given), GetParam().Made);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorBoxTextTest,
    testing::Values(TTextCase{"Disk full", "Disk full."}, TTextCase{"Code 12", "Code 12."},
                    TTextCase{"Bitmap image is not valid.", "Bitmap image is not valid."},
                    TTextCase{"Stop!", "Stop!"}, TTextCase{"Ends in a space ", "Ends in a space "},
                    TTextCase{"Ends in (.xyz)", "Ends in (.xyz)"}, TTextCase{"亮", "亮."},
                    TTextCase{"", ""}));

// The program's window, as the program opens it, on the headless home.
class Form1Test : public testing::Test {
protected:
  void SetUp() override {
    Headless::Reset();
    Make(true);
  }
  void TearDown() override {
    Application->Finalize();
    Headless::Reset();
  }

  // The application's main form, anew.
  void Make(bool Show) {
    Application->Finalize();
    Application->CreateForm(Form1Description, Form);
    if (Show)
      Form->Show();
  }

  // Clicks Load and confirms Path in the open dialog.
  bool Load(const std::string& Path) {
    Headless::AnswerFileDialog(Path);
    return Headless::Click(*Form->Button1);
  }

  void ExpectStartState() {
    EXPECT_TRUE(Form->Button1->Enabled);
    EXPECT_FALSE(Form->Button2->Enabled);
    EXPECT_FALSE(Form->TrackBar1->Enabled);
    EXPECT_EQ(Form->TrackBar1->Position.Get(), 0);
    EXPECT_EQ(Headless::SliderPosition(*Form->TrackBar1), 0);
    EXPECT_TRUE(Form->Image1->Picture->Bitmap().Empty());
    EXPECT_TRUE(Form->Image2->Picture->Bitmap().Empty());
  }

  TForm1* Form = nullptr;
  TestSupport::TTestFolder Folder{"HeadlessTest"};
};

// Every panel and control where the table puts it, in the control and in its window, at the
// designed size and after the window system resized the form.
TEST_F(Form1Test, PlacesAsDesignedAndAfterAResize) {
  const Headless::TWindowState& Window = Headless::StateOf(*Form);
  EXPECT_EQ(Bounds(Window.Left, Window.Top, Window.Width, Window.Height),
            Bounds(DesignedForm().Left, DesignedForm().Top, DesignedForm().Width,
                   DesignedForm().Height));
  EXPECT_TRUE(Window.Shown());
  EXPECT_EQ(Window.Text, "Form1");
  const struct {
    const char* Name;
    int Width, Height;
  } Sizes[] = {{"as designed", DesignedForm().Width, DesignedForm().Height},
               {"larger", 1000, 700},
               {"wider, lower", 900, 200},
               {"narrower than the strip's controls", 400, 500},
               {"back as designed", DesignedForm().Width, DesignedForm().Height}};
  for (const auto& Size : Sizes) {
    SCOPED_TRACE(Size.Name);
    Headless::ResizeForm(*Form, Size.Width, Size.Height);
    EXPECT_EQ(Form->ClientWidth.Get(), Size.Width);
    EXPECT_EQ(Form->ClientHeight.Get(), Size.Height);
    for (const TDesignedPlace& Row : DesignedPlaces) {
      if (Row.Parent == std::string("-"))
        continue;
      SCOPED_TRACE(Row.Name);
      const TDesignedPlace Want = ResizedPlace(Row.Name, Size.Width, Size.Height);
      const TControl& C = ControlNamed(*Form, Row.Name);
      const Headless::TWindowState& State = Headless::StateOf(C);
      EXPECT_EQ(Bounds(C.Left, C.Top, C.Width, C.Height),
                Bounds(Want.Left, Want.Top, Want.Width, Want.Height));
      EXPECT_EQ(Bounds(State.Left, State.Top, State.Width, State.Height),
                Bounds(Want.Left, Want.Top, Want.Width, Want.Height));
      ASSERT_NE(State.Parent, nullptr);
      EXPECT_EQ(State.Parent->Name, Row.Parent);
      EXPECT_TRUE(State.Shown());
    }
  }
}

// What each window was told besides its place: texts, fonts, backgrounds, names and states.
TEST_F(Form1Test, WindowsAsDescribed) {
  const struct {
    const char* Name;
    const char* Text;
    int FontHeight;
    bool Enabled;
    bool Filled;
    const char* AccessibleName;
  } Rows[] = {
      {"Form1", "Form1", -12, true, true, ""},
      {"Panel1", "", -12, true, true, ""},
      {"Button1", "Load", -12, true, false, ""},
      {"Button2", "Save", -12, false, false, ""},
      {"TrackBar1", "", -12, false, false, "Brightness"},
      {"Label1", "暗", -16, true, false, ""},
      {"Label2", "亮", -16, true, false, ""},
      {"Image1", "", -12, true, false, "Source picture"},
      {"Image2", "", -12, true, false, "Adjusted picture"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    const Headless::TWindowState& State =
        Row.Name == std::string("Form1") ? Headless::StateOf(*Form)
                                         : Headless::StateOf(ControlNamed(*Form, Row.Name));
    EXPECT_EQ(State.Name, Row.Name);
    EXPECT_EQ(State.Text, Row.Text);
    EXPECT_EQ(State.FontName, "細明體");
    EXPECT_EQ(State.FontHeight, Row.FontHeight);
    EXPECT_EQ(State.Enabled, Row.Enabled);
    EXPECT_EQ(State.Background.has_value(), Row.Filled);
    if (Row.Filled) {
      EXPECT_EQ(*State.Background, clBtnFace);
    }
    EXPECT_EQ(State.AccessibleName, Row.AccessibleName);
  }
}

// Tab visits the buttons and the slider, in their tab order, and passes over disabled ones; the
// first show focuses the first enabled one.
TEST_F(Form1Test, TabChain) {
  const struct {
    const char* Name;
    bool Load, Save, Slider;
    std::vector<std::string> Focus; // on the first show, then after each Tab
  } Cases[] = {
      {"as the program opens", true, false, false, {"Button1", "Button1", "Button1"}},
      {"all enabled", true, true, true, {"Button1", "Button2", "TrackBar1", "Button1"}},
      {"Load disabled", false, true, true, {"Button2", "TrackBar1", "Button2"}},
      {"only the slider", false, false, true, {"TrackBar1", "TrackBar1"}},
      {"none enabled", false, false, false, {"", ""}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Make(false);
    EXPECT_EQ(Headless::TabOrder(*Form),
              (std::vector<std::string>{"Button1", "Button2", "TrackBar1"}));
    Form->Button1->Enabled = Case.Load;
    Form->Button2->Enabled = Case.Save;
    Form->TrackBar1->Enabled = Case.Slider;
    Form->Show();
    std::vector<std::string> Seen{Headless::Focused()};
    while (Seen.size() < Case.Focus.size()) {
      Headless::PressTab(*Form);
      Seen.push_back(Headless::Focused());
    }
    EXPECT_EQ(Seen, Case.Focus);
  }
  // A new tab order reaches the window system at once, each panel's controls in the panels'
  // order.
  Form->TrackBar1->TabOrder = 0;
  EXPECT_EQ(Headless::TabOrder(*Form),
            (std::vector<std::string>{"TrackBar1", "Button1", "Button2"}));
  auto* Extra = new TButton(Form);
  Extra->SetName("Extra");
  Extra->SetParent(Form->Panel3);
  EXPECT_EQ(Headless::TabOrder(*Form),
            (std::vector<std::string>{"TrackBar1", "Button1", "Button2", "Extra"}));
  Form->Panel3->TabOrder = 0;
  EXPECT_EQ(Headless::TabOrder(*Form),
            (std::vector<std::string>{"Extra", "TrackBar1", "Button1", "Button2"}));
}

// The slider keeps its position inside its range; the program's settings notify only a change,
// the user's moves every one.
TEST(TrackBarTest, RangeClampingAndNotices) {
  Headless::Reset();
  enum TBy { Program, User };
  const struct {
    const char* Name;
    TBy By;
    std::vector<int> Moves;
    int Position;
    int Notices;
  } Cases[] = {
      {"set to where it stands", Program, {0}, 0, 0},
      {"set within the range", Program, {7}, 7, 1},
      {"set twice to one place", Program, {7, 7}, 7, 1},
      {"set past the maximum", Program, {250}, 100, 1},
      {"set past the minimum twice", Program, {-250, -101}, -100, 1},
      {"dragged to where it stands", User, {0}, 0, 2},
      {"dragged along", User, {3, 4, 4}, 4, 4},
      {"dragged past the maximum", User, {150, 160}, 100, 3},
      {"dragged past the minimum", User, {-150}, -100, 2},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TForm Owner(nullptr);
    auto* Bar = new TTrackBar(&Owner);
    Bar->SetParent(&Owner);
    Bar->Min = -100;
    Bar->Max = 100;
    Owner.Show();
    int Notices = 0;
    Bar->OnChange = [&Notices](TObject*) { ++Notices; };
    if (Case.By == Program)
      for (int To : Case.Moves)
        Bar->Position = To;
    else
      EXPECT_TRUE(Headless::Drag(*Bar, Case.Moves));
    EXPECT_EQ(Bar->Position.Get(), Case.Position);
    EXPECT_EQ(Headless::SliderPosition(*Bar), Case.Position);
    EXPECT_EQ(Notices, Case.Notices);
  }
  // A range that moves past the position takes it along, with one notice.
  TForm Owner(nullptr);
  auto* Bar = new TTrackBar(&Owner);
  Bar->SetParent(&Owner);
  Bar->Max = 100;
  Bar->Position = 50;
  int Notices = 0;
  Bar->OnChange = [&Notices](TObject*) { ++Notices; };
  Bar->Max = 20;
  EXPECT_EQ(Bar->Position.Get(), 20);
  EXPECT_EQ(Headless::SliderPosition(*Bar), 20);
  Bar->Min = 30;
  EXPECT_EQ(Bar->Position.Get(), 30);
  EXPECT_EQ(Bar->Max.Get(), 30);
  EXPECT_EQ(Notices, 2);
  // A disabled slider takes no move from the user.
  Bar->Enabled = false;
  Owner.Show();
  EXPECT_FALSE(Headless::Drag(*Bar, {25}));
  EXPECT_EQ(Notices, 2);
}

// Load, slider and the dialog it asked, as the user works them.
TEST_F(Form1Test, LoadThenSlide) {
  const std::string Path = Folder.Path() + "a.bmp";
  WriteBmp(Path, 3, 2);
  ASSERT_TRUE(Load(Path));
  ASSERT_EQ(Headless::FileDialogs().size(), 1u);
  const Headless::TFileDialog& Dialog = Headless::FileDialogs()[0];
  EXPECT_EQ(Dialog.Owner, "Form1");
  EXPECT_EQ(Dialog.Title, "OPEN  BMP File");
  EXPECT_FALSE(Dialog.Saving);
  EXPECT_TRUE(Dialog.PreviewPictures);
  EXPECT_TRUE(Form->TrackBar1->Enabled);
  EXPECT_TRUE(Form->Button2->Enabled);
  EXPECT_EQ(Form->Image2->Picture->Bitmap().Width(), 3);
  ASSERT_TRUE(Headless::Drag(*Form->TrackBar1, {30, 60}));
  EXPECT_EQ(Form->TrackBar1->Position.Get(), 60);
  const TBitmap& Source = Form->Image1->Picture->Bitmap();
  const TBitmap& Adjusted = Form->Image2->Picture->Bitmap();
  EXPECT_EQ(Adjusted.ScanLine(0)[0], std::min(255, Source.ScanLine(0)[0] + 60));
  EXPECT_TRUE(Headless::ErrorBoxes().empty());
  // Cancelled, the next Load leaves nothing to adjust or save.
  EXPECT_TRUE(Headless::Click(*Form->Button1));
  EXPECT_FALSE(Form->TrackBar1->Enabled);
  EXPECT_FALSE(Form->Button2->Enabled);
}

// An adjusted copy that cannot be had takes the window back to how it starts, the box says why,
// and the drag that failed moves no further; a later Load works as ever.
TEST_F(Form1Test, FailedAdjustmentResetsTheWindow) {
  const std::string Picture = Folder.Path() + "16bit.bmp", Plain = Folder.Path() + "a.bmp";
  // A 16-bit picture's copy needs a table of every pixel value.
  WriteBmp(Picture, 3, 2, 16);
  WriteBmp(Plain, 3, 2);
  for (const bool LoadedBefore : {true, false}) {
    SCOPED_TRACE(LoadedBefore ? "over a picture shown at +25" : "nothing loaded before");
    Make(true);
    Headless::Reset();
    if (LoadedBefore) {
      ASSERT_TRUE(Load(Picture));
      Form->TrackBar1->Position = 25;
    }
    {
      const TLargeRequestFails Failing;
      EXPECT_TRUE(LoadedBefore ? Headless::Drag(*Form->TrackBar1, {26, 40, 60}) : Load(Picture));
      EXPECT_TRUE(Failing.Failed());
    }
    ASSERT_EQ(Headless::ErrorBoxes().size(), 1u);
    const Headless::TErrorBox& Box = Headless::ErrorBoxes()[0];
    EXPECT_EQ(Box.Owner, "Form1");
    EXPECT_EQ(Box.Title, Application->Title);
    EXPECT_EQ(Box.Text, ErrorBoxText(OutOfMemoryMessage()));
    ExpectStartState();
    EXPECT_FALSE(Headless::SliderHeld(*Form->TrackBar1));
    EXPECT_TRUE(Load(Plain));
    EXPECT_TRUE(Form->TrackBar1->Enabled);
    EXPECT_EQ(Form->Image2->Picture->Bitmap().Width(), 3);
    EXPECT_EQ(Headless::ErrorBoxes().size(), 1u);
  }
}

// A form that cannot be made: the reader's error in the box, over no window, and the run still
// ends, giving 0, with the toolkit stopped.
TEST(StartupTest, FailureReachesTheErrorBox) {
  Headless::Reset();
  const TFormDescription<TForm1> Broken{"Form1", {{"NoSuchProperty", 1}}, {}};
  EXPECT_EQ(RunProgram(Broken), 0);
  ASSERT_EQ(Headless::ErrorBoxes().size(), 1u);
  const Headless::TErrorBox& Box = Headless::ErrorBoxes()[0];
  EXPECT_EQ(Box.Owner, "");
  EXPECT_EQ(Box.Title, Application->Title);
  EXPECT_EQ(Box.Text,
            "Error reading Form1.NoSuchProperty: Property NoSuchProperty does not exist.");
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_GE(Headless::Counts().Stops, 1);
  EXPECT_EQ(Headless::Counts().Quits, 0);
}

// The whole run: the main form shows with its first control focused, events are served and what
// one throws goes to the box over the form, until closing the form ends the loop; then every form
// and the toolkit are gone.
TEST(ProgramRunTest, ServesEventsUntilTheMainFormCloses) {
  Headless::Reset();
  std::vector<std::string> Done;
  Headless::Post([&Done] {
    Done.push_back(Headless::Focused());
    EXPECT_TRUE(Headless::Click(*Form1->Button1));
  });
  Headless::Post([] { throw Exception("Out of luck"); });
  Headless::Post([&Done] {
    Done.push_back("closing");
    Headless::CloseForm(*Form1);
  });
  Headless::Post([&Done] { Done.push_back("after the close"); });
  EXPECT_EQ(RunProgram(Form1Description), 0);
  EXPECT_EQ(Done, (std::vector<std::string>{"Button1", "closing"}));
  EXPECT_EQ(Headless::FileDialogs().size(), 1u);
  ASSERT_EQ(Headless::ErrorBoxes().size(), 1u);
  EXPECT_EQ(Headless::ErrorBoxes()[0].Owner, "Form1");
  EXPECT_EQ(Headless::ErrorBoxes()[0].Text, "Out of luck.");
  EXPECT_EQ(Headless::Counts().Quits, 1);
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_EQ(Application->ComponentCount(), 0);
  Headless::Reset();
}

// What the picture dialogs' preview pane shows as the dialog names one file after another.
TEST(PicturePreviewTest, States) {
  TestSupport::TTestFolder Folder("PreviewTest");
  const std::string Dir = Folder.Path();
  WriteBmp(Dir + "small.bmp", 3, 2);
  WriteBmp(Dir + "wide.bmp", 200, 100);
  WriteText(Dir + "notes.bmp", "These are notes, not a picture, and longer than 14 bytes.");
  WriteText(Dir + "hostile.bmp", std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"
                                             "\xff\xff\xff\x7f\xff\xff\xff\x7f\x01\0\x18\0",
                                             30));
  enum TStep { Select, Fit };
  const struct {
    const char* Name;
    TStep Step;
    std::string Path;
    int Room;
    bool Changed;
    bool Shows;
    std::string Label;
    int ThumbWidth, ThumbHeight;
  } Steps[] = {
      {"no name yet", Select, "", 100, false, false, "Picture:", 0, 0},
      {"a small picture, never scaled up", Select, Dir + "small.bmp", 100, true, true, " (3x2)",
       3, 2},
      {"the same name again", Select, Dir + "small.bmp", 100, false, true, " (3x2)", 3, 2},
      {"a text file named .bmp", Select, Dir + "notes.bmp", 100, true, false, "Picture:", 0, 0},
      {"a hostile header", Select, Dir + "hostile.bmp", 100, true, false, "Picture:", 0, 0},
      {"a folder", Select, Dir, 100, true, false, "Picture:", 0, 0},
      {"no room change with nothing shown", Fit, "", 50, false, false, "Picture:", 0, 0},
      {"a missing file", Select, Dir + "missing.bmp", 100, true, false, "Picture:", 0, 0},
      {"a larger picture, scaled to the room", Select, Dir + "wide.bmp", 50, true, true,
       " (200x100)", 50, 25},
      {"more room", Fit, "", 100, true, true, " (200x100)", 100, 50},
      {"the same room", Fit, "", 100, false, true, " (200x100)", 100, 50},
      {"no name again", Select, "", 100, true, false, "Picture:", 0, 0},
  };
  TPicturePreview Preview;
  EXPECT_FALSE(Preview.Shows());
  EXPECT_EQ(Preview.Label(), PictureLabelNone);
  for (const auto& Step : Steps) {
    SCOPED_TRACE(Step.Name);
    const bool Changed = Step.Step == Select ? Preview.Select(Step.Path, Step.Room, Step.Room)
                                             : Preview.Fit(Step.Room, Step.Room);
    EXPECT_EQ(Changed, Step.Changed);
    EXPECT_EQ(Preview.Shows(), Step.Shows);
    EXPECT_EQ(Preview.Label(), Step.Label);
    EXPECT_EQ(Preview.Thumbnail().Width(), Step.ThumbWidth);
    EXPECT_EQ(Preview.Thumbnail().Height(), Step.ThumbHeight);
  }
}

} // namespace

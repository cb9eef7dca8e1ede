// The library as a dialog editor sees it, through the test editor host: the class list and class
// description byte for byte, the style text, the style dialog, and the button's pictures taken from
// the edited resources when it lives inside the editor's window.
#include <cstring>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "platform/controls.h"
#include "platform/dialog_template.h"
#include "platform/pictures.h"
#include "platform/window_messages.h"
#include "tests/buttons/button_test_support.h"
#include "tests/buttons/editor_host.h"

namespace {

using kvtest::Bytes;
using namespace kv::editor;

// Bytes of a text in a zero-filled field.
Bytes Field(const char* text, std::size_t size) {
  // The padding is part of what the tests compare, so stray bytes after the text fail as well. The
  // text must not be longer than the field.
  Bytes b(size, 0);
  std::memcpy(b.data(), text, std::strlen(text));
  return b;
}

void Append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
}
// Low byte first: 0x803F is stored as 3F 80.
void AppendWord(Bytes& to, std::uint16_t v) {
  Append(to, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
}
// Low word first, so 0x00010001 becomes 01 00 01 00.
void AppendDword(Bytes& to, std::uint32_t v) {
  AppendWord(to, static_cast<std::uint16_t>(v));
  AppendWord(to, static_cast<std::uint16_t>(v >> 16));
}

class EditorTest : public testing::Test {
 protected:
  // The host is created once for each test suite, and the suites derived from this fixture use the
  // same static pointer one after the other. What a test leaves in the host is therefore still
  // there for the next test of its suite.
  static void SetUpTestSuite() { host = new kvtest::EditorHost; }
  static void TearDownTestSuite() {
    delete host;
    host = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(host->Loaded()) << host->Error().toStdString();
    // Fixes the display, so that the faces and the sizes the tests expect do not depend on the
    // machine's screen.
    kv::SetDisplayForTesting(kv::DisplayInfo{768, 256});
    kv::ClearDialogActions();
    list = host->ListClasses();
    ASSERT_NE(list, 0);
    // Counted after ListClasses, so the class list itself belongs to the baseline. TearDown
    // compares before it frees the list; with the opposite order the block count would be one
    // short.
    blocksBefore = host->LiveBlocks();
    picturesBefore = host->LivePictures();
  }

  void TearDown() override {
    // The limit lives in the library, not in the test, so it is lifted here even if a test stopped
    // halfway with the limit still set.
    host->SetMemoryLimit(0);
    kv::ClearDialogActions();
    kv::SetDisplayForTesting(std::nullopt);
    EXPECT_EQ(host->LiveBlocks(), blocksBefore) << "a block handed over was not freed";
    EXPECT_EQ(host->LivePictures(), picturesBefore) << "a picture handed over was not deleted";
    host->Free(list);
  }

  // The routines the class list leads to, as the editor finds them.
  template <typename F>
  F* ListedRoutine(std::size_t offset) {
    // The class list holds routine handles instead of raw pointers: the double word at the offset
    // is read from a copy of the block and turned into an address by the library's own
    // ZkRoutineAddress. A list of the wrong size gives null, which callers check before the call.
    const Bytes bytes = host->Read(list);
    auto* address = host->Resolve<decltype(ZkRoutineAddress)>("ZkRoutineAddress");
    if (bytes.size() != kClassListSize || !address) return nullptr;
    return reinterpret_cast<F*>(address(GetDword(bytes.data(), offset)));
  }

  // Makes a block of the minimum size that is zero except for id, style and caption; the zero fill
  // also terminates the caption. The caller frees it, or the block count in TearDown fails.
  kv::GlobalHandle StyleBlock(std::uint16_t id, std::uint32_t style, const char* caption) {
    const kv::GlobalHandle block = host->Alloc(kStyleBlockMinimumSize);
    Bytes fields(kStyleBlockMinimumSize, 0);
    PutWord(fields.data(), kStyleId, id);
    PutDword(fields.data(), kStyleStyle, style);
    std::memcpy(fields.data() + kStyleCaption, caption, std::strlen(caption));
    host->Write(block, 0, fields);
    return block;
  }

  // Returns -1 when the routine cannot be found, which keeps that case apart from the routine's
  // own answers: 1 for an accepted dialog, 0 for a cancelled or refused one. Tests queue their
  // dialog action beforehand, because the dialog opens and closes within this single call.
  int RunStyle(kv::GlobalHandle block, QWidget* parent = nullptr) {
    // ZkStyleRoutine is already a pointer type and ListedRoutine adds a pointer of its own, so one
    // level is removed here.
    auto* style = ListedRoutine<std::remove_pointer_t<ZkStyleRoutine>>(kListStyle);
    if (!style) return -1;
    return style(parent, block, &kvtest::EditorHost::StringToId, &kvtest::EditorHost::IdToString);
  }

  static kvtest::EditorHost* host;
  kv::GlobalHandle list = 0;
  std::uint32_t blocksBefore = 0, picturesBefore = 0;
};

kvtest::EditorHost* EditorTest::host = nullptr;

// --- The blocks ----------------------------------------------------------------------------------

TEST_F(EditorTest, ClassListIsTheTabledBytes) {
  // The 34 bytes are a word, three double words and a 20-byte name field: 2 + 12 + 20.
  const Bytes bytes = host->Read(list);
  ASSERT_EQ(bytes.size(), 34u);
  // the three "far addresses" are routine handles that lead to the library's exports
  auto* address = host->Resolve<decltype(ZkRoutineAddress)>("ZkRoutineAddress");
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(address(GetDword(bytes.data(), 2))), host->Resolve<void>("ZkCtrlInfo"));
  EXPECT_EQ(reinterpret_cast<void*>(address(GetDword(bytes.data(), 6))), host->Resolve<void>("ZkCtrlStyle"));
  EXPECT_EQ(reinterpret_cast<void*>(address(GetDword(bytes.data(), 10))), host->Resolve<void>("ZkCtrlFlags"));
  // Without this check the first comparison above would also hold if the address and the export
  // were both null.
  EXPECT_NE(host->Resolve<void>("ZkCtrlInfo"), nullptr);

  Bytes expected;
  AppendWord(expected, 1);
  // The handle values are not fixed, so they are taken over from the block itself; the comparisons
  // above have already checked where they lead.
  for (std::size_t at : {2u, 6u, 10u}) AppendDword(expected, GetDword(bytes.data(), at));
  Append(expected, Field("ZkCtrl", 20));
  EXPECT_EQ(bytes, expected);

  // a second call answers a new block with the same routines
  const kv::GlobalHandle again = host->ListClasses();
  EXPECT_NE(again, list);
  EXPECT_EQ(host->Read(again), bytes);
  host->Free(again);
}

TEST_F(EditorTest, ClassDescriptionIsTheTabledBytesWithFreshPictures) {
  auto* info = ListedRoutine<std::remove_pointer_t<ZkInfoRoutine>>(kListInfo);
  ASSERT_NE(info, nullptr);
  const kv::GlobalHandle block = info();
  ASSERT_NE(block, 0);
  const Bytes bytes = host->Read(block);
  // The fields before the types take 2 + 2 + 20 + 94 + 10 = 128 bytes, the two types 36 bytes
  // each, and 360 zero bytes follow: 128 + 72 + 360 = 560.
  ASSERT_EQ(bytes.size(), 560u);

  auto* bitmapOf = host->Resolve<decltype(ZkBitmapOf)>("ZkBitmapOf");
  auto* cursorOf = host->Resolve<decltype(ZkCursorOf)>("ZkCursorOf");
  auto* deleteObject = host->Resolve<decltype(ZkDeleteObject)>("ZkDeleteObject");
  ASSERT_TRUE(bitmapOf && cursorOf && deleteObject);

  struct Type {
    std::uint32_t style;
    const char* description;
    int bitmap, cursor;
  };
  const Type types[2] = {{0x00010000, "Push Button", 102, 101}, {0x00010001, "Default Push Button", 101, 100}};
  Bytes expected;
  AppendWord(expected, 0x0100);
  AppendWord(expected, 2);
  Append(expected, Field("ZkCtrl", 20));
  Append(expected, Field("Button", 94));
  Append(expected, Bytes(10, 0));
  for (int i = 0; i < 2; ++i) {
    // The types start at 128 and 164. Within one, three words, the style and the 22-byte
    // description come to 32 bytes, so the bitmap handle sits at +32 and the cursor handle at +34.
    const std::size_t at = 128 + i * 36;
    AppendWord(expected, 0);
    AppendWord(expected, 0x803F);
    AppendWord(expected, 0x8027);
    AppendDword(expected, types[i].style);
    Append(expected, Field(types[i].description, 22));
    // Picture handles differ from call to call, so they are copied into the expected bytes and
    // checked by what they lead to.
    const std::uint16_t bitmap = GetWord(bytes.data(), at + 32), cursor = GetWord(bytes.data(), at + 34);
    AppendWord(expected, bitmap);
    AppendWord(expected, cursor);

    // the toolbox bitmap and the drag cursor are the library's pictures
    const QPixmap* toolbox = bitmapOf(bitmap);
    ASSERT_NE(toolbox, nullptr) << "type " << i + 1;
    const auto own = kv::LoadModuleBitmap(QStringLiteral("zkctrl"), types[i].bitmap);
    ASSERT_TRUE(own);
    EXPECT_EQ(toolbox->size(), QSize(24, 24));
    EXPECT_EQ(toolbox->toImage(), own->toImage());
    const QCursor* drag = cursorOf(cursor);
    ASSERT_NE(drag, nullptr) << "type " << i + 1;
    EXPECT_EQ(drag->hotSpot(), QPoint(2, 4));
    EXPECT_EQ(drag->pixmap().size(), QSize(32, 32));
    // Images of different pixel formats do not compare equal even if they look the same, so the
    // drawing is first brought to the cursor's format.
    EXPECT_EQ(drag->pixmap().toImage(), QImage(QStringLiteral(":/zkctrl/cursors/%1.png").arg(types[i].cursor))
                                            .convertToFormat(drag->pixmap().toImage().format()));
    EXPECT_EQ(bitmapOf(cursor), nullptr);  // a cursor handle is no bitmap
  }
  Append(expected, Bytes(360, 0));
  EXPECT_EQ(bytes, expected);

  // each call loads its own pictures, which the editor deletes
  const kv::GlobalHandle second = info();
  // The first block's pictures are still alive here, so an equal handle would mean that both
  // descriptions share one bitmap.
  EXPECT_NE(GetWord(host->Read(second).data(), 128 + 32), GetWord(bytes.data(), 128 + 32));
  for (kv::GlobalHandle b : {block, second}) {
    const Bytes content = host->Read(b);
    // The handles are known only from the block's contents, so the two bitmaps and two cursors are
    // deleted before the block is freed. Skipping one would fail the picture count in TearDown.
    for (std::size_t at : {128u + 32, 128u + 34, 164u + 32, 164u + 34})
      EXPECT_EQ(deleteObject(GetWord(content.data(), at)), 1);
    host->Free(b);
  }
}

TEST_F(EditorTest, WithoutMemoryNothingIsHandedOutAndNoDialogRuns) {
  // Allocated before the limit is set, since afterwards this allocation would be refused too.
  const kv::GlobalHandle style = StyleBlock(1, 0x00010001, "OK");
  auto* info = ListedRoutine<std::remove_pointer_t<ZkInfoRoutine>>(kListInfo);
  ASSERT_NE(info, nullptr);
  bool dialogRan = false;
  // This action should stay in the queue, and TearDown clears it. It sends Cancel so that a dialog
  // which opened after all would close and let the test report it.
  kv::PushDialogAction([&](kv::TemplateDialog& d) {
    dialogRan = true;
    d.Command(2);
  });
  host->SetMemoryLimit(1);
  EXPECT_EQ(host->ListClasses(), 0);
  EXPECT_EQ(info(), 0);
  // The answer must be 0, not -1: the style routine is still found, because reading the existing
  // class list needs no new global block, and it is the routine itself that declines.
  EXPECT_EQ(RunStyle(style), 0);
  EXPECT_FALSE(dialogRan);
  host->SetMemoryLimit(0);
  host->Free(style);
}

// --- Style text ----------------------------------------------------------------------------------

struct FlagsCase {
  // One call of the flags routine: the name becomes the test's suffix, size is the buffer length
  // told to the routine, and text is what the buffer must then hold.
  const char* name;
  std::uint32_t style;
  std::uint16_t size;
  const char* text;
};

class EditorFlagsTest : public EditorTest, public testing::WithParamInterface<FlagsCase> {};

TEST_P(EditorFlagsTest, WritesTheButtonTypeIntoTheBuffer) {
  const FlagsCase& c = GetParam();
  auto* flags = ListedRoutine<std::remove_pointer_t<ZkFlagsRoutine>>(kListFlags);
  ASSERT_NE(flags, nullptr);
  char buffer[40];
  // The buffer is filled with a mark, so that a byte written beyond the announced size can be
  // seen. With size 6, positions 6 to 39 must still hold the mark.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(flags(c.style, buffer, c.size), 0);
  EXPECT_STREQ(buffer, c.text);
  for (std::size_t i = c.size; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << "written past the buffer at " << i;
}

// 0x11 has 1 in its low four bits and counts as a default button; 0x0B has 11 there and is written
// as a plain one. A size of 6 leaves room for five letters and the zero, hence "BS_DE".
INSTANTIATE_TEST_SUITE_P(Styles, EditorFlagsTest,
                         testing::Values(FlagsCase{"DefaultChildVisibleTabStop", 0x50010001, 40, "BS_DEFPUSHBUTTON"},
                                         FlagsCase{"PlainChildVisibleTabStop", 0x50010000, 40, "BS_PUSHBUTTON"},
                                         FlagsCase{"OnlyTheLowFourBitsCount", 0x00000011, 40, "BS_DEFPUSHBUTTON"},
                                         FlagsCase{"OtherButtonTypesArePlain", 0x0000000B, 40, "BS_PUSHBUTTON"},
                                         FlagsCase{"CutToTheBuffer", 0x50010001, 6, "BS_DE"},
                                         FlagsCase{"RoomForTheZeroOnly", 0x50010001, 1, ""}),
                         [](const testing::TestParamInfo<FlagsCase>& info) { return std::string(info.param.name); });

// --- Style dialog --------------------------------------------------------------------------------

TEST_F(EditorTest, StyleDialogShowsTheButtonAndWritesTheChosenStyle) {
  QWidget editorWindow;
  kvtest::ShowActive(editorWindow);
  // The style combines the tab stop bit 0x00010000 with button type 1, so the dialog must open
  // with 105 and 102 checked.
  const kv::GlobalHandle block = StyleBlock(1, 0x00010001, "OK");

  kv::PushDialogAction([](kv::TemplateDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("ZK Control Style"));
    EXPECT_EQ(d.ItemText(100), QStringLiteral("OK"));
    EXPECT_EQ(d.ItemText(101), QStringLiteral("IDOK"));  // spelled by the editor's routine
    EXPECT_EQ(d.ItemText(105), QStringLiteral("D&efault Button"));
    EXPECT_EQ(d.ItemText(102), QStringLiteral("&Tab Stop"));
    EXPECT_TRUE(kv::IsChecked(&d, 105));
    EXPECT_TRUE(kv::IsChecked(&d, 102));
    EXPECT_FALSE(kv::IsChecked(&d, 106));
    EXPECT_FALSE(kv::IsChecked(&d, 103));
    EXPECT_FALSE(kv::IsChecked(&d, 104));
    // the user chooses "&Push Button" and unchecks "&Tab Stop"
    qobject_cast<QAbstractButton*>(d.Item(106))->click();
    // A click toggles the box, which was checked when the dialog opened. The click on 106 must
    // also have unchecked 105, as the next line tests.
    qobject_cast<QAbstractButton*>(d.Item(102))->click();
    EXPECT_FALSE(kv::IsChecked(&d, 105));
    d.Command(1);
  });
  EXPECT_EQ(RunStyle(block, &editorWindow), 1);
  const Bytes after = host->Read(block);
  // Both bits of 0x00010001 are gone: the plain button has type 0 and the tab stop was unchecked.
  EXPECT_EQ(GetDword(after.data(), kStyleStyle), 0u);
  EXPECT_EQ(GetWord(after.data(), kStyleId), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(after.data() + kStyleCaption), "OK");
  host->Free(block);
}

TEST_F(EditorTest, StyleDialogKeepsTheBitsItDoesNotShow) {
  // The starting style has neither a tab stop nor the default type, so the dialog must show 106
  // checked and 102 unchecked.
  const kv::GlobalHandle block = StyleBlock(7, 0x50800000, "Stop");
  kv::PushDialogAction([](kv::TemplateDialog& d) {
    EXPECT_TRUE(kv::IsChecked(&d, 106));
    EXPECT_FALSE(kv::IsChecked(&d, 102));
    qobject_cast<QAbstractButton*>(d.Item(103))->click();
    qobject_cast<QAbstractButton*>(d.Item(104))->click();
    d.SetItemText(100, QStringLiteral("Play"));
    // Typed as a symbol, this goes back through the host's StringToId, which finds 50 in its
    // symbol table; that number must end up in the block.
    d.SetItemText(101, QStringLiteral("IDC_PLAY"));
    d.Command(1);
  });
  EXPECT_EQ(RunStyle(block), 1);
  const Bytes after = host->Read(block);
  // WS_CHILD, WS_VISIBLE and WS_BORDER stay; disabled and group are added
  EXPECT_EQ(GetDword(after.data(), kStyleStyle), 0x50800000u | 0x08000000u | 0x00020000u);
  EXPECT_EQ(GetWord(after.data(), kStyleId), 50);
  EXPECT_STREQ(reinterpret_cast<const char*>(after.data() + kStyleCaption), "Play");
  host->Free(block);
}

TEST_F(EditorTest, CancelLeavesTheStyleBlockAsItWas) {
  const kv::GlobalHandle block = StyleBlock(2, 0x50010000, "Cancel");
  const Bytes before = host->Read(block);
  kv::PushDialogAction([](kv::TemplateDialog& d) {
    // Both a style choice and the caption are changed before Cancel, so writing back either of
    // them would alter the block and fail the comparison.
    qobject_cast<QAbstractButton*>(d.Item(105))->click();
    d.SetItemText(100, QStringLiteral("changed"));
    d.Command(2);
  });
  EXPECT_EQ(RunStyle(block), 0);
  EXPECT_EQ(host->Read(block), before);
  host->Free(block);
}

TEST_F(EditorTest, CaptionIsCutToWhatTheBlockHolds) {
  const kv::GlobalHandle block = StyleBlock(1, 0, "");
  kv::PushDialogAction([](kv::TemplateDialog& d) {
    // Of the 120 characters 93 remain, followed by the terminating zero. Reading the caption back
    // as a C string depends on that zero.
    d.SetItemText(100, QString(120, QLatin1Char('x')));
    d.Command(1);
  });
  EXPECT_EQ(RunStyle(block), 1);
  const Bytes after = host->Read(block);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data() + kStyleCaption)), std::string(93, 'x'));
  host->Free(block);
}

TEST_F(EditorTest, StyleBlockTooSmallForTheCaptionIsRefused) {
  // The block ends exactly where the caption would begin, so id and style fit but not one caption
  // byte does. The routine must refuse before it opens the dialog.
  const kv::GlobalHandle small = host->Alloc(kStyleCaption);
  bool dialogRan = false;
  kv::PushDialogAction([&](kv::TemplateDialog& d) {
    dialogRan = true;
    d.Command(1);
  });
  EXPECT_EQ(RunStyle(small), 0);
  EXPECT_FALSE(dialogRan);
  host->Free(small);
}

// --- Pictures from the edited resources ----------------------------------------------------------

class EditorPictureTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The host outlives the single test, so requests and bitmaps from an earlier one are dropped
    // before the request order is compared.
    host->requested.clear();
    host->bitmaps.clear();
    // Bitmap numbers are built from the button's id: 1000 + id for the normal face and 3000 + id
    // for the pushed one. Id 40 has both in readable form, id 42 has both with the old header, and
    // id 41 stays without any.
    host->bitmaps[1040] = kvtest::SixteenColourDib(normalRows);
    host->bitmaps[3040] = kvtest::SixteenColourDib(pushedRows);
    Bytes core = kvtest::SixteenColourDib(normalRows);
    PutDword(core.data(), 0, 12);  // an old core header: not the 40-byte kind
    host->bitmaps[1042] = core;
    host->bitmaps[3042] = core;
  }
  void TearDown() override {
    host->bitmaps.clear();
    EditorTest::TearDown();
  }

  // A window of the dialog editor with the edited dialog inside it.
  QWidget* EditedDialog(const char* editorClass) {
    // The window class has to be set before a button is made inside, because it decides whether
    // the button asks the host for its bitmaps.
    kv::SetWindowClass(&editor, editorClass);
    editor.resize(400, 300);
    dialog = new QWidget(&editor);
    dialog->resize(300, 200);
    editor.show();
    return dialog;
  }

  // Paints the same index rows the bitmap was built from, top row first, so a face drawn upside
  // down or with swapped colours would not match.
  static QImage Face(const std::vector<std::vector<std::uint8_t>>& rows) {
    QImage image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, 0xFF000000u | kvtest::SixteenColour(rows[y][x]));
    return image;
  }

  // The 9 by 9 size in the row is only a placeholder; the button takes its size from its face and
  // keeps the corner at (3, 4).
  QWidget* Button(int id) { return kv::CreateControl(dialog, {"", id, "ZkCtrl", 0, 3, 4, 9, 9}, 1, 1); }

  // The two faces differ in size, 7 x 4 here and 9 x 5 for the pushed one, so the button's size
  // tells which of them was used. Both widths also need padding in the stored rows.
  const std::vector<std::vector<std::uint8_t>> normalRows{
      {15, 15, 15, 15, 15, 15, 15}, {15, 9, 9, 9, 9, 9, 15}, {15, 9, 12, 12, 12, 9, 15}, {15, 15, 15, 15, 15, 15, 15}};
  const std::vector<std::vector<std::uint8_t>> pushedRows{{0, 0, 0, 0, 0, 0, 0, 0, 0},
                                                          {0, 10, 10, 10, 10, 10, 10, 10, 0},
                                                          {0, 10, 14, 14, 14, 14, 14, 10, 0},
                                                          {0, 10, 10, 10, 10, 10, 10, 10, 0},
                                                          {0, 0, 0, 0, 0, 0, 0, 0, 0}};
  QWidget editor;
  QWidget* dialog = nullptr;
};

TEST_F(EditorPictureTest, ButtonInsideTheEditorShowsTheEditedBitmap) {
  EditedDialog("rwswnd");
  QWidget* button = Button(40);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->geometry(), QRect(3, 4, 11, 7));  // the pushed face (9 x 5) + 2
  EXPECT_TRUE(kvtest::ShowsFace(kvtest::Shown(button), Face(normalRows)));
  // Pins the number and the order of the requests: an additional load, or one left out, fails here
  // even if the picture is right.
  EXPECT_EQ(host->requested, (std::vector<std::uint16_t>{1040, 3040, 1040}));
}

TEST_F(EditorPictureTest, EditorWindowClassIsMatchedWithoutRegardToCase) {
  EditedDialog("RwsWnd");
  QWidget* button = Button(40);
  ASSERT_NE(button, nullptr);
  // The size alone decides: 11 x 7 comes from the edited faces, while the generic face would give
  // 65 x 41.
  EXPECT_EQ(button->size(), QSize(11, 7));
}

TEST_F(EditorPictureTest, MissingOrUnreadableBitmapFallsBackToTheGenericFace) {
  EditedDialog("rwswnd");
  const QImage generic =
      kv::LoadModuleBitmap(QStringLiteral("zkctrl"), 1000)->toImage().convertToFormat(QImage::Format_RGB32);
  // For id 41 the load routine returns no block; for id 42 it returns one whose header is not
  // accepted. Both must end in the same generic face.
  for (int id : {41, 42}) {
    QWidget* button = Button(id);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(65, 41)) << "id " << id;
    EXPECT_TRUE(kvtest::ShowsFace(kvtest::Shown(button), generic)) << "id " << id;
  }
  // The failed loads are asked for again in the same pattern as successful ones, three requests
  // for each button.
  EXPECT_EQ(host->requested, (std::vector<std::uint16_t>{1041, 3041, 1041, 1042, 3042, 1042}));
}

TEST_F(EditorPictureTest, OutsideTheEditorTheEditedBitmapsAreNotAsked) {
  EditedDialog("Song");
  QWidget* button = Button(40);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->size(), QSize(65, 41));
  EXPECT_TRUE(host->requested.empty());
}

TEST_F(EditorPictureTest, ALaterListClassesReplacesTheLoadRoutine) {
  EditedDialog("rwswnd");
  auto* listClasses = host->Resolve<decltype(LISTCLASSES)>("LISTCLASSES");
  ASSERT_NE(listClasses, nullptr);
  // The new routine never delivers a bitmap and does not log, so a generic face with an empty
  // request list shows that the host's routine was no longer called. The next SetUp calls
  // ListClasses and puts it back.
  const kv::GlobalHandle other = listClasses(
      "Other editor", 0x0100, [](const char*, const char*) -> kv::GlobalHandle { return 0; }, nullptr);
  QWidget* button = Button(40);
  EXPECT_EQ(button->size(), QSize(65, 41));
  EXPECT_TRUE(host->requested.empty());
  host->Free(other);
}

}  // namespace

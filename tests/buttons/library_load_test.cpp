// The program and the engine load the button library by name at start: that alone makes the class
// "ZkCtrl" (and the style dialog's stand-in classes) known to the control factory, and unloading
// the library takes them away again, so the factory never calls into a library that is gone.
#include <gtest/gtest.h>
#include <QWidget>

#include "platform/controls.h"
#include "tests/buttons/editor_host.h"

namespace {

TEST(ButtonLibrary, LoadingRegistersTheClassesAndUnloadingRemovesThem) {
  const char* const classes[] = {"ZkCtrl", "BorBtn", "BorRadio", "BorCheck", "BorShade"};
  QWidget parent;
  const kv::ControlRow row{"", 1, "ZkCtrl", 0, 0, 0, 10, 10};
  for (const char* name : classes) EXPECT_FALSE(kv::IsControlClassRegistered(QString::fromLatin1(name))) << name;
  EXPECT_EQ(kv::CreateControl(&parent, row, 1, 1), nullptr);

  auto host = std::make_unique<kvtest::EditorHost>();
  ASSERT_TRUE(host->Loaded()) << host->Error().toStdString();
  for (const char* name : classes) EXPECT_TRUE(kv::IsControlClassRegistered(QString::fromLatin1(name))) << name;
  QWidget* button = kv::CreateControl(&parent, row, 1, 1);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->size(), QSize(65, 41));
  delete button;

  ASSERT_TRUE(host->Unload()) << host->Error().toStdString();
  for (const char* name : classes) EXPECT_FALSE(kv::IsControlClassRegistered(QString::fromLatin1(name))) << name;
  EXPECT_EQ(kv::CreateControl(&parent, row, 1, 1), nullptr);
}

}  // namespace

/*
 * Runs the GUI tests, offscreen unless QT_QPA_PLATFORM is set, which has to be decided before
 * QApplication starts.
 */
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
  kvtest::IsolateEnvironment();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

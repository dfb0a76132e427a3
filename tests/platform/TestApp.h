#pragma once
// One QApplication for the whole test executable, created on first use (GoogleTest's own
// main runs the tests, so fixtures call TestApp() in their set-up).

#include <QApplication>

inline QApplication* TestApp() {
    static int argc = 1;
    static char name[] = "kolvex-platform-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

#include <gtest/gtest.h>

// Base of every fixture that holds widgets as members: the application exists before them.
class QtFixture : public ::testing::Test {
  protected:
    QtFixture() { TestApp(); }
};

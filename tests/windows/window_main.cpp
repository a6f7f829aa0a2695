// Runs the window tests under wine on Qt's offscreen platform. Wine hands no QT_* variable of the Unix
// environment to a Windows program, so they are set here, before Qt reads them.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a console Qt writes its messages to the debugger only: the test output would lose them.
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
    // The offscreen platform finds fonts only in this folder; without one every text measures wrong.
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) qputenv("QT_QPA_FONTDIR", PEXLO_WINE_FONT_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

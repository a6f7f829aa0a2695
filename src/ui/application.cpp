// The window role: application start-up and the main window.
#include <cstdio>

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

#include "app/constants.h"
#include "app/desktop_entry.h"

namespace pexlo::app {

int run_desktop_application(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(APP_NAME.data(), static_cast<int>(APP_NAME.size())));
    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8(WINDOW_TITLE.data(), static_cast<int>(WINDOW_TITLE.size())));
    window.showMaximized();
    return QApplication::exec();
}

void show_startup_error(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Without a display Qt cannot show a box; the line on standard error is all there is.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return;
    }
#endif
    int argc = 0;
    QApplication application(argc, nullptr);
    QMessageBox::critical(nullptr, QStringLiteral("VORQUIL PEXLO"), QString::fromStdString(message));
}

}  // namespace pexlo::app

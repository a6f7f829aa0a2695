// The window role: application start-up.
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibrary>
#include <QMessageBox>
#include <cstdio>
#include <filesystem>

#include "app/constants.h"
#include "app/desktop_entry.h"
#include "app/paths.h"
#include "platform/host.h"
#include "ui/window/main_window.h"
#include "ui/window/style.h"

namespace pexlo::app {

namespace application_start {

// Under wine, Qt's GDI font engine crashes as the window is first shown (a read of unmapped memory in
// QtCore's string code, called from the font database); Qt's FreeType engine reads the same fonts
// without it. Windows itself keeps the native engine; a platform the user chose is left alone.
void choose_font_engine() {
#ifdef Q_OS_WIN
    const bool wine = QLibrary::resolve(QStringLiteral("ntdll"), "wine_get_version") != nullptr;
    if (wine && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
    }
#endif
}

}  // namespace application_start

int run_desktop_application(int argc, char** argv) {
    // Groups the window under the program's own taskbar entry; a refusal changes nothing else.
    platform::host().set_app_user_model_id("VORQUIL.PEXLO");
    application_start::choose_font_engine();

    QApplication application(argc, argv);
    QApplication::setApplicationName(
        QString::fromUtf8(APP_NAME.data(), static_cast<qsizetype>(APP_NAME.size())));
    // The Linux package's desktop entry, by which a Wayland desktop gives the window its name and icon.
    QGuiApplication::setDesktopFileName(
        QString::fromUtf8(PACKAGE_NAME.data(), static_cast<qsizetype>(PACKAGE_NAME.size())));
    std::error_code ec;
    const auto icon = std::filesystem::exists(icon_file(), ec) ? icon_file() : logo_file();
    QApplication::setWindowIcon(QIcon(QString::fromStdString(icon.string())));
    QApplication::setFont(QFont(ui::UI_FONT, 10));

    ui::VorquilUi window;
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

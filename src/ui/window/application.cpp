// The window role: application start-up.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QImageReader>
#include <QLibrary>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include "app/constants.h"
#include "app/desktop_entry.h"
#include "app/paths.h"
#include "platform/host.h"
#include "ui/window/main_window.h"
#include "ui/window/style.h"

namespace pexlo::app {

namespace application_start {

// Whether this Windows build runs under wine, which names itself through ntdll.
bool under_wine() {
#ifdef Q_OS_WIN
    return QLibrary::resolve(QStringLiteral("ntdll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// Under wine, Qt's GDI font engine crashes as the window is first shown (a read of unmapped memory in
// QtCore's string code, called from the font database); Qt's FreeType engine reads the same fonts
// without it. Windows itself keeps the native engine; a platform the user chose is left alone.
void choose_font_engine() {
#ifdef Q_OS_WIN
    if (under_wine() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
    }
#endif
}

}  // namespace application_start

void configure_application() {
    QApplication::setApplicationName(
        QString::fromUtf8(APP_NAME.data(), static_cast<qsizetype>(APP_NAME.size())));
    // The Linux package's desktop entry, by which a Wayland desktop gives the window its name and icon.
    QGuiApplication::setDesktopFileName(
        QString::fromUtf8(PACKAGE_NAME.data(), static_cast<qsizetype>(PACKAGE_NAME.size())));
    // The icon file holds nine sizes: a worker decodes them and the icon is set once the window is up.
    std::error_code ec;
    const auto icon = std::filesystem::exists(icon_file(), ec) ? icon_file() : logo_file();
    auto sizes = std::make_shared<std::future<std::vector<QImage>>>(
        std::async(std::launch::async, [path = QString::fromStdString(icon.string())] {
            std::vector<QImage> images;
            QImageReader reader(path);
            do {
                QImage image = reader.read();
                if (!image.isNull()) images.push_back(std::move(image));
            } while (reader.jumpToNextImage());
            return images;
        }));
    QTimer::singleShot(0, qApp, [sizes] {
        QIcon window_icon;
        for (const QImage& image : sizes->get()) window_icon.addPixmap(QPixmap::fromImage(image));
        QApplication::setWindowIcon(window_icon);
    });
    QApplication::setFont(QFont(ui::UI_FONT, 10));
    // The font database is read on first use and shared by all threads: a worker reads it, and resolves
    // the interface font's fallbacks, while the window is built, instead of the first layout doing it.
    if constexpr (ui::FONTS_ON_WORKERS) {
        auto reading = std::make_shared<std::future<void>>(std::async(std::launch::async, [] {
            QFontMetrics(QFont(ui::UI_FONT, 10)).horizontalAdvance(QStringLiteral("VORQUIL \U0001F6E0"));
        }));
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [reading] { reading->wait(); });
    }
}

int run_desktop_application(int argc, char** argv) {
    // Groups the window under the program's own taskbar entry; a refusal changes nothing else.
    platform::host().set_app_user_model_id("VORQUIL.PEXLO");
    application_start::choose_font_engine();

    QApplication application(argc, argv);
    configure_application();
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

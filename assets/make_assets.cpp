// Draws the VORQUIL logo and the application icon from simple vector shapes, so that every size is
// rendered natively instead of scaled from one bitmap. Usage: pexlo_make_assets OUTPUT_DIR
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

// The badge: a rounded square in the accent blue with a white mark that reads both as
// the "V" of VORQUIL and as a check mark.
QImage draw_logo(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // Small icons get a little more margin and a thicker stroke so the shape survives 16 px.
    const bool tiny = size <= 24;
    const double inset = tiny ? 0.0 : s * 0.03;
    const QRectF badge(inset, inset, s - 2 * inset, s - 2 * inset);
    const double radius = badge.width() * (tiny ? 0.18 : 0.22);

    QLinearGradient fill(badge.topLeft(), badge.bottomRight());
    fill.setColorAt(0.0, QColor("#1d7fe8"));
    fill.setColorAt(0.55, QColor("#0053b3"));
    fill.setColorAt(1.0, QColor("#003a7f"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(badge, radius, radius);

    // A soft highlight fading out towards the middle gives depth at large sizes; at small ones it would
    // only blur the edge.
    if (!tiny) {
        QLinearGradient shine(badge.topLeft(), QPointF(badge.left(), badge.center().y()));
        shine.setColorAt(0.0, QColor(255, 255, 255, 40));
        shine.setColorAt(1.0, QColor(255, 255, 255, 0));
        painter.setBrush(shine);
        painter.drawRoundedRect(badge, radius, radius);
    }

    const auto at = [&](double x, double y) {
        return QPointF(badge.left() + x * badge.width(), badge.top() + y * badge.height());
    };
    QPainterPath mark;
    mark.moveTo(at(0.23, 0.40));
    mark.lineTo(at(0.45, 0.72));
    mark.lineTo(at(0.79, 0.25));
    QPen pen(Qt::white, badge.width() * (tiny ? 0.17 : 0.135), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(mark);

    painter.end();
    return image;
}

QByteArray png_bytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A classic DIB entry (32-bit BGRA, bottom-up, with the 1-bit AND mask) for sizes below 256, which
// every version of Windows' icon loader reads.
QByteArray dib_bytes(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    QByteArray bytes;
    const auto put32 = [&](quint32 v) {
        v = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    };
    const auto put16 = [&](quint16 v) {
        v = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char*>(&v), 2);
    };
    put32(40);
    put32(static_cast<quint32>(size));
    put32(static_cast<quint32>(size * 2));  // colour rows plus mask rows
    put16(1);
    put16(32);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    for (int y = size - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x) put32(line[x]);
    }
    const int mask_stride = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(mask_stride, '\0');
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            if (qAlpha(line[x]) == 0) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        }
        bytes.append(row);
    }
    return bytes;
}

QByteArray ico_bytes(const std::vector<int>& sizes) {
    std::vector<QByteArray> images;
    for (const int size : sizes) {
        const QImage image = draw_logo(size);
        images.push_back(size >= 256 ? png_bytes(image) : dib_bytes(image));
    }
    QByteArray out;
    const auto put32 = [&](quint32 v) {
        v = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&v), 4);
    };
    const auto put16 = [&](quint16 v) {
        v = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&v), 2);
    };
    put16(0);
    put16(1);  // icon
    put16(static_cast<quint16>(sizes.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int size = sizes[i];
        out.append(static_cast<char>(size >= 256 ? 0 : size));
        out.append(static_cast<char>(size >= 256 ? 0 : size));
        out.append('\0');  // no palette
        out.append('\0');
        put16(1);
        put16(32);
        put32(static_cast<quint32>(images[i].size()));
        put32(offset);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const auto& image : images) out.append(image);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!draw_logo(512).save(dir + "/vorquil_logo.png", "PNG")) {
        std::fprintf(stderr, "cannot write %s/vorquil_logo.png\n", argv[1]);
        return 1;
    }
    QFile ico(dir + "/vorquil.ico");
    if (!ico.open(QIODevice::WriteOnly) || ico.write(ico_bytes({16, 20, 24, 32, 40, 48, 64, 128, 256})) < 0) {
        std::fprintf(stderr, "cannot write %s/vorquil.ico\n", argv[1]);
        return 1;
    }
    return 0;
}

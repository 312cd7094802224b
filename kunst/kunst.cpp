// Build-time tool: writes the program's artwork into the folder named on its
// command line:
//   quarnel.png       the program symbol at 256 pixels
//   hicolor/NxN/apps/quarnel.png
//                     the program symbol for the user's icon theme, one
//                     picture per size the desktops look for
//   quarnellogo.ico   the logo of the about box (97 × 49 pixels)
#include "zip/programmsymbol.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>
#include <cstdio>

namespace {

// Draws the 97 × 49 logo: the program symbol at 40 pixels on the left, and to its right, from x
// 42, the name above an accent rule at y 28 and the tagline below it.
QImage Logo() {
    QImage bild(97, 49, QImage::Format_ARGB32_Premultiplied);
    bild.fill(Qt::transparent);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.drawImage(QPoint(0, 4), ProgrammsymbolBild(40));

    const QRect schrift(42, 6, 55, 22);
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setBold(true);
    name.setPixelSize(16);
    // Shrinks the bold name one pixel at a time until it fits the 55-pixel box, stopping at 8
    // pixels even if it still overflows; the fonts present on the build machine decide the result.
    while (name.pixelSize() > 8 &&
           QFontMetrics(name).horizontalAdvance(QStringLiteral("Quarnel")) > schrift.width())
        name.setPixelSize(name.pixelSize() - 1);
    p.setFont(name);
    p.setPen(QColor(0x1F, 0x3F, 0x8F));
    p.drawText(schrift, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Quarnel"));

    QFont zeile(QStringLiteral("DejaVu Sans"));
    zeile.setPixelSize(9);
    p.setFont(zeile);
    p.setPen(QColor(0x55, 0x5B, 0x66));
    p.drawText(QRect(42, 29, 55, 12), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("ZIP-Archive"));
    p.setPen(QPen(QColor(0xE3, 0x9B, 0x3A), 2));
    p.drawLine(QPoint(43, 28), QPoint(95, 28));
    return bild;
}

// An icon file holding one picture as PNG data, for a Qt without its ICO
// writer.
bool IcoMitPng(const QImage& bild, const QString& pfad) {
    QByteArray png;
    {
        QBuffer puffer(&png);
        puffer.open(QIODevice::WriteOnly);
        if (!bild.save(&puffer, "PNG"))
            return false;
    }
    // ICO layout: a 6-byte header (reserved, type, count), then one 16-byte directory entry, so
    // the PNG data starts at offset 22, the value written at 18.
    QByteArray kopf(6 + 16, '\0');
    auto wort = [&](int stelle, quint16 wert) { qToLittleEndian(wert, kopf.data() + stelle); };
    auto langwort = [&](int stelle, quint32 wert) { qToLittleEndian(wert, kopf.data() + stelle); };
    wort(2, 1); // type: icon
    wort(4, 1); // one picture
    // Sizes of 256 or more are stored as 0, which the format reads as 256.
    kopf[6] = char(bild.width() >= 256 ? 0 : bild.width());
    kopf[7] = char(bild.height() >= 256 ? 0 : bild.height());
    wort(10, 1);  // planes
    wort(12, 32); // bits per pixel
    // Byte count of the picture data that follows the directory.
    langwort(14, quint32(png.size()));
    langwort(18, quint32(kopf.size()));
    QFile datei(pfad);
    return datei.open(QIODevice::WriteOnly) && datei.write(kopf + png) == kopf.size() + png.size();
}

} // namespace

int main(int argc, char* argv[]) {
    // Must be set before QGuiApplication exists, so painting and fonts work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication anwendung(argc, argv);
    // Checked after construction, since QGuiApplication removes Qt's own options from argc.
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: quarnel_kunst AUSGABEORDNER\n");
        return 2;
    }
    const QDir ziel(QString::fromLocal8Bit(argv[1]));
    // A missing folder is created with its parents; if that fails, the run exits 1 without a
    // message.
    if (!ziel.exists() && !QDir().mkpath(ziel.path()))
        return 1;

    const QString png = ziel.filePath(QStringLiteral("quarnel.png"));
    if (!ProgrammsymbolBild(256).save(png, "PNG")) {
        std::fprintf(stderr, "%s kann nicht geschrieben werden\n", qPrintable(png));
        return 1;
    }

    // One file per size in the hicolor layout; the first failure ends the run and leaves the files
    // already written.
    for (int groesse : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString ordner = ziel.filePath(QStringLiteral("hicolor/%1x%1/apps").arg(groesse));
        const QString datei = ordner + QStringLiteral("/quarnel.png");
        if (!QDir().mkpath(ordner) || !ProgrammsymbolBild(groesse).save(datei, "PNG")) {
            std::fprintf(stderr, "%s kann nicht geschrieben werden\n", qPrintable(datei));
            return 1;
        }
    }

    const QString ico = ziel.filePath(QStringLiteral("quarnellogo.ico"));
    const QImage logo = Logo();
    bool geschrieben = false;
    // Qt's ICO writer is used when an image-format plugin offers it; otherwise the PNG-in-ICO
    // fallback writes the file.
    if (QImageWriter::supportedImageFormats().contains("ico")) {
        QImageWriter schreiber(ico, "ico");
        geschrieben = schreiber.write(logo);
    } else {
        geschrieben = IcoMitPng(logo, ico);
    }
    if (!geschrieben) {
        std::fprintf(stderr, "%s kann nicht geschrieben werden\n", qPrintable(ico));
        return 1;
    }
    return 0;
}

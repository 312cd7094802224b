/*
 * Chooses and draws the icons for archive entries and toolbar buttons. A file name's last three
 * characters pick a Symbolschluessel. EintragSymbol turns that key into an icon, taking the
 * desktop theme's icon where one is named and present and otherwise the drawings here, and keeps
 * each icon for later calls. Toolbar pictures follow the same order, theme first and then drawing,
 * by a button index. Namen and ThemaNamen are indexed by the key's number, so both stay in the
 * enum's order.
 */
#include "symbole.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

// Short names per key, read by SchluesselName; the position in the array is the key's integer
// value, so the entries line up with Symbolschluessel's order.
const char* const Namen[SymbolAnzahl] = {"app", "avi", "ie",   "bmp", "so",
                                         "wav", "gen", "word", "lt",  "defekt"};

// Names in the desktop's icon theme, used when the theme has them.
const char* const ThemaNamen[SymbolAnzahl] = {
    "application-x-executable",
    "video-x-generic",
    "text-html",
    "image-x-generic",
    "audio-x-generic",
    "audio-x-generic",
    "text-x-generic",
    "x-office-document",
    "text-x-generic",
    nullptr}; // the damaged entry is always our own picture: a torn page

// A page with a folded corner, the base of the fallback pictures.
void Blatt(QPainter& m, int g) {
    // The drawings are laid out on a 16-unit grid scaled by r = g / 16: at g = 32, r = 2, so the
    // fold from (10, 1) to (13.5, 4.5) lands at (20, 2) to (27, 9) pixels.
    const qreal r = g / 16.0;
    QPainterPath seite;
    seite.moveTo(3 * r, 1 * r);
    seite.lineTo(10 * r, 1 * r);
    seite.lineTo(13.5 * r, 4.5 * r);
    seite.lineTo(13.5 * r, 15 * r);
    seite.lineTo(3 * r, 15 * r);
    seite.closeSubpath();
    // The pen never goes below one pixel: at 16 pixels r * 0.8 would give 0.8.
    m.setPen(QPen(QColor(90, 90, 90), std::max(1.0, r * 0.8)));
    m.setBrush(Qt::white);
    m.drawPath(seite);
    m.setBrush(QColor(210, 210, 210));
    m.drawPolygon(
        QPolygonF({QPointF(10 * r, 1 * r), QPointF(10 * r, 4.5 * r), QPointF(13.5 * r, 4.5 * r)}));
}

// Four text lines at heights 6.5, 8.5, 10.5 and 12.5 units, from x 5 to 11.5, meant to sit on the
// page that Blatt draws first.
void Zeilen(QPainter& m, int g, const QColor& farbe) {
    const qreal r = g / 16.0;
    m.setPen(QPen(farbe, std::max(1.0, r * 0.9)));
    for (int i = 0; i < 4; ++i)
        m.drawLine(QPointF(5 * r, (6.5 + 2 * i) * r), QPointF(11.5 * r, (6.5 + 2 * i) * r));
}

// A transparent g × g picture for one key, drawn on the same 16-unit grid; the pages reuse Blatt
// and Zeilen, the others draw their own shapes.
QPixmap Ersatzbild(Symbolschluessel s, int g) {
    QPixmap bild(g, g);
    bild.fill(Qt::transparent);
    QPainter m(&bild);
    m.setRenderHint(QPainter::Antialiasing);
    const qreal r = g / 16.0;
    switch (s) {
    case Symbolschluessel::app: // a program window
        m.setPen(QPen(QColor(40, 40, 90), std::max(1.0, r * 0.8)));
        m.setBrush(Qt::white);
        m.drawRect(QRectF(1.5 * r, 2.5 * r, 13 * r, 11 * r));
        m.fillRect(QRectF(2 * r, 3 * r, 12 * r, 2.5 * r), QColor(30, 60, 160));
        break;
    case Symbolschluessel::avi: // a film strip
        m.setPen(Qt::NoPen);
        m.setBrush(QColor(50, 50, 50));
        m.drawRect(QRectF(2 * r, 1 * r, 12 * r, 14 * r));
        m.setBrush(QColor(120, 170, 230));
        m.drawRect(QRectF(5 * r, 3 * r, 6 * r, 4.5 * r));
        m.drawRect(QRectF(5 * r, 8.5 * r, 6 * r, 4.5 * r));
        break;
    case Symbolschluessel::ie: // a globe
        Blatt(m, g);
        m.setPen(QPen(QColor(20, 90, 170), std::max(1.0, r * 0.8)));
        m.setBrush(QColor(150, 200, 250));
        m.drawEllipse(QRectF(4 * r, 6 * r, 8 * r, 8 * r));
        m.drawLine(QPointF(4 * r, 10 * r), QPointF(12 * r, 10 * r));
        m.drawEllipse(QRectF(6.5 * r, 6 * r, 3 * r, 8 * r));
        break;
    case Symbolschluessel::bmp: // a landscape picture
        m.setPen(QPen(QColor(80, 80, 80), std::max(1.0, r * 0.8)));
        m.setBrush(QColor(170, 215, 250));
        m.drawRect(QRectF(1.5 * r, 3 * r, 13 * r, 10 * r));
        m.setPen(Qt::NoPen);
        m.setBrush(QColor(60, 150, 60));
        m.drawPolygon(QPolygonF({QPointF(2 * r, 12.5 * r), QPointF(7 * r, 6 * r),
                                 QPointF(10 * r, 10 * r), QPointF(14 * r, 12.5 * r)}));
        m.setBrush(QColor(250, 200, 40));
        m.drawEllipse(QRectF(10 * r, 4 * r, 2.5 * r, 2.5 * r));
        break;
    // Both sound keys share the note, as they share a theme name.
    case Symbolschluessel::so:
    case Symbolschluessel::wav: // a note
        m.setPen(QPen(QColor(120, 30, 120), std::max(1.0, r * 1.2)));
        m.drawLine(QPointF(10 * r, 2 * r), QPointF(10 * r, 11.5 * r));
        m.drawLine(QPointF(10 * r, 2 * r), QPointF(13 * r, 4 * r));
        m.setBrush(QColor(120, 30, 120));
        m.drawEllipse(QRectF(5 * r, 10 * r, 5 * r, 4 * r));
        break;
    case Symbolschluessel::word:
        Blatt(m, g);
        Zeilen(m, g, QColor(40, 80, 200));
        break;
    case Symbolschluessel::lt:
        Blatt(m, g);
        Zeilen(m, g, QColor(150, 150, 150));
        break;
    case Symbolschluessel::gen:
        Blatt(m, g);
        break;
    // The tear's pen is at least 1.5 pixels wide, so it stays visible over the gray lines at 16
    // pixels.
    case Symbolschluessel::defekt: { // a page torn across, the tear in red
        Blatt(m, g);
        Zeilen(m, g, QColor(150, 150, 150));
        const QPolygonF riss({QPointF(2 * r, 9 * r), QPointF(5 * r, 7 * r), QPointF(7 * r, 10 * r),
                              QPointF(10 * r, 7.5 * r), QPointF(12 * r, 10 * r),
                              QPointF(14.5 * r, 8 * r)});
        m.setPen(QPen(QColor(200, 30, 30), std::max(1.5, r * 1.6), Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        m.drawPolyline(riss);
        break;
    }
    }
    return bild;
}

// The theme icon is used only when the key has a theme name and the current theme provides it;
// defekt has none and so always gets the drawing. The fallback icon holds a 16 and a 32 pixel
// picture, from which QIcon chooses for other sizes.
QIcon Erzeugen(Symbolschluessel s) {
    const char* thema = ThemaNamen[int(s)];
    if (thema && QIcon::hasThemeIcon(QLatin1String(thema)))
        return QIcon::fromTheme(QLatin1String(thema));
    QIcon symbol;
    // Both sizes are drawn separately rather than scaled, so the minimum pen widths hold at each.
    symbol.addPixmap(Ersatzbild(s, 16));
    symbol.addPixmap(Ersatzbild(s, 32));
    return symbol;
}

// Toolbar pictures: theme names, then our own drawings.
const char* const WerkzeugThema[6] = {"document-open", "list-add",         "document-new",
                                      "document-save", "document-preview", "help-browser"};

// Drawn at 16 × 15, the size WerkzeugSymbol asks of theme icons, so both kinds fit the same
// button. Index 5 and every index outside 0 to 4 reach the default and get the question mark.
QPixmap Werkzeugersatz(int i) {
    QPixmap bild(16, 15);
    bild.fill(Qt::transparent);
    QPainter m(&bild);
    m.setRenderHint(QPainter::Antialiasing);
    switch (i) {
    case 0: // open: a folder
        m.setPen(QColor(120, 90, 20));
        m.setBrush(QColor(240, 200, 80));
        m.drawRect(QRectF(1.5, 4.5, 13, 8));
        m.drawRect(QRectF(1.5, 2.5, 5, 2));
        break;
    case 1: // add: a plus
        m.setPen(QPen(QColor(20, 130, 40), 3));
        m.drawLine(QPointF(8, 2), QPointF(8, 13));
        m.drawLine(QPointF(2.5, 7.5), QPointF(13.5, 7.5));
        break;
    case 2: // new: a blank page with a star
        m.setPen(QColor(90, 90, 90));
        m.setBrush(Qt::white);
        m.drawRect(QRectF(3.5, 1.5, 9, 12));
        m.setPen(QPen(QColor(230, 170, 0), 2));
        m.drawLine(QPointF(11, 1), QPointF(15, 5));
        m.drawLine(QPointF(15, 1), QPointF(11, 5));
        break;
    case 3: // extract: an arrow out of a box
        m.setPen(QColor(100, 70, 30));
        m.setBrush(QColor(205, 160, 100));
        m.drawRect(QRectF(1.5, 8.5, 13, 5));
        m.setPen(QPen(QColor(30, 80, 190), 2));
        m.drawLine(QPointF(8, 1), QPointF(8, 10));
        m.drawLine(QPointF(4.5, 6.5), QPointF(8, 10));
        m.drawLine(QPointF(11.5, 6.5), QPointF(8, 10));
        break;
    case 4: // view: a magnifying glass
        m.setPen(QPen(QColor(40, 40, 40), 1.6));
        m.setBrush(QColor(200, 230, 255));
        m.drawEllipse(QRectF(1.5, 1.5, 8, 8));
        m.setPen(QPen(QColor(40, 40, 40), 2.6));
        m.drawLine(QPointF(9, 9), QPointF(14, 14));
        break;
    default: // help: a question mark
        m.setPen(Qt::NoPen);
        m.setBrush(QColor(30, 90, 200));
        m.drawEllipse(QRectF(1, 0, 14, 14));
        m.setPen(Qt::white);
        // The question mark's font is the painter's default made bold at 11 pixels, centred in the
        // 14-pixel circle.
        QFont schrift = m.font();
        schrift.setBold(true);
        schrift.setPixelSize(11);
        m.setFont(schrift);
        m.drawText(QRectF(1, 0, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    return bild;
}

} // namespace

// Looks the key's short name up in Namen by its integer value.
QString SchluesselName(Symbolschluessel schluessel) {
    return QLatin1String(Namen[int(schluessel)]);
}

QIcon EintragSymbol(Symbolschluessel schluessel) {
    // One icon per key, built on its first request and kept for the rest of the run; later calls
    // return a copy of the stored icon without asking the theme again.
    static QHash<int, QIcon> schon;
    auto it = schon.find(int(schluessel));
    if (it == schon.end())
        it = schon.insert(int(schluessel), Erzeugen(schluessel));
    return *it;
}

Symbolschluessel SymbolFuerName(const QString& dateiname) {
    // Only the last three characters decide, whatever comes before them. The
    // table is searched without building a text: this runs once per entry.
    struct Endung {
        char16_t zeichen[4]; // three characters and the terminating zero
        Symbolschluessel schluessel;
    };
    static constexpr Endung tabelle[] = {
        {u"doc", Symbolschluessel::word}, {u"bat", Symbolschluessel::app},
        {u"com", Symbolschluessel::app},  {u"exe", Symbolschluessel::app},
        {u"lnk", Symbolschluessel::app},  {u"mid", Symbolschluessel::wav},
        {u"mp3", Symbolschluessel::wav},  {u"wav", Symbolschluessel::wav},
        {u"bmp", Symbolschluessel::bmp},  {u"dib", Symbolschluessel::bmp},
        {u"gif", Symbolschluessel::bmp},  {u"ico", Symbolschluessel::bmp},
        {u"jpg", Symbolschluessel::bmp},  {u"rle", Symbolschluessel::bmp},
        {u"avi", Symbolschluessel::avi},  {u"mov", Symbolschluessel::avi},
        {u"htm", Symbolschluessel::ie},   {u"tml", Symbolschluessel::ie},
    };
    // Names with fewer than three characters, the empty name included, have no ending to compare
    // and get the generic page.
    if (dateiname.size() < 3)
        return Symbolschluessel::gen;
    // For "Bericht.HTML" this points at "TML", lowered to "tml", which the table maps to ie;
    // "a.jpeg" ends in "peg", which is not listed, and gets gen.
    const QChar* ende = dateiname.constData() + dateiname.size() - 3;
    // Each character is lowered alone, so "DOC" and "Doc" both match "doc".
    const char16_t klein[3] = {ende[0].toLower().unicode(), ende[1].toLower().unicode(),
                               ende[2].toLower().unicode()};
    // A linear pass over eighteen endings; the first match wins, and no ending appears twice.
    for (const Endung& e : tabelle)
        if (e.zeichen[0] == klein[0] && e.zeichen[1] == klein[1] && e.zeichen[2] == klein[2])
            return e.schluessel;
    return Symbolschluessel::gen;
}

// The theme table is read with the index clamped to 0 to 5, so index 7 asks for "help-browser"; if
// the theme lacks it, Werkzeugersatz(7) also draws the question mark.
QPixmap WerkzeugSymbol(int i) {
    const char* thema = WerkzeugThema[std::clamp(i, 0, 5)];
    if (QIcon::hasThemeIcon(QLatin1String(thema)))
        return QIcon::fromTheme(QLatin1String(thema)).pixmap(16, 15);
    return Werkzeugersatz(i);
}

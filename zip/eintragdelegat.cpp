#include "eintragdelegat.h"

#include "common/twips.h"
#include "eintragmodell.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>

namespace {

// Letters whose width on their own is their width in a word: Latin, Greek,
// Cyrillic and Armenian, punctuation and symbols, CJK and Hangul. Combining
// marks, joining scripts, surrogate pairs and control characters are
// measured by Qt instead.
bool Einfach(char16_t u) {
    return (u >= 0x20 && u < 0x0300) || (u >= 0x0370 && u < 0x0590) ||
           (u >= 0x1E00 && u < 0x2000) || (u >= 0x2010 && u < 0x2028) ||
           (u >= 0x2030 && u < 0x2060) || (u >= 0x2070 && u < 0x2C00) ||
           (u >= 0x3000 && u < 0xA000) || (u >= 0xAC00 && u < 0xD7A4) ||
           (u >= 0xFF01 && u < 0xFFEF);
}

// The UTF-16 unit of a letter of either text form: a name of plain ASCII
// is worked on in the model's own bytes, any other as a QString.
char16_t Einheit(char c) {
    return char16_t(static_cast<unsigned char>(c));
}
char16_t Einheit(QChar c) {
    return c.unicode();
}

template <typename Text> bool Einfach(const Text& text) {
    for (auto c : text)
        if (!Einfach(Einheit(c)))
            return false;
    return true;
}

bool Ascii(QByteArrayView utf8) {
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Where a name may be broken under a large icon: after these.
bool Trenner(char16_t u) {
    return u == u' ' || u == u'/' || u == u'-' || u == u'_' || u == u'.';
}

} // namespace

EintragDelegat::EintragDelegat(const EintragModell* modell, QObject* eltern)
    : QStyledItemDelegate(eltern), modell_(modell) {}

void EintragDelegat::GrossSetzen(bool gross) {
    gross_ = gross;
}

int EintragDelegat::Zeilenbreite(const QFont& schrift) {
    return std::max(Px(1200), 12 * QFontMetrics(schrift).averageCharWidth());
}

void EintragDelegat::SchriftPruefen(const QFont& schrift) const {
    if (!zeichen_.empty() && schrift == schrift_)
        return;
    schrift_ = schrift;
    zeichen_.assign(0x10000, -1.0f);
    rahmen_[0] = rahmen_[1] = QSize();
    // Qt lays a line out as high as the font, rounded up to whole pixels.
    zeilenhoehe_ = int(std::ceil(QFontMetricsF(schrift).height()));
    zeilenbreite_ = Zeilenbreite(schrift);
}

qreal EintragDelegat::Zeichenbreite(char16_t u) const {
    float& breite = zeichen_[u];
    if (breite < 0)
        breite = float(QFontMetricsF(schrift_).horizontalAdvance(QChar(u)));
    return breite;
}

template <typename Text> qreal EintragDelegat::Summe(const Text& text) const {
    qreal summe = 0;
    for (auto c : text)
        summe += Zeichenbreite(Einheit(c));
    return summe;
}

template <typename Text>
void EintragDelegat::Gierig(const Text& text, int breite, std::vector<int>& anfaenge) const {
    // A line takes letters while they fit; one that would overflow starts a
    // new line after the last separator of the line, or at itself.
    anfaenge.clear();
    int anfang = 0;
    int umbruch = -1;
    qreal zeile = 0, bisUmbruch = 0;
    for (int i = 0; i < int(text.size()); ++i) {
        const char16_t u = Einheit(text[i]);
        const qreal w = Zeichenbreite(u);
        while (zeile + w > breite && i > anfang) {
            if (umbruch > anfang) {
                zeile -= bisUmbruch;
                anfang = umbruch;
            } else {
                zeile = 0;
                anfang = i;
            }
            anfaenge.push_back(anfang);
            umbruch = -1;
        }
        zeile += w;
        if (Trenner(u)) {
            umbruch = i + 1;
            bisUmbruch = zeile;
        }
    }
}

qreal EintragDelegat::Breite(const QString& text) const {
    return Einfach(text) ? Summe(text) : QFontMetricsF(schrift_).horizontalAdvance(text);
}

void EintragDelegat::Umbrueche(const QString& name, int breite, std::vector<int>& anfaenge) const {
    if (Einfach(name)) {
        Gierig(name, breite, anfaenge);
        return;
    }
    // Qt breaks the lines itself, as it would draw them.
    anfaenge.clear();
    QTextLayout satz(name, schrift_);
    QTextOption art;
    art.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    satz.setTextOption(art);
    satz.beginLayout();
    for (QTextLine zeile = satz.createLine(); zeile.isValid(); zeile = satz.createLine()) {
        zeile.setLineWidth(breite);
        if (zeile.textStart() > 0)
            anfaenge.push_back(zeile.textStart());
    }
    satz.endLayout();
}

QStringList EintragDelegat::Zeilen(const QString& name, const QFont& schrift) const {
    SchriftPruefen(schrift);
    Umbrueche(name, zeilenbreite_, anfaenge_);
    QStringList zeilen;
    int von = 0;
    for (int anfang : anfaenge_) {
        zeilen.append(name.mid(von, anfang - von));
        von = anfang;
    }
    zeilen.append(name.mid(von));
    return zeilen;
}

QSize EintragDelegat::Rahmen(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Worked out again when the icon size changes with the view mode (the
    // view may ask for sizes between the two steps).
    QSize& rahmen = rahmen_[gross_ ? 1 : 0];
    QSize& symbol = rahmenSymbol_[gross_ ? 1 : 0];
    if (!rahmen.isValid() || symbol != option.decorationSize) {
        symbol = option.decorationSize;
        // One item with a text wider than any icon, measured by the style:
        // what it needs beyond that text is the same for every item.
        QStyleOptionViewItem muster = option;
        QStyledItemDelegate::initStyleOption(&muster, index);
        muster.features &= ~QStyleOptionViewItem::WrapText;
        muster.text = QStringLiteral("MMMMMMMMMMMMMMMM");
        const QWidget* ansicht = muster.widget;
        const QStyle* stil = ansicht ? ansicht->style() : QApplication::style();
        const QSize voll = stil->sizeFromContents(QStyle::CT_ItemViewItem, &muster, {}, ansicht);
        rahmen = QSize(voll.width() -
                           int(std::ceil(QFontMetricsF(schrift_).horizontalAdvance(muster.text))),
                       voll.height() - zeilenhoehe_);
    }
    return rahmen;
}

QSize EintragDelegat::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    SchriftPruefen(option.font);
    const QSize rahmen = Rahmen(option, index);
    // Plain ASCII names, most of them, are measured in the model's bytes
    // without a text of their own.
    const QByteArrayView utf8 = modell_->NameUtf8(index.row());
    const bool ascii = Ascii(utf8) && Einfach(utf8);
    QString name;
    if (!ascii)
        name = QString::fromUtf8(utf8);
    if (!gross_) {
        const qreal breite = ascii ? Summe(utf8) : Breite(name);
        return QSize(rahmen.width() + int(std::ceil(breite)) + 1, rahmen.height() + zeilenhoehe_);
    }
    if (ascii)
        Gierig(utf8, zeilenbreite_, anfaenge_);
    else
        Umbrueche(name, zeilenbreite_, anfaenge_);
    const int zeilen = int(anfaenge_.size()) + 1;
    return QSize(rahmen.width() + zeilenbreite_ + 1, rahmen.height() + zeilen * zeilenhoehe_ + 1);
}

void EintragDelegat::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!gross_)
        return;
    // The lines broken as the size was worked out; the style draws each of
    // them centred under the icon.
    option->text = Zeilen(option->text, option->font).join(QChar::LineSeparator);
    option->features &= ~QStyleOptionViewItem::WrapText;
    option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
}

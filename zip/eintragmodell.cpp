/*
 * Implements the table model over the packed entry store from the header. Hinzu appends each
 * entry's name to one shared UTF-8 block and its numbers to a 20-byte record, or to the side list
 * when they do not fit; data and WerteVon unpack them again. Records stay in report order and
 * Index reads them reversed, so row 0 is the last one appended. New rows go to zeilen_ or, while
 * set aside, to beiseite_, and sichtbar_ decides how many the views see. Leeren, ObenEinfuegen,
 * SammelnBeenden and BeiseiteUebernehmen are the only places sichtbar_ changes, and each wraps
 * that change in the matching begin/end notification.
 */
#include "eintragmodell.h"

#include "zip/komponente/zipkomponente.h"

#include <QMimeData>
#include <QStringEncoder>
#include <algorithm>

namespace {
// Indexed by Spalte; the array length SpaltenAnzahl keeps it in step with the enum.
const char* const Ueberschriften[EintragModell::SpaltenAnzahl] = {
    "Dateiname", "Zuletzt geändert", "Komprimiert", "Unkomprimiert", "Verhältnis"};
}

// The numbers are not zero-padded, so minute 7 shows as "7", not "07".
QString DatumText(int tag, int monat, int jahr, int stunde, int minute, int sekunde) {
    return QStringLiteral("%1/%2/%3  %4:%5:%6")
        .arg(tag)
        .arg(monat)
        .arg(jahr)
        .arg(stunde)
        .arg(minute)
        .arg(sekunde);
}

EintragModell::EintragModell(QObject* eltern) : QAbstractTableModel(eltern) {}

int EintragModell::rowCount(const QModelIndex& eltern) const {
    // Counts sichtbar_ rather than the stored records, so rows gathered but not yet announced stay
    // hidden from the views.
    return eltern.isValid() ? 0 : int(sichtbar_);
}

Qt::ItemFlags EintragModell::flags(const QModelIndex& index) const {
    const Qt::ItemFlags grund = QAbstractTableModel::flags(index);
    return index.isValid() ? grund | Qt::ItemIsDragEnabled : grund;
}

QStringList EintragModell::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* EintragModell::mimeData(const QModelIndexList& indizes) const {
    if (!ziehen)
        return nullptr;
    // One index per column of a row: each row once, in list order.
    QList<int> zeilen;
    zeilen.reserve(indizes.size());
    for (const QModelIndex& index : indizes)
        if (index.isValid())
            zeilen.append(index.row());
    // Views pass one index per selected cell, so a row appears once per column; for example rows
    // {3, 1, 3} become {1, 3} before ziehen sees them.
    std::sort(zeilen.begin(), zeilen.end());
    zeilen.erase(std::unique(zeilen.begin(), zeilen.end()), zeilen.end());
    return zeilen.isEmpty() ? nullptr : ziehen(zeilen);
}

int EintragModell::columnCount(const QModelIndex& eltern) const {
    return eltern.isValid() ? 0 : SpaltenAnzahl;
}

QString EintragModell::Name(int zeile) const {
    return QString::fromUtf8(NameUtf8(zeile));
}

QByteArrayView EintragModell::NameUtf8(int zeile) const {
    // Outside the rows the view is empty, which is why Name then returns an empty string.
    if (zeile < 0 || size_t(zeile) >= sichtbar_)
        return {};
    return zeilen_.Name(Index(zeile));
}

Symbolschluessel EintragModell::Symbol(int zeile) const {
    // Unlike NameUtf8 this does no range check, so zeile must lie in 0..rowCount()-1.
    return Symbolschluessel(zeilen_.eintraege[Index(zeile)].symbol);
}

EintragModell::Werte EintragModell::WerteVon(size_t index) const {
    const Eintrag& e = zeilen_.eintraege[index];
    if (e.sonder) {
        const Sonder& s = zeilen_.SonderVon(index);
        return {s.komprimiert, s.unkomprimiert, s.verhaeltnis, s.jahr,   s.tag,
                s.monat,       s.stunde,        s.minute,      s.sekunde};
    }
    // Unpacks the fields that Hinzu packs. For month 3, day 5, hour 9, minute 7 and second 4, zeit
    // is 3<<22 | 5<<17 | 9<<12 | 7<<6 | 4, and (zeit >> 17) & 31 gives the day 5 back. The year is
    // stored as an offset from 1900 and is restored here.
    return {e.komprimiert,
            e.unkomprimiert,
            e.verhaeltnis,
            1900 + e.jahr,
            int((e.zeit >> 17) & 31),
            int(e.zeit >> 22),
            int((e.zeit >> 12) & 31),
            int((e.zeit >> 6) & 63),
            int(e.zeit & 63)};
}

QVariant EintragModell::data(const QModelIndex& index, int rolle) const {
    if (!index.isValid() || size_t(index.row()) >= sichtbar_)
        return {};
    // Maps the view row to the storage index in reverse: with sichtbar_ 10, row 0 reads record 9.
    const size_t i = Index(index.row());
    if (rolle == Qt::DecorationRole && index.column() == Dateiname)
        return EintragSymbol(Symbolschluessel(zeilen_.eintraege[i].symbol));
    if (rolle == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    // Tooltips get the same text as the display role.
    if (rolle != Qt::DisplayRole && rolle != Qt::ToolTipRole)
        return {};
    if (index.column() == Dateiname)
        return Name(index.row());
    const Werte w = WerteVon(i);
    switch (index.column()) {
    case Geaendert:
        // Day 0: the entry's date cannot exist, the cell stays empty.
        if (w.tag == 0)
            return QString();
        return DatumText(w.tag, w.monat, w.jahr, w.stunde, w.minute, w.sekunde);
    case Komprimiert:
        return QString::number(w.komprimiert);
    case Unkomprimiert:
        return QString::number(w.unkomprimiert);
    case Verhaeltnis:
        return QString::number(w.verhaeltnis) + QLatin1Char('%');
    }
    return {};
}

QVariant EintragModell::headerData(int abschnitt, Qt::Orientation richtung, int rolle) const {
    if (richtung != Qt::Horizontal || abschnitt < 0 || abschnitt >= SpaltenAnzahl)
        return {};
    if (rolle == Qt::DisplayRole)
        return QString::fromUtf8(Ueberschriften[abschnitt]);
    if (rolle == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

qint64 EintragModell::Vorrat::NameAnfang(size_t index) const {
    // The group of the row: the last one whose first row is not behind it.
    const auto g = std::upper_bound(gruppen.begin(), gruppen.end(), index,
                                    [](size_t i, const Gruppe& g) { return i < g.ersteZeile; });
    return std::prev(g)->anfang + eintraege[index].nameAnfang;
}

QByteArrayView EintragModell::Vorrat::Name(size_t index) const {
    const qint64 anfang = NameAnfang(index);
    // Names are appended back to back in record order, so a name ends where the next record's name
    // begins; the last one ends at the end of the block.
    const qint64 ende = index + 1 < eintraege.size() ? NameAnfang(index + 1) : namen.size();
    return QByteArrayView(namen.constData() + anfang, ende - anfang);
}

const EintragModell::Sonder& EintragModell::Vorrat::SonderVon(size_t index) const {
    // Side-list entries are appended in index order, so they are sorted; this expects a row whose
    // sonder flag is set, for which an exact match exists.
    return *std::lower_bound(sonder.begin(), sonder.end(), index,
                             [](const Sonder& s, size_t i) { return s.index < i; });
}

void EintragModell::Vorrat::Hinzu(const ZipDateiInformation& info, Symbolschluessel symbol) {
    // The name goes into the block as UTF-8 directly, without a copy of its own.
    const qsizetype anfang = namen.size();
    // UTF-8 takes at most three bytes per UTF-16 unit, so the worst case is made room for and then
    // cut back. A four-character ASCII name claims 12 bytes and keeps 4. Doubling the capacity
    // keeps this per-name resize from copying the block each time.
    const qsizetype hoechstens = anfang + info.Filename.size() * 3;
    if (namen.capacity() < hoechstens)
        namen.reserve(std::max(hoechstens, namen.capacity() * 2));
    namen.resize(hoechstens);
    QStringEncoder utf8(QStringEncoder::Utf8);
    char* ende = utf8.appendToBuffer(namen.data() + anfang, info.Filename);
    namen.truncate(ende - namen.constData());
    // A new group every GruppenZeilen rows, and for a name that starts
    // too far from its group's start for 32 bits.
    const size_t index = eintraege.size();
    // nameAnfang has only 32 bits, so a group must also start again before the offset from its
    // group's start could overflow.
    if (gruppen.empty() || index - gruppen.back().ersteZeile >= GruppenZeilen ||
        anfang - gruppen.back().anfang > qint64(UINT32_MAX))
        gruppen.push_back({index, anfang});

    Eintrag e{};
    e.nameAnfang = quint32(anfang - gruppen.back().anfang);
    e.symbol = quint8(symbol);
    const auto passt = [](qint64 wert, qint64 von, qint64 bis) {
        return wert >= von && wert <= bis;
    };
    // The bounds are the ranges of the record's fields: 32-bit sizes, an 8-bit ratio, an 8-bit
    // year offset from 1900, and 4, 5, 5, 6 and 6 bits for month, day, hour, minute and second. A
    // compressed size of 5,000,000,000 sends the row to the side list.
    e.sonder =
        !passt(info.ZipCompressedSize, 0, UINT32_MAX) ||
        !passt(info.ZipUncompressedSize, 0, UINT32_MAX) || !passt(info.ZipRatio, -128, 127) ||
        // Without a day the row shows no date: its year is not kept.
        (info.ZipDay != 0 && !passt(info.ZipYear, 1900, 1900 + 255)) ||
        !passt(info.ZipMonth, 0, 15) || !passt(info.ZipDay, 0, 31) || !passt(info.ZipHour, 0, 31) ||
        !passt(info.ZipMinute, 0, 63) || !passt(info.ZipSecond, 0, 63);
    if (e.sonder) {
        // The record's own number fields stay zero from e{}; WerteVon reads the side list instead.
        sonder.push_back({index, info.ZipCompressedSize, info.ZipUncompressedSize, info.ZipRatio,
                          info.ZipYear, quint8(info.ZipDay), quint8(info.ZipMonth),
                          quint8(info.ZipHour), quint8(info.ZipMinute), quint8(info.ZipSecond)});
    } else {
        e.komprimiert = quint32(info.ZipCompressedSize);
        e.unkomprimiert = quint32(info.ZipUncompressedSize);
        e.verhaeltnis = qint8(info.ZipRatio);
        e.jahr = info.ZipDay != 0 ? quint8(info.ZipYear - 1900) : 0;
        e.zeit = quint32(info.ZipMonth) << 22 | quint32(info.ZipDay) << 17 |
                 quint32(info.ZipHour) << 12 | quint32(info.ZipMinute) << 6 |
                 quint32(info.ZipSecond);
    }
    eintraege.push_back(e);
}

void EintragModell::ObenEinfuegen(const ZipDateiInformation& info) {
    const Symbolschluessel symbol =
        info.Beschaedigt ? Symbolschluessel::defekt : SymbolFuerName(info.Filename);
    // While either mode is active no view is told of the row. A set-aside store wins over
    // gathering.
    if (beiseite_ || sammeln_) {
        (beiseite_ ? *beiseite_ : zeilen_).Hinzu(info, symbol);
        return;
    }
    // The new record lies at the storage end, which is view row 0. Outside gathering, sichtbar_
    // already equals the record count, so this adds exactly one row.
    beginInsertRows({}, 0, 0);
    zeilen_.Hinzu(info, symbol);
    sichtbar_ = zeilen_.eintraege.size();
    endInsertRows();
}

void EintragModell::Leeren() {
    // Only the shown rows are dropped; a set-aside store and the gathering flag remain.
    beginResetModel();
    zeilen_ = Vorrat();
    sichtbar_ = 0;
    endResetModel();
}

void EintragModell::Vormerken(qint64 anzahl, qint64 namenBytes) {
    if (anzahl <= 0)
        return;
    // Reserves in the store that will receive the next rows, the same choice Hinzu is called with.
    Vorrat& vorrat = beiseite_ ? *beiseite_ : zeilen_;
    vorrat.eintraege.reserve(vorrat.eintraege.size() + std::size_t(anzahl));
    if (namenBytes > 0)
        vorrat.namen.reserve(vorrat.namen.size() + namenBytes);
}

void EintragModell::SammelnBeginnen() {
    sammeln_ = true;
}

void EintragModell::SammelnBeenden() {
    sammeln_ = false;
    if (zeilen_.eintraege.size() == sichtbar_)
        return;
    // Rows gathered so far all go on top of those already shown.
    beginInsertRows({}, 0, int(zeilen_.eintraege.size() - sichtbar_) - 1);
    sichtbar_ = zeilen_.eintraege.size();
    endInsertRows();
}

void EintragModell::BeiseiteSammeln() {
    // Replaces any earlier set-aside store with an empty one.
    beiseite_.emplace();
}

void EintragModell::BeiseiteUebernehmen() {
    if (!beiseite_)
        return;
    // Every row changes at once, so this is a reset rather than an insert; beiseite_ is emptied
    // only after its contents have been moved.
    beginResetModel();
    zeilen_ = std::move(*beiseite_);
    sichtbar_ = zeilen_.eintraege.size();
    beiseite_.reset();
    endResetModel();
}

void EintragModell::BeiseiteVerwerfen() {
    beiseite_.reset();
}

#include "eintragmodell.h"

#include "zip/komponente/zipkomponente.h"

#include <QMimeData>
#include <QStringEncoder>
#include <algorithm>

namespace {
const char* const Ueberschriften[EintragModell::SpaltenAnzahl] = {
    "Dateiname", "Zuletzt geändert", "Komprimiert", "Unkomprimiert", "Verhältnis"};
}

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
    if (zeile < 0 || size_t(zeile) >= sichtbar_)
        return {};
    const Eintrag& e = Zeile(zeile);
    return QByteArrayView(namen_.constData() + e.nameAnfang, e.nameLaenge);
}

Symbolschluessel EintragModell::Symbol(int zeile) const {
    return Symbolschluessel(Zeile(zeile).symbol);
}

QVariant EintragModell::data(const QModelIndex& index, int rolle) const {
    if (!index.isValid() || size_t(index.row()) >= sichtbar_)
        return {};
    const Eintrag& e = Zeile(index.row());
    if (rolle == Qt::DecorationRole && index.column() == Dateiname)
        return EintragSymbol(Symbolschluessel(e.symbol));
    if (rolle == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    if (rolle != Qt::DisplayRole && rolle != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Dateiname:
        return Name(index.row());
    case Geaendert:
        // Day 0: the entry's date cannot exist, the cell stays empty.
        if (e.tag == 0)
            return QString();
        return DatumText(e.tag, e.monat, e.jahr, e.stunde, e.minute, e.sekunde);
    case Komprimiert:
        return QString::number(e.komprimiert);
    case Unkomprimiert:
        return QString::number(e.unkomprimiert);
    case Verhaeltnis:
        return QString::number(e.verhaeltnis) + QLatin1Char('%');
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

void EintragModell::ObenEinfuegen(const ZipDateiInformation& info) {
    std::vector<Eintrag>& eintraege = beiseite_ ? beiseite_->eintraege : eintraege_;
    QByteArray& namen = beiseite_ ? beiseite_->namen : namen_;
    // The name goes into the block as UTF-8 directly, without a copy of its own.
    const qsizetype anfang = namen.size();
    const qsizetype hoechstens = anfang + info.Filename.size() * 3;
    if (namen.capacity() < hoechstens)
        namen.reserve(std::max(hoechstens, namen.capacity() * 2));
    namen.resize(hoechstens);
    QStringEncoder utf8(QStringEncoder::Utf8);
    char* ende = utf8.appendToBuffer(namen.data() + anfang, info.Filename);
    namen.truncate(ende - namen.constData());
    Eintrag e{};
    e.komprimiert = info.ZipCompressedSize;
    e.unkomprimiert = info.ZipUncompressedSize;
    e.nameAnfang = anfang;
    e.nameLaenge = quint32(namen.size() - anfang);
    e.verhaeltnis = info.ZipRatio;
    e.jahr = info.ZipYear;
    e.tag = quint8(info.ZipDay);
    e.monat = quint8(info.ZipMonth);
    e.stunde = quint8(info.ZipHour);
    e.minute = quint8(info.ZipMinute);
    e.sekunde = quint8(info.ZipSecond);
    e.symbol = quint8(info.Beschaedigt ? Symbolschluessel::defekt : SymbolFuerName(info.Filename));
    if (beiseite_ || sammeln_) {
        eintraege.push_back(e);
        return;
    }
    beginInsertRows({}, 0, 0);
    eintraege_.push_back(e);
    sichtbar_ = eintraege_.size();
    endInsertRows();
}

void EintragModell::Leeren() {
    beginResetModel();
    eintraege_.clear();
    eintraege_.shrink_to_fit();
    namen_.clear();
    namen_.squeeze();
    sichtbar_ = 0;
    endResetModel();
}

void EintragModell::Vormerken(qint64 anzahl, qint64 namenBytes) {
    if (anzahl <= 0)
        return;
    std::vector<Eintrag>& eintraege = beiseite_ ? beiseite_->eintraege : eintraege_;
    QByteArray& namen = beiseite_ ? beiseite_->namen : namen_;
    eintraege.reserve(eintraege.size() + std::size_t(anzahl));
    if (namenBytes > 0)
        namen.reserve(namen.size() + namenBytes);
}

void EintragModell::SammelnBeginnen() {
    sammeln_ = true;
}

void EintragModell::SammelnBeenden() {
    sammeln_ = false;
    if (eintraege_.size() == sichtbar_)
        return;
    // Rows gathered so far all go on top of those already shown.
    beginInsertRows({}, 0, int(eintraege_.size() - sichtbar_) - 1);
    sichtbar_ = eintraege_.size();
    endInsertRows();
}

void EintragModell::BeiseiteSammeln() {
    beiseite_.emplace();
}

void EintragModell::BeiseiteUebernehmen() {
    if (!beiseite_)
        return;
    beginResetModel();
    eintraege_ = std::move(beiseite_->eintraege);
    namen_ = std::move(beiseite_->namen);
    sichtbar_ = eintraege_.size();
    beiseite_.reset();
    endResetModel();
}

void EintragModell::BeiseiteVerwerfen() {
    beiseite_.reset();
}

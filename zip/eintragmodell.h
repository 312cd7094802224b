#pragma once

#include "symbole.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <optional>
#include <vector>

struct ZipDateiInformation;

// The entries of the open archive, shown by the lists of both main windows.
// Every reported entry goes to the top, so row 0 is the entry reported last.
// Entries are kept in report order and read back reversed, which makes
// adding one O(1); names are kept as UTF-8 in one block, in the same order,
// so that a name ends where the next begins. A row takes 20 bytes besides
// its name: sizes in 32 bits, the time packed; the rare row whose values do
// not fit keeps them in a side list.
class EintragModell : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Spalte { Dateiname, Geaendert, Komprimiert, Unkomprimiert, Verhaeltnis, SpaltenAnzahl };

private:
    struct Eintrag {
        // Where the name starts, from the start of its group's names.
        quint32 nameAnfang;
        quint32 komprimiert;
        quint32 unkomprimiert;
        // Second, minute, hour, day and month in 6, 6, 5, 5 and 4 bits;
        // the year since 1900 beside it.
        quint32 zeit;
        quint8 jahr;
        quint8 symbol;
        qint8 verhaeltnis;
        bool sonder; // the numbers are those of the side list
    };
    static_assert(sizeof(Eintrag) == 20);

    // A row's numbers when they do not fit its record.
    struct Sonder {
        size_t index; // into the rows in report order
        qint64 komprimiert;
        qint64 unkomprimiert;
        qint32 verhaeltnis;
        qint32 jahr;
        quint8 tag, monat, stunde, minute, sekunde;
    };
    // The names of up to GruppenZeilen rows in a row, whose starts are
    // counted from `anfang` in 32 bits.
    struct Gruppe {
        size_t ersteZeile;
        qint64 anfang;
    };
    static constexpr size_t GruppenZeilen = 4096;

public:
    explicit EintragModell(QObject* eltern = nullptr);

    int rowCount(const QModelIndex& eltern = {}) const override;
    int columnCount(const QModelIndex& eltern = {}) const override;
    QVariant data(const QModelIndex& index, int rolle) const override;
    QVariant headerData(int abschnitt, Qt::Orientation richtung, int rolle) const override;

    // Rows can be dragged out of the lists; what the drag carries comes from
    // `ziehen` (herausziehen.h), given the rows in ascending order.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indizes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    std::function<QMimeData*(const QList<int>& zeilen)> ziehen;

    // Puts a row for the entry at the top.
    void ObenEinfuegen(const ZipDateiInformation& info);
    // Removes every row.
    void Leeren();
    // Between these two, rows are gathered and shown at once at the end.
    void SammelnBeginnen();
    // Room for `anzahl` more rows whose names take at most about
    // `namenBytes`: one allocation instead of a series of growing copies.
    void Vormerken(qint64 anzahl, qint64 namenBytes);
    void SammelnBeenden();
    // Rows gathered beside those shown, which stay as they are until the
    // gathered ones replace them all in one step, or are dropped: another
    // archive's listing takes the place of the open one's only once it has
    // been read completely.
    void BeiseiteSammeln();
    void BeiseiteUebernehmen();
    void BeiseiteVerwerfen();

    // The entry name of a row ("" outside the rows).
    QString Name(int zeile) const;
    // The same as it is kept, UTF-8, without a copy; valid until the rows
    // change.
    QByteArrayView NameUtf8(int zeile) const;
    Symbolschluessel Symbol(int zeile) const;

private:
    struct Vorrat {
        std::vector<Eintrag> eintraege;
        QByteArray namen;
        std::vector<Gruppe> gruppen;
        std::vector<Sonder> sonder;

        void Hinzu(const ZipDateiInformation& info, Symbolschluessel symbol);
        QByteArrayView Name(size_t index) const;
        qint64 NameAnfang(size_t index) const;
        const Sonder& SonderVon(size_t index) const;
    };
    size_t Index(int zeile) const { return sichtbar_ - 1 - size_t(zeile); }
    // The numbers of the row kept at `index`, from its record or the side list.
    struct Werte {
        qint64 komprimiert, unkomprimiert;
        int verhaeltnis, jahr, tag, monat, stunde, minute, sekunde;
    };
    Werte WerteVon(size_t index) const;

    Vorrat zeilen_;
    size_t sichtbar_ = 0; // rows the views know of
    bool sammeln_ = false;
    std::optional<Vorrat> beiseite_;
};

// The date and time text of a row: day/month/year, two blanks, h:m:s.
QString DatumText(int tag, int monat, int jahr, int stunde, int minute, int sekunde);

#include "zipkomponente.h"

#include "eintragszeit.h"
#include "entpacken.h"
#include "packen.h"
#include "verzeichnislesen.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <thread>

struct ZipKomponente::Intern {
    std::atomic<bool> abbrechen{false};
};

ZipKomponente::ZipKomponente(QObject* eltern)
    : QObject(eltern), intern_(std::make_unique<Intern>()) {}

ZipKomponente::~ZipKomponente() = default;

namespace {

// Space saved in whole percent, cut towards zero; negative when the stored
// data is larger than the original (stored entries with encryption, or
// incompressible data), 0 for an empty entry.
int Verhaeltnis(std::uint64_t komprimiert, std::uint64_t unkomprimiert) {
    if (unkomprimiert == 0)
        return 0;
    const __int128 gespart = (__int128(unkomprimiert) - __int128(komprimiert)) * 100;
    const __int128 prozent = gespart / __int128(unkomprimiert);
    if (prozent < -2147483647)
        return -2147483647;
    return int(prozent);
}

qint64 Begrenzt(std::uint64_t wert) {
    return wert > std::uint64_t(std::numeric_limits<qint64>::max())
               ? std::numeric_limits<qint64>::max()
               : qint64(wert);
}

// Writes into `s` in place: one text reused for every entry of a listing
// rather than one allocation each (a receiver that kept a copy makes it
// detach once).
void CrcText(std::uint32_t crc, QString& s) {
    static const char16_t Ziffern[] = u"0123456789ABCDEF";
    if (s.size() != 8)
        s.resize(8);
    auto* z = reinterpret_cast<char16_t*>(s.data());
    for (int i = 7; i >= 0; --i) {
        z[i] = Ziffern[crc & 0xF];
        crc >>= 4;
    }
}

// The bound on worker threads of one call: the "cpuusage" setting, never
// more than the machine has.
int Threads(int cpuusage) {
    const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(cpuusage, 1, hardware);
}

} // namespace

bool ZipKomponente::ZipReadDirectory(const QString& archivPfad) {
    anzahl_ = 0;
    summeKomprimiert_ = 0;
    summeUnkomprimiert_ = 0;
    ZipDateiInformation info;
    info.ZipSignature = 0x02014b50;
    qint64 anzahl = 0, komprimiert = 0, unkomprimiert = 0;
    Ortszeit ortszeit;
    const VerzeichnisErgebnis ergebnis = ZentralverzeichnisLesen(
        archivPfad,
        [&](const ZentralEintrag& e) {
            info.Filename = e.name;
            const Kalenderzeit zeit = ortszeit.Von(e);
            info.ZipDay = zeit.tag;
            info.ZipMonth = zeit.monat;
            info.ZipYear = zeit.jahr;
            info.ZipHour = zeit.stunde;
            info.ZipMinute = zeit.minute;
            info.ZipSecond = zeit.sekunde;
            CrcText(e.crc, info.ZipCRC32);
            info.ZipVersion = e.versionBenoetigt;
            info.ZipCompressedSize = Begrenzt(e.komprimiert);
            info.ZipUncompressedSize = Begrenzt(e.unkomprimiert);
            info.ZipRatio = Verhaeltnis(e.komprimiert, e.unkomprimiert);
            info.ZipCompressionType = e.methode;
            ++anzahl;
            komprimiert += info.ZipCompressedSize;
            unkomprimiert += info.ZipUncompressedSize;
            emit ZipFileInformation(info);
        },
        [this](std::uint64_t anzahl, std::uint64_t groesse) {
            emit VerzeichnisBeginnt(Begrenzt(anzahl), Begrenzt(groesse));
        });
    anzahl_ = anzahl;
    summeKomprimiert_ = komprimiert;
    summeUnkomprimiert_ = unkomprimiert;
    return ergebnis.ok();
}

bool ZipKomponente::Arbeiten(const QString& titel, const std::function<bool(Rahmen&)>& arbeit) {
    intern_->abbrechen = false;
    Rahmen rahmen;
    rahmen.abbrechen = &intern_->abbrechen;
    rahmen.threads = Threads(cpuusage);
    rahmen.fortschritt = [this](qint64 erledigt, qint64 gesamt, const QString& eintrag) {
        emit Fortschritt(erledigt, gesamt, eintrag);
    };
    if (autoFortschritt)
        emit ArbeitBeginnt(titel, true);
    const bool ok = arbeit(rahmen);
    if (autoFortschritt)
        emit ArbeitEndet();
    return ok;
}

namespace {

QString ArchivAusTeilen(const QString& archivOrdner, const QString& archivDatei) {
    QString archiv = QDir::fromNativeSeparators(archivOrdner);
    if (!archiv.isEmpty() && !archiv.endsWith(u'/'))
        archiv += u'/';
    return archiv + archivDatei;
}

} // namespace

bool ZipKomponente::ZipCompress(const QString& quellOrdner, const QString& dateiangabe,
                                const QString& archivOrdner, const QString& archivDatei,
                                const QString& optionen) {
    const QString archiv = ArchivAusTeilen(archivOrdner, archivDatei);
    return Arbeiten(QStringLiteral("Dateien werden hinzugefügt …"), [&](Rahmen& rahmen) {
        return Packen(QDir::fromNativeSeparators(quellOrdner), dateiangabe, archiv, optionen,
                      rahmen);
    });
}

bool ZipKomponente::ZipCompressPfade(const QStringList& pfade, const QString& archivOrdner,
                                     const QString& archivDatei) {
    const QString archiv = ArchivAusTeilen(archivOrdner, archivDatei);
    QStringList quellen;
    quellen.reserve(pfade.size());
    for (const QString& pfad : pfade)
        quellen.append(QDir::fromNativeSeparators(pfad));
    return Arbeiten(QStringLiteral("Dateien werden hinzugefügt …"),
                    [&](Rahmen& rahmen) { return PackenPfade(quellen, archiv, rahmen); });
}

bool ZipKomponente::ZipExtract(const QString& archivPfad, const QString& eintragsangabe,
                               const QString& zielOrdner, const QString& /*optionen*/) {
    return Arbeiten(QStringLiteral("Dateien werden entpackt …"), [&](Rahmen& rahmen) {
        return Entpacken(archivPfad, eintragsangabe, QDir::fromNativeSeparators(zielOrdner),
                         rahmen);
    });
}

void ZipKomponente::Abbrechen() {
    intern_->abbrechen = true;
}

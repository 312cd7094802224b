#include "zip/komponente/zipkomponente.h"

#include "zip/komponente/entpacken/entpacken.h"
#include "zip/komponente/format/eintragszeit.h"
#include "zip/komponente/format/zipformat.h"
#include "zip/komponente/gruende.h"
#include "zip/komponente/lesen/kopfsuche.h"
#include "zip/komponente/lesen/verzeichnislesen.h"
#include "zip/komponente/schreiben/packen.h"

#include "common/fragen.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <thread>

struct ZipKomponente::Intern {
    std::atomic<bool> abbrechen{false};
    // The entries the last EintraegeSuchen found, for which file (its
    // absolute path, size and time of change then).
    std::vector<ZentralEintrag> gefunden;
    QString gesucht;
    qint64 groesse = -1;
    QDateTime geaendert;
    // The archive read from `gefunden`, empty when none.
    QString gerettet;
    // Why the last ZipReadDirectory failed.
    VerzeichnisStatus status = VerzeichnisStatus::Gelesen;

    void Suchen(const QString& pfad) {
        const QFileInfo datei(pfad);
        gesucht = pfad;
        groesse = datei.size();
        geaendert = datei.lastModified();
        std::vector<ZentralEintrag> neu;
        const SuchErgebnis ergebnis =
            LokaleKoepfeLesen(pfad, [&neu](const ZentralEintrag& e) { neu.push_back(e); });
        gefunden = std::move(neu);
        if (ergebnis.zuViele)
            Fragen::Aktuell().Hinweis(Gruende::ZuVieleGefunden(ergebnis.anzahl), Programmtitel,
                                      MeldungsSymbol::Warnung);
    }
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

// The names split archives give their first part: "x.zip.001", "x.z01".
const QRegularExpression& ErsterTeilRegel() {
    static const QRegularExpression regel(QStringLiteral("\\.(001|z01)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return regel;
}

QString Absolut(const QString& pfad) {
    return QFileInfo(QDir::fromNativeSeparators(pfad)).absoluteFilePath();
}

// One entry as the event reports it; `info` is reused from entry to entry.
void InfoFuellen(const ZentralEintrag& e, Ortszeit& ortszeit, ZipDateiInformation& info) {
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
    info.Beschaedigt = e.beschaedigt;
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
    info.ZipSignature = Signatur::Zentral;
    qint64 anzahl = 0, komprimiert = 0, unkomprimiert = 0;
    Ortszeit ortszeit;
    const auto melden = [&](const ZentralEintrag& e) {
        InfoFuellen(e, ortszeit, info);
        ++anzahl;
        komprimiert += info.ZipCompressedSize;
        unkomprimiert += info.ZipUncompressedSize;
        emit ZipFileInformation(info);
    };
    const auto abschliessen = [&] {
        anzahl_ = anzahl;
        summeKomprimiert_ = komprimiert;
        summeUnkomprimiert_ = unkomprimiert;
    };
    if (Gerettet(archivPfad)) {
        // The damaged archive in use is read from the entries found.
        const std::vector<ZentralEintrag>& gefunden = Gefundene();
        emit VerzeichnisBeginnt(qint64(gefunden.size()), 0);
        for (const ZentralEintrag& e : gefunden)
            melden(e);
        abschliessen();
        leseFehler_.clear();
        intern_->status = VerzeichnisStatus::Gelesen;
        return true;
    }
    const VerzeichnisErgebnis ergebnis = ZentralverzeichnisLesen(
        archivPfad, melden, [this](std::uint64_t anzahl, std::uint64_t groesse) {
            emit VerzeichnisBeginnt(Begrenzt(anzahl), Begrenzt(groesse));
        });
    abschliessen();
    if (ergebnis.ok())
        intern_->gerettet.clear(); // another archive is read now
    // Without an end record the file may be the first part of a split
    // archive, which only its name tells ("x.zip.001", "x.z01").
    const bool ersterTeil = ergebnis.status == VerzeichnisStatus::KeinZip &&
                            ErsterTeilRegel().match(archivPfad).hasMatch();
    intern_->status = ersterTeil ? VerzeichnisStatus::Mehrteilig : ergebnis.status;
    leseFehler_ = VerzeichnisGrund(intern_->status);
    // Two directories that disagree (archives put one after the other):
    // the entries listed are only those of one of them, and nothing is
    // extracted from or added to such a file. The reading counts as
    // failed, so that the scan of local headers, which finds the entries
    // of all of them, is offered as for a damaged directory.
    if (ergebnis.ok() && ergebnis.zweiVerzeichnisse) {
        intern_->status = VerzeichnisStatus::Beschaedigt;
        leseFehler_ = VerzeichnisGrund(ergebnis);
        return false;
    }
    // Entries that the reading of their names made alike are not left for
    // the user to find out from two equal rows.
    if (ergebnis.ok() && !ergebnis.gleicheNamen.empty())
        Fragen::Aktuell().Hinweis(
            GleicheNamenText(QFileInfo(archivPfad).fileName(), ergebnis.gleicheNamen),
            Programmtitel, MeldungsSymbol::Warnung);
    return ergebnis.ok();
}

qint64 ZipKomponente::EintraegeSuchen(const QString& archivPfad) {
    // Only a directory that is missing or damaged is looked past; a part
    // of a split archive or a file that cannot be read is not.
    if (intern_->status != VerzeichnisStatus::KeinZip &&
        intern_->status != VerzeichnisStatus::Beschaedigt)
        return 0;
    intern_->Suchen(Absolut(archivPfad));
    return qint64(intern_->gefunden.size());
}

void ZipKomponente::GefundeneNehmen(const QString& archivPfad) {
    const QString pfad = Absolut(archivPfad);
    if (pfad != intern_->gesucht)
        intern_->Suchen(pfad);
    intern_->gerettet = pfad;
}

bool ZipKomponente::Gerettet(const QString& archivPfad) const {
    return !intern_->gerettet.isEmpty() && Absolut(archivPfad) == intern_->gerettet;
}

void ZipKomponente::GerettetVergessen() {
    intern_->gerettet.clear();
}

const std::vector<ZentralEintrag>& ZipKomponente::Gefundene() {
    Intern& i = *intern_;
    const QFileInfo datei(i.gerettet);
    if (i.gesucht != i.gerettet || datei.size() != i.groesse || datei.lastModified() != i.geaendert)
        i.Suchen(i.gerettet);
    return i.gefunden;
}

bool ZipKomponente::HinzufuegenAbweisen(const QString& archivPfad) {
    if (!Gerettet(archivPfad))
        return false;
    Fragen::Aktuell().Hinweis(
        QStringLiteral("Das Archiv „%1“ ist beschädigt; seine Einträge wurden ohne sein "
                       "Verzeichnis gefunden. In ein solches Archiv wird nichts geschrieben.\n\n"
                       "Entpacken Sie zuerst die Einträge und legen Sie daraus ein neues "
                       "Archiv an.")
            .arg(QFileInfo(archivPfad).fileName()),
        Programmtitel, MeldungsSymbol::Fehler);
    return true;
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
    if (HinzufuegenAbweisen(archiv))
        return false;
    return Arbeiten(QStringLiteral("Dateien werden hinzugefügt …"), [&](Rahmen& rahmen) {
        return Packen(QDir::fromNativeSeparators(quellOrdner), dateiangabe, archiv, optionen,
                      rahmen);
    });
}

bool ZipKomponente::ZipCompressPfade(const QStringList& pfade, const QString& archivOrdner,
                                     const QString& archivDatei) {
    const QString archiv = ArchivAusTeilen(archivOrdner, archivDatei);
    if (HinzufuegenAbweisen(archiv))
        return false;
    QStringList quellen;
    quellen.reserve(pfade.size());
    for (const QString& pfad : pfade)
        quellen.append(QDir::fromNativeSeparators(pfad));
    return Arbeiten(QStringLiteral("Dateien werden hinzugefügt …"),
                    [&](Rahmen& rahmen) { return PackenPfade(quellen, archiv, rahmen); });
}

bool ZipKomponente::ZipExtract(const QString& archivPfad, const QString& eintragsangabe,
                               const QString& zielOrdner, const QString& /*optionen*/) {
    const std::vector<ZentralEintrag>* gefunden = Gerettet(archivPfad) ? &Gefundene() : nullptr;
    return Arbeiten(QStringLiteral("Dateien werden entpackt …"), [&](Rahmen& rahmen) {
        return Entpacken(archivPfad, eintragsangabe, QDir::fromNativeSeparators(zielOrdner), rahmen,
                         gefunden);
    });
}

void ZipKomponente::Abbrechen() {
    intern_->abbrechen = true;
}

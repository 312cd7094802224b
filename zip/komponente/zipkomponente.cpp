#include "zip/komponente/zipkomponente.h"

#include "zip/komponente/entpacken/entpacken.h"
#include "zip/komponente/entpacken/pruefen.h"
#include "zip/komponente/format/eintragszeit.h"
#include "zip/komponente/format/zipformat.h"
#include "zip/komponente/gruende.h"
#include "zip/komponente/komponentenrahmen.h"
#include "zip/komponente/lesen/kopfsuche.h"
#include "zip/komponente/lesen/verzeichnislesen.h"
#include "zip/komponente/schreiben/aendern.h"
#include "zip/komponente/schreiben/packen.h"

#include "common/fragen.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>

#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <sys/stat.h>
#include <thread>

namespace {

// Which file a path names: its device and inode, its size and time of
// change. Two readings that agree name the same, unchanged file.
struct Dateikennung {
    dev_t geraet = 0;
    ino_t knoten = 0;
    off_t groesse = -1;
    std::int64_t sekunden = 0;
    long nanosekunden = 0;
    std::int64_t statusSekunden = 0; // ctime: any write, rename or link since
    long statusNanosekunden = 0;
    bool da = false;

    static Dateikennung Von(const QString& pfad) {
        Dateikennung k;
        struct stat st;
        if (::stat(QFile::encodeName(pfad).constData(), &st) != 0)
            return k;
        k.geraet = st.st_dev;
        k.knoten = st.st_ino;
        k.groesse = st.st_size;
        k.sekunden = st.st_mtim.tv_sec;
        k.nanosekunden = st.st_mtim.tv_nsec;
        k.statusSekunden = st.st_ctim.tv_sec;
        k.statusNanosekunden = st.st_ctim.tv_nsec;
        k.da = true;
        return k;
    }
    bool operator==(const Dateikennung&) const = default;
};

} // namespace

struct ZipKomponente::Intern {
    std::atomic<bool> abbrechen{false};
    // The entries the last EintraegeSuchen found, for which file (its
    // absolute path, size and time of change then).
    EintragsTabelle gefunden;
    QString gesucht;
    qint64 groesse = -1;
    QDateTime geaendert;
    // The last walk ended on the user's stop request.
    bool sucheAbgebrochen = false;
    // The archive read from `gefunden`, empty when none, and the file it
    // was then: another file at that path (a new archive made there, or
    // the file replaced) is read as what it is.
    QString gerettet;
    Dateikennung gerettetKennung;
    // The archive the last listing read (its absolute path), and its size
    // and time of change then: a change is written only from that state.
    QString gelistet;
    Dateikennung gelistetKennung;
    // The archive the next add makes new (its absolute path), empty when none.
    QString neu;
    // The password for new entries (UTF-8), empty when none.
    QByteArray kennwort;
    ~Intern() { Vergessen(); }
    void Vergessen() {
        if (!kennwort.isEmpty())
            OPENSSL_cleanse(kennwort.data(), std::size_t(kennwort.size()));
        kennwort.clear();
    }
    // Why the last ZipReadDirectory failed.
    VerzeichnisStatus status = VerzeichnisStatus::Gelesen;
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
        const EintragsTabelle& gefunden = Gefundene();
        emit VerzeichnisBeginnt(qint64(gefunden.size()), 0);
        for (std::size_t i = 0; i < gefunden.size(); ++i)
            melden(gefunden.Eintrag(i));
        abschliessen();
        leseFehler_.clear();
        intern_->status = VerzeichnisStatus::Gelesen;
        return true;
    }
    intern_->neu.clear();
    intern_->gelistet = Absolut(archivPfad);
    intern_->gelistetKennung = Dateikennung::Von(archivPfad);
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
    intern_->sucheAbgebrochen = false;
    // Only a directory that is missing or damaged is looked past; a part
    // of a split archive or a file that cannot be read is not.
    if (intern_->status != VerzeichnisStatus::KeinZip &&
        intern_->status != VerzeichnisStatus::Beschaedigt)
        return 0;
    KoepfeSuchen(Absolut(archivPfad));
    return qint64(intern_->gefunden.size());
}

bool ZipKomponente::SucheAbgebrochen() const {
    return intern_->sucheAbgebrochen;
}

void ZipKomponente::KoepfeSuchen(const QString& pfad) {
    Intern& i = *intern_;
    const QFileInfo datei(pfad);
    i.gesucht = pfad;
    i.groesse = datei.size();
    i.geaendert = datei.lastModified();
    i.abbrechen = false;
    // What the walk has read so far, set by its thread and shown by this one.
    std::atomic<qint64> gelesen{0};
    Rahmen rahmen;
    rahmen.abbrechen = &i.abbrechen;
    rahmen.fortschritt = [&gelesen](qint64 erledigt, qint64, const QString&) {
        gelesen.store(erledigt, std::memory_order_relaxed);
    };
    EintragsTabelle neu;
    SuchErgebnis ergebnis;
    const auto suchen = [&] {
        ergebnis = LokaleKoepfeLesen(
            pfad, [&neu](const ZentralEintrag& e) { neu.Hinzu(e); }, &rahmen);
    };
    if (!QCoreApplication::instance()) {
        suchen(); // no host to report to
    } else {
        // A damaged or hostile file can keep the walk busy for long (streams
        // that unpack without end, gigabytes without a header): it runs on a
        // thread of its own, and this one reports how far it got every 25 ms
        // as any long work does. The host serves its events with each report:
        // that is where "Abbrechen" reaches the stop flag the walk reads.
        const std::unique_ptr<QThread> faden(QThread::create(suchen));
        if (autoFortschritt)
            emit ArbeitBeginnt(QStringLiteral("Einträge werden gesucht …"), true);
        faden->start();
        while (!faden->wait(QDeadlineTimer(25)))
            emit Fortschritt(gelesen.load(std::memory_order_relaxed), i.groesse, QString());
        if (autoFortschritt)
            emit ArbeitEndet();
    }
    i.gefunden = std::move(neu);
    i.sucheAbgebrochen = ergebnis.abgebrochen;
    // A walk that did not reach the file's end may have missed entries:
    // the user learns why.
    const QString name = datei.fileName();
    if (ergebnis.abgebrochen)
        Fragen::Aktuell().Hinweis(Gruende::SucheAbgebrochen(name, ergebnis.anzahl), Programmtitel,
                                  MeldungsSymbol::Information);
    else if (ergebnis.zuViele)
        Fragen::Aktuell().Hinweis(Gruende::ZuVieleGefunden(ergebnis.anzahl), Programmtitel,
                                  MeldungsSymbol::Warnung);
    else if (!ergebnis.vollstaendig)
        Fragen::Aktuell().Hinweis(Gruende::SucheZuAufwendig(name, ergebnis.anzahl), Programmtitel,
                                  MeldungsSymbol::Warnung);
}

void ZipKomponente::GefundeneNehmen(const QString& archivPfad) {
    const QString pfad = Absolut(archivPfad);
    if (pfad != intern_->gesucht)
        KoepfeSuchen(pfad);
    intern_->gerettet = pfad;
    intern_->gerettetKennung = Dateikennung::Von(pfad);
}

bool ZipKomponente::Gerettet(const QString& archivPfad) const {
    if (intern_->gerettet.isEmpty() || Absolut(archivPfad) != intern_->gerettet)
        return false;
    const Dateikennung jetzt = Dateikennung::Von(intern_->gerettet);
    return jetzt.da && jetzt == intern_->gerettetKennung;
}

void ZipKomponente::GerettetVergessen() {
    intern_->gerettet.clear();
    intern_->gerettetKennung = {};
}

const EintragsTabelle& ZipKomponente::Gefundene() {
    Intern& i = *intern_;
    const QFileInfo datei(i.gerettet);
    if (i.gesucht != i.gerettet || datei.size() != i.groesse || datei.lastModified() != i.geaendert)
        KoepfeSuchen(i.gerettet);
    return i.gefunden;
}

bool ZipKomponente::HinzufuegenAbweisen(const QString& archivPfad) {
    if (!Gerettet(archivPfad))
        return false;
    Fragen::Aktuell().Hinweis(
        QStringLiteral(
            "Das Archiv „%1“ ist beschädigt; seine Einträge wurden ohne sein "
            "Inhaltsverzeichnis gefunden. In ein solches Archiv wird nichts geschrieben.\n\n"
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
    rahmen.kennwort = intern_->kennwort;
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
    // Once the new archive stands at the path, further adds add to it.
    const bool neu = !intern_->neu.isEmpty() && intern_->neu == Absolut(archiv);
    const Dateikennung vorher = Dateikennung::Von(archiv);
    const bool ok = Arbeiten(QStringLiteral("Dateien werden hinzugefügt …"), [&](Rahmen& rahmen) {
        return Packen(QDir::fromNativeSeparators(quellOrdner), dateiangabe, archiv, optionen,
                      rahmen, neu);
    });
    if (neu && Dateikennung::Von(archiv) != vorher)
        intern_->neu.clear();
    return ok;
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
    // Once the new archive stands at the path, further adds add to it.
    const bool neu = !intern_->neu.isEmpty() && intern_->neu == Absolut(archiv);
    const Dateikennung vorher = Dateikennung::Von(archiv);
    const bool ok = Arbeiten(QStringLiteral("Dateien werden hinzugefügt …"), [&](Rahmen& rahmen) {
        return PackenPfade(quellen, archiv, rahmen, neu);
    });
    if (neu && Dateikennung::Von(archiv) != vorher)
        intern_->neu.clear();
    return ok;
}

bool ZipKomponente::ZipExtract(const QString& archivPfad, const QString& eintragsangabe,
                               const QString& zielOrdner, const QString& /*optionen*/) {
    const EintragsTabelle* gefunden = Gerettet(archivPfad) ? &Gefundene() : nullptr;
    return Arbeiten(QStringLiteral("Dateien werden entpackt …"), [&](Rahmen& rahmen) {
        return Entpacken(archivPfad, eintragsangabe, QDir::fromNativeSeparators(zielOrdner), rahmen,
                         gefunden);
    });
}

bool ZipKomponente::ZipExtractAuswahl(const QString& archivPfad, const QStringList& eintraege,
                                      const QString& zielOrdner) {
    if (eintraege.isEmpty())
        return true;
    const EintragsTabelle* gefunden = Gerettet(archivPfad) ? &Gefundene() : nullptr;
    return Arbeiten(QStringLiteral("Dateien werden entpackt …"), [&](Rahmen& rahmen) {
        return Entpacken(archivPfad, QString(), QDir::fromNativeSeparators(zielOrdner), rahmen,
                         gefunden, &eintraege);
    });
}

void ZipKomponente::NeuAnlegen(const QString& archivPfad) {
    intern_->neu = archivPfad.isEmpty() ? QString() : Absolut(archivPfad);
}

bool ZipKomponente::Abgebrochen() const {
    return intern_->abbrechen.load();
}

void ZipKomponente::KennwortSetzen(const QString& kennwort) {
    intern_->Vergessen();
    intern_->kennwort = kennwort.toUtf8();
}

bool ZipKomponente::KennwortGesetzt() const {
    return !intern_->kennwort.isEmpty();
}

bool ZipKomponente::AendernAbweisen(const QString& archivPfad) {
    const QString datei = QFileInfo(archivPfad).fileName();
    if (Gerettet(archivPfad)) {
        Fragen::Aktuell().Hinweis(
            QStringLiteral("Das Archiv „%1“ ist beschädigt; seine Einträge wurden ohne sein "
                           "Inhaltsverzeichnis gefunden. In ein solches Archiv wird nichts "
                           "geschrieben.")
                .arg(datei),
            Programmtitel, MeldungsSymbol::Fehler);
        return true;
    }
    // Offsets read before another program rewrote the file would point
    // into other bytes now; a file put in its place keeps no inode, and no
    // write keeps the change time.
    if (intern_->gelistet == Absolut(archivPfad) &&
        !(Dateikennung::Von(archivPfad) == intern_->gelistetKennung)) {
        Fragen::Aktuell().Hinweis(
            QStringLiteral("Das Archiv „%1“ wurde seit dem Einlesen von einem anderen Programm "
                           "verändert. Es wird neu eingelesen; es wurde nichts geändert.")
                .arg(datei),
            Programmtitel, MeldungsSymbol::Warnung);
        return true;
    }
    return false;
}

bool ZipKomponente::ZipDelete(const QString& archivPfad, const QStringList& namen) {
    if (AendernAbweisen(archivPfad))
        return false;
    return Arbeiten(QStringLiteral("Einträge werden gelöscht …"), [&](Rahmen& rahmen) {
        return Loeschen(QDir::fromNativeSeparators(archivPfad), namen, rahmen);
    });
}

qint64 ZipKomponente::MitInhalt(const QStringList& alle, const QStringList& namen) {
    const std::vector<bool> getroffen = ::MitInhalt(alle, namen);
    return qint64(std::count(getroffen.begin(), getroffen.end(), true));
}

bool ZipKomponente::ZipRename(const QString& archivPfad, const QString& alterName,
                              const QString& neuerName) {
    if (AendernAbweisen(archivPfad))
        return false;
    return Arbeiten(QStringLiteral("Eintrag wird umbenannt …"), [&](Rahmen& rahmen) {
        return Umbenennen(QDir::fromNativeSeparators(archivPfad), alterName, neuerName, rahmen);
    });
}

bool ZipKomponente::ZipReplace(const QString& archivPfad, const QString& eintrag,
                               const QString& datei) {
    if (AendernAbweisen(archivPfad))
        return false;
    return Arbeiten(QStringLiteral("Eintrag wird aktualisiert …"), [&](Rahmen& rahmen) {
        return Ersetzen(QDir::fromNativeSeparators(archivPfad), eintrag, datei, rahmen);
    });
}

bool ZipKomponente::ZipTest(const QString& archivPfad) {
    const EintragsTabelle* gefunden = Gerettet(archivPfad) ? &Gefundene() : nullptr;
    Pruefung p;
    Arbeiten(QStringLiteral("Archiv wird geprüft …"), [&](Rahmen& rahmen) {
        p = ArchivPruefen(QDir::fromNativeSeparators(archivPfad), rahmen, gefunden);
        return true;
    });
    const QString datei = QFileInfo(archivPfad).fileName();
    const QLocale deutsch(QLocale::German, QLocale::Germany);
    const auto zahl = [&deutsch](qint64 n) { return deutsch.toString(n); };
    if (!p.gelesen) {
        Fragen::Aktuell().Hinweis(
            QStringLiteral("„%1“ kann nicht geprüft werden.\n\n%2").arg(datei, p.grund),
            Programmtitel, MeldungsSymbol::Fehler);
        return false;
    }
    if (p.abgebrochen) {
        Fragen::Aktuell().Hinweis(
            QStringLiteral("Die Prüfung von „%1“ wurde abgebrochen.").arg(datei), Programmtitel,
            MeldungsSymbol::Information);
        return false;
    }
    if (p.schaeden.isEmpty()) {
        QString text;
        if (p.eintraege == 0)
            text = QStringLiteral("Das Archiv „%1“ enthält keine Einträge.").arg(datei);
        else if (p.eintraege == 1)
            text = QStringLiteral("Der einzige Eintrag von „%1“ ist in Ordnung.").arg(datei);
        else
            text = QStringLiteral("Alle %1 Einträge von „%2“ sind in Ordnung.")
                       .arg(zahl(p.eintraege), datei);
        Fragen::Aktuell().Hinweis(text, Programmtitel, MeldungsSymbol::Information);
        return true;
    }
    const qint64 schlecht = qint64(p.schaeden.size());
    const QString einleitung =
        QStringLiteral("In „%1“ %2 %3 von %4 Einträgen beschädigt; %5 %6 in Ordnung:")
            .arg(datei, schlecht == 1 ? QStringLiteral("ist") : QStringLiteral("sind"),
                 zahl(schlecht), zahl(p.eintraege), zahl(p.inOrdnung),
                 p.inOrdnung == 1 ? QStringLiteral("ist") : QStringLiteral("sind"));
    Probleme probleme;
    for (const QString& zeile : p.schaeden)
        probleme.Allgemein(zeile);
    probleme.Melden(einleitung);
    return false;
}

void ZipKomponente::Abbrechen() {
    intern_->abbrechen = true;
}

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

struct Rahmen;
class EintragsTabelle;

// The parameters of the event ZipFileInformation, in their order. Sizes are
// 64-bit so that archives over 4 GiB list right.
struct ZipDateiInformation {
    QString Filename; // entry name, folder parts joined by "/"
    int ZipDay = 0;
    int ZipMonth = 0;
    int ZipYear = 0; // four digits
    int ZipHour = 0;
    int ZipMinute = 0;
    int ZipSecond = 0;
    QString ZipCRC32;     // eight upper-case hex digits
    int ZipSignature = 0; // signature of the central directory record
    int ZipVersion = 0;   // version needed to extract
    qint64 ZipCompressedSize = 0;
    qint64 ZipUncompressedSize = 0;
    int ZipRatio = 0;           // space saved in whole percent, 0 for an empty entry
    int ZipCompressionType = 0; // ZIP compression method number
    // Not a parameter of the event's own: the entry was found by the scan
    // of a damaged archive, and its data is cut off or damaged.
    bool Beschaedigt = false;
};

// The archive component: all reading and writing of ZIP archives. Every call
// is synchronous for its caller; its questions (overwrite, password) and its
// own German messages go through the question seam (common/fragen.h).
class ZipKomponente : public QObject {
    Q_OBJECT
public:
    explicit ZipKomponente(QObject* eltern = nullptr);
    ~ZipKomponente() override;

    // Reads the central directory of `archivPfad`; raises ZipFileInformation
    // once per entry in directory order before it returns. True when the
    // directory was read.
    bool ZipReadDirectory(const QString& archivPfad);
    // Why the last ZipReadDirectory returned false, in German (an archive
    // that is cut off or damaged, split over several files, or unreadable);
    // empty after one that succeeded.
    QString LeseFehler() const { return leseFehler_; }
    // After a ZipReadDirectory that failed: walks the local headers of
    // `archivPfad` (kopfsuche.h) and keeps the entries found, raising
    // nothing yet. Returns how many were found.
    //
    // The walk runs on a thread of its own; meanwhile the caller's thread
    // serves its events (timers, repaints, the progress window; the user's
    // input waits for the progress window, which is modal) and reports the
    // bytes of the file read as long work, stoppable through Abbrechen().
    // Stopped, it keeps the entries found so far. A walk that ended before
    // the file's end, stopped or at one of its bounds, is told to the user.
    qint64 EintraegeSuchen(const QString& archivPfad);
    // Whether the last walk of local headers ended on a stop request; its
    // entries are those found until then.
    bool SucheAbgebrochen() const;
    // From now on `archivPfad` is read from the entries that EintraegeSuchen
    // found, a damaged archive: ZipReadDirectory raises them, ZipExtract
    // takes them, adding to it is refused. Until ZipReadDirectory reads
    // another archive, or GerettetVergessen. It holds for the file at that
    // path now (device, inode, size, time of change): once another file is
    // there, or this one changed, the path is read as any other.
    void GefundeneNehmen(const QString& archivPfad);
    bool Gerettet(const QString& archivPfad) const;
    void GerettetVergessen();
    // The next add to `archivPfad` makes a new archive there, whatever is
    // at that path now (the "Neu" command over an existing file): the old
    // file, or a link, stays as it was until the new archive is complete,
    // and is then replaced. Until an add succeeds, another archive is read
    // or NeuAnlegen(QString()).
    void NeuAnlegen(const QString& archivPfad);
    // Refuses adding to an archive read from found entries, with the
    // component's message; true when refused.
    bool HinzufuegenAbweisen(const QString& archivPfad);
    // Figures of the directory read last.
    qint64 ZipFileCount() const { return anzahl_; }
    qint64 ZipTotalCompressed() const { return summeKomprimiert_; }
    qint64 ZipTotalUncompressed() const { return summeUnkomprimiert_; }

    // Adds the files of `quellOrdner` that match `dateiangabe` ("*.*", a mask,
    // or the name of one file or folder) to the archive `archivOrdner` +
    // `archivDatei`, creating it when missing; `optionen` "-r" takes the
    // matching files of every folder below too.
    bool ZipCompress(const QString& quellOrdner, const QString& dateiangabe,
                     const QString& archivOrdner, const QString& archivDatei,
                     const QString& optionen);
    // Adds the files and folders named by full paths, each under its own name
    // (a folder with everything below it), to `archivOrdner` + `archivDatei`
    // in one writing of the archive; what a drop onto the window brings.
    bool ZipCompressPfade(const QStringList& pfade, const QString& archivOrdner,
                          const QString& archivDatei);
    // Extracts "*.*" (every entry) or the one entry named exactly so into
    // `zielOrdner` (with or without a trailing separator), creating folders.
    bool ZipExtract(const QString& archivPfad, const QString& eintragsangabe,
                    const QString& zielOrdner, const QString& optionen);
    // Extracts the entries named in `eintraege` into `zielOrdner` in one
    // run: each name is an entry's name, never a pattern ("*.*" included);
    // the entries are written in the order of the list (the entries of one
    // name in directory order), each once. One password question, one
    // "replace all" answer, one stop request and one closing message serve
    // the whole list; a name no entry has is named in that message.
    bool ZipExtractAuswahl(const QString& archivPfad, const QStringList& eintraege,
                           const QString& zielOrdner);
    // Whether the last add or extract ended on a stop request (Abbrechen).
    bool Abgebrochen() const;

    // Deletes the entries of the names `namen` from the archive, a folder
    // entry's ("Bilder/") with everything below it. Refused with a German
    // message: an archive read from found entries, a read-only file or
    // folder, and an archive changed since it was listed (the caller reads
    // it again then). True when the archive was written.
    bool ZipDelete(const QString& archivPfad, const QStringList& namen);
    // How many of the entries `alle` (in directory order) a delete of
    // `namen` takes away.
    static qint64 MitInhalt(const QStringList& alle, const QStringList& namen);
    // Gives the entry `alterName` the name `neuerName` (a folder entry's
    // takes everything below it along); refused as ZipDelete, and for a
    // name that must not be written or is taken.
    bool ZipRename(const QString& archivPfad, const QString& alterName, const QString& neuerName);
    // Puts the file `datei` in place of the entry `eintrag`, which keeps its
    // name, place, method and encryption (the password set, else asked for);
    // refused as ZipDelete. True when the archive was written.
    bool ZipReplace(const QString& archivPfad, const QString& eintrag, const QString& datei);
    // Decodes and checks every entry without writing anything and shows
    // the result; true when every entry is in order.
    bool ZipTest(const QString& archivPfad);

    // The password that adding encrypts new entries with (AES-256) from
    // now on; empty: none. Held in memory only: never written to the
    // settings, a file or a log.
    void KennwortSetzen(const QString& kennwort);
    bool KennwortGesetzt() const;

    // Stored settings: "cpuusage" bounds the worker threads of one call,
    // "auto" asks the host to show the component's progress.
    int cpuusage = 4;
    bool autoFortschritt = true;

public slots:
    // Asks a running extraction to stop after the current piece of work; a
    // file left incomplete is removed.
    void Abbrechen();

signals:
    void ZipFileInformation(const ZipDateiInformation& info);
    // Before the first ZipFileInformation of a listing: how many entries the
    // archive announces and the size of its directory in bytes, so that a
    // receiver can make room once.
    void VerzeichnisBeginnt(qint64 anzahl, qint64 verzeichnisGroesse);
    // Progress of a long add or extract: `erledigt` of `gesamt` bytes, the
    // entry being worked on. Emitted on the caller's thread.
    void Fortschritt(qint64 erledigt, qint64 gesamt, const QString& eintrag);
    // A long add or extract begins (`abbrechbar`: Abbrechen() is honoured)
    // and ends.
    void ArbeitBeginnt(const QString& titel, bool abbrechbar);
    void ArbeitEndet();

private:
    // The entries found for the damaged archive in use, searched again
    // when the file has changed since.
    const EintragsTabelle& Gefundene();
    // Walks the local headers of `pfad` off the caller's thread and keeps
    // what it finds (EintraegeSuchen).
    void KoepfeSuchen(const QString& pfad);
    // Refuses changing the archive with a German message when it was read
    // from found entries or changed on disk since its listing; true when
    // refused.
    bool AendernAbweisen(const QString& archivPfad);
    // Runs one add or extract with its stop flag, thread bound and progress.
    bool Arbeiten(const QString& titel, const std::function<bool(Rahmen&)>& arbeit);

    QString leseFehler_;
    qint64 anzahl_ = 0;
    qint64 summeKomprimiert_ = 0;
    qint64 summeUnkomprimiert_ = 0;
    struct Intern;
    std::unique_ptr<Intern> intern_;
};

/*
 * Adds files to a ZIP archive. Packen first checks the target: it must be missing, empty, or have
 * a readable central directory. A Sammler then walks the source folder with lstat and collects
 * what to add in a list of Quelle records. The archive's own device and inode are passed to the
 * Sammler so the archive cannot add itself. Hinzufuegen then registers each source with libzip,
 * and zip_close does the actual writing with progress and cancel callbacks. Every skipped entry is
 * recorded in one Probleme, which is reported at the end.
 */
#include "packen.h"

#include "maske.h"
#include "verzeichnislesen.h"
#include "zipfehler.h"

#include <zip.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Quelle {
    // The full path used for the POSIX calls; `st` comes from lstat, so a link describes itself
    // and not its target.
    QString pfad;        // on disk
    QString eintrag;     // name in the archive, "/" between folder parts
    struct stat st {};
};

// POSIX calls need the path in the local 8-bit file name encoding, not as a QString.
QByteArray Kodiert(const QString& p) { return QFile::encodeName(p); }

// Gathers what is to be added. Links are taken as links (like `zip -y`) and
// never followed, so a link cycle cannot make the walk loop. Hidden files
// are taken like all others: a user adding a folder expects all of it.
class Sammler {
public:
    // `archiv` is only compared when `archivDa` is true, because it is zero-initialised when the
    // archive does not exist yet.
    Sammler(const QString& basis, const struct stat& archiv, bool archivDa, Probleme& probleme)
        : basis_(basis), archiv_(archiv), archivDa_(archivDa), probleme_(probleme) {}

    // Filled in walk order; a folder's own entry always comes before its contents.
    std::vector<Quelle> quellen;

    // `relativ`: path below the source folder ("" for the folder itself).
    void Ordner(const QString& relativ, const QString* maske, bool rekursiv) {
        // `basis_` has its trailing slashes removed by Packen, so joining with "/" never gives
        // "//".
        const QString pfad = relativ.isEmpty() ? basis_ : basis_ + u'/' + relativ;
        QDir dir(pfad);
        // Hidden and system entries are included; NoDotAndDotDot keeps the walk from revisiting
        // "." and ".."; sorting by name makes the order repeatable.
        const QStringList namen = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot,
                                                QDir::Name);
        for (const QString& name : namen) {
            const QString rel = relativ.isEmpty() ? name : relativ + u'/' + name;
            struct stat st;
            // If one entry cannot be examined, it is recorded and the rest of the folder is still
            // gathered.
            if (::lstat(Kodiert(basis_ + u'/' + rel).constData(), &st) != 0) {
                probleme_.Hinzu(rel, SystemGrund(errno));
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                // Without recursion, subfolders are left out entirely, even with no mask.
                if (!rekursiv)
                    continue;
                // Example: folder "a" is pushed at index `vorher`. If the recursive call adds
                // nothing, the size is still vorher + 1 and the entry is removed again. A kept
                // subfolder counts as something below.
                const std::size_t vorher = quellen.size();
                quellen.push_back({basis_ + u'/' + rel, rel + u'/', st});
                Ordner(rel, maske, true);
                // With a mask, a folder is stored only when something below matched.
                if (maske && quellen.size() == vorher + 1)
                    quellen.pop_back();
                continue;
            }
            // The mask is matched against the bare name, not the relative path.
            if (maske && !PasstZuMaske(name, *maske))
                continue;
            Datei(basis_ + u'/' + rel, rel, st);
        }
    }

    void Datei(const QString& pfad, const QString& eintrag, const struct stat& st) {
        if (archivDa_ && st.st_dev == archiv_.st_dev && st.st_ino == archiv_.st_ino)
            return; // the archive never adds itself
        if (S_ISREG(st.st_mode)) {
            // A regular file is opened and closed at once only to see whether it can be read. An
            // unreadable file is then reported here and left out, instead of failing later in
            // zip_close.
            const int fd = ::open(Kodiert(pfad).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                probleme_.Hinzu(eintrag, SystemGrund(errno));
                return;
            }
            ::close(fd);
        } else if (!S_ISLNK(st.st_mode)) {
            // Devices, pipes and sockets are refused; links are kept as links.
            probleme_.Hinzu(eintrag, QStringLiteral("Keine gewöhnliche Datei; nicht hinzugefügt."));
            return;
        }
        quellen.push_back({pfad, eintrag, st});
    }

private:
    QString basis_;
    struct stat archiv_;
    bool archivDa_;
    Probleme& probleme_;
};

struct Hinzufuegen {
    zip_t* za;
    Probleme& probleme;

    // Index of an entry of this name, to replace it; -1 when none.
    zip_int64_t Finden(const QByteArray& name) const {
        // Stored names are decoded by libzip's guess, so an entry stored without the UTF-8 flag is
        // still found and replaced.
        return zip_name_locate(za, name.constData(), ZIP_FL_ENC_GUESS);
    }

    // Under libzip's ownership rule a source passes to the archive only on success, so on failure
    // it is freed here.
    zip_int64_t Quelle(const QByteArray& name, zip_source_t* q, const QString& eintrag) {
        zip_int64_t index = Finden(name);
        if (index >= 0) {
            if (zip_file_replace(za, zip_uint64_t(index), q, ZIP_FL_ENC_UTF_8) != 0) {
                zip_source_free(q);
                probleme.Hinzu(eintrag, ZipFehler::AusArchiv(za).Grund());
                return -1;
            }
        } else {
            index = zip_file_add(za, name.constData(), q, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(q);
                probleme.Hinzu(eintrag, ZipFehler::AusArchiv(za).Grund());
                return -1;
            }
        }
        return index;
    }

    void Attribute(zip_int64_t index, const struct stat& st) {
        // The Unix mode, including its type bits, goes in the high 16 bits of the external
        // attributes.
        zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(st.st_mode & 0xFFFF) << 16);
        zip_file_set_mtime(za, zip_uint64_t(index), st.st_mtime, 0);
    }

    bool Eintrag(const ::Quelle& q) {
        const QByteArray name = q.eintrag.toUtf8();
        zip_int64_t index = -1;
        if (S_ISDIR(q.st.st_mode)) {
            // A folder entry that already exists is kept as it is and only gets new attributes.
            index = Finden(name);
            if (index < 0)
                index = zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                probleme.Hinzu(q.eintrag, ZipFehler::AusArchiv(za).Grund());
                return false;
            }
        } else if (S_ISLNK(q.st.st_mode)) {
            char ziel[4096];
            const ssize_t n = ::readlink(Kodiert(q.pfad).constData(), ziel, sizeof ziel);
            // readlink does not add a terminator. A result filling the whole buffer may be cut
            // off, so it is refused as too long.
            if (n <= 0 || std::size_t(n) >= sizeof ziel) {
                probleme.Hinzu(q.eintrag, SystemGrund(n < 0 ? errno : ENAMETOOLONG));
                return false;
            }
            // The target is copied to the heap because libzip reads the buffer later, at
            // zip_close, and frees it itself (the last argument is 1).
            void* kopie = std::malloc(std::size_t(n));
            if (!kopie)
                return false;
            std::memcpy(kopie, ziel, std::size_t(n));
            zip_source_t* quelle = zip_source_buffer(za, kopie, zip_uint64_t(n), 1);
            if (!quelle) {
                std::free(kopie);
                probleme.Hinzu(q.eintrag, ZipFehler::AusArchiv(za).Grund());
                return false;
            }
            index = Quelle(name, quelle, q.eintrag);
            if (index >= 0)
                zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
        } else {
            zip_error_t fehler;
            zip_error_init(&fehler);
            // Offset 0 and length -1 mean the whole file. Its contents are read only when
            // zip_close writes.
            zip_source_t* quelle = zip_source_file_create(Kodiert(q.pfad).constData(), 0, -1, &fehler);
            if (!quelle) {
                probleme.Hinzu(q.eintrag, ZipFehler::Aus(&fehler).Grund());
                zip_error_fini(&fehler);
                return false;
            }
            zip_error_fini(&fehler);
            index = Quelle(name, quelle, q.eintrag);
        }
        if (index < 0)
            return false;
        Attribute(index, q.st);
        return true;
    }
};

struct Fortschrittsdaten {
    Rahmen* rahmen;
    // The sum of the sizes of the regular files actually added.
    qint64 gesamt;
};

// Example: with gesamt 2000 and anteil 0.25, 500 of 2000 is reported.
void FortschrittMelden(zip_t*, double anteil, void* daten) {
    auto* f = static_cast<Fortschrittsdaten*>(daten);
    if (f->rahmen->fortschritt)
        f->rahmen->fortschritt(qint64(anteil * double(f->gesamt)), f->gesamt, QString());
}

int AbbruchFragen(zip_t*, void* daten) {
    // A nonzero return makes libzip stop zip_close.
    return static_cast<Fortschrittsdaten*>(daten)->rahmen->abgebrochen() ? 1 : 0;
}

} // namespace

bool Packen(const QString& quellOrdner, const QString& angabe, const QString& archivPfad,
            const QString& optionen, Rahmen& rahmen) {
    Probleme probleme;
    const QString einleitungFehler =
        QStringLiteral("Beim Hinzufügen zu „%1“ sind nicht alle Dateien aufgenommen worden:").arg(archivPfad);
    const QString unveraendert =
        QStringLiteral("Das Archiv „%1“ wurde nicht verändert:").arg(archivPfad);

    QString basis = quellOrdner;
    // Trailing slashes are removed, but a lone "/" stays the root.
    while (basis.size() > 1 && basis.endsWith(u'/'))
        basis.chop(1);
    // "-r" may appear anywhere among the space-separated options, in any case.
    const bool rekursiv = optionen.split(u' ', Qt::SkipEmptyParts).contains(QLatin1String("-r"), Qt::CaseInsensitive);

    // The archive: new, empty (0 bytes: made fresh), or a readable ZIP archive.
    struct stat archivSt {};
    const QByteArray archivName = Kodiert(archivPfad);
    const bool archivDa = ::stat(archivName.constData(), &archivSt) == 0;
    // ZIP_EXCL makes zip_open fail if a file appeared at that path after the stat.
    int oeffnen = ZIP_CREATE | ZIP_EXCL;
    if (archivDa) {
        if (!S_ISREG(archivSt.st_mode)) {
            probleme.Allgemein(QStringLiteral("Das Ziel ist keine Datei."));
            probleme.Melden(unveraendert);
            return false;
        }
        if (archivSt.st_size == 0) {
            // An empty file has no directory to read, so it is overwritten as a new archive.
            oeffnen = ZIP_CREATE | ZIP_TRUNCATE;
        } else {
            // The callback ignores each entry; only whether the whole directory can be read
            // matters.
            const auto gelesen = ZentralverzeichnisLesen(archivPfad, [](const ZentralEintrag&) {});
            if (!gelesen.ok()) {
                probleme.Allgemein(QStringLiteral("Die Datei ist kein lesbares ZIP-Archiv und bleibt, wie sie ist."));
                probleme.Melden(unveraendert);
                return false;
            }
            oeffnen = 0;
        }
    }

    Sammler sammler(basis, archivSt, archivDa, probleme);
    if (!IstMaske(angabe) && !angabe.isEmpty()) {
        const QString pfad = basis + u'/' + angabe;
        struct stat st;
        // A named folder is taken with everything in it, whether or not "-r" was given.
        if (::lstat(Kodiert(pfad).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // A folder named on its own: it and everything in it.
            sammler.quellen.push_back({pfad, angabe + u'/', st});
            sammler.Ordner(angabe, nullptr, true);
        } else if (rekursiv) {
            // With "-r", a plain name is searched for through the whole tree as a mask.
            sammler.Ordner(QString(), &angabe, true);
        } else if (::lstat(Kodiert(pfad).constData(), &st) == 0) {
            sammler.Datei(pfad, angabe, st);
        } else {
            probleme.Hinzu(angabe, SystemGrund(errno));
        }
    } else {
        // "*.*" and "*" take every name; folders are then stored even when empty.
        const bool alles = angabe == QLatin1String("*.*") || angabe == QLatin1String("*");
        sammler.Ordner(QString(), alles ? nullptr : &angabe, rekursiv);
    }

    int fehlercode = 0;
    zip_t* za = zip_open(archivName.constData(), oeffnen, &fehlercode);
    if (!za) {
        probleme.Allgemein(ZipFehler::AusCode(fehlercode).Grund());
        probleme.Melden(unveraendert);
        return false;
    }
    Hinzufuegen hinzu{za, probleme};
    qint64 gesamt = 0;
    for (const Quelle& q : sammler.quellen) {
        // Only entries libzip accepted add to the total; folders and links add no size.
        if (hinzu.Eintrag(q) && S_ISREG(q.st.st_mode))
            gesamt += q.st.st_size;
    }

    Fortschrittsdaten daten{&rahmen, gesamt};
    // The progress callback is called at most once for each 0.1 % of change.
    zip_register_progress_callback_with_state(za, 0.001, FortschrittMelden, nullptr, &daten);
    zip_register_cancel_callback_with_state(za, AbbruchFragen, nullptr, &daten);

    // libzip writes the whole new archive to a temporary file beside the old
    // one and renames it over the old one only when complete.
    if (zip_close(za) != 0) {
        const ZipFehler fehler = ZipFehler::AusArchiv(za);
        zip_discard(za);
        // A cancel leaves the old archive as it was and reports nothing.
        if (fehler.code == ZIP_ER_CANCELLED)
            return false;
        probleme.Allgemein(fehler.Grund());
        probleme.Melden(unveraendert);
        return false;
    }
    // Any problems gathered while collecting or adding are reported; the call succeeds only if
    // there were none.
    probleme.Melden(einleitungFehler);
    return probleme.leer();
}

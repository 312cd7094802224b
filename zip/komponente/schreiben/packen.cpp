#include "zip/komponente/schreiben/packen.h"

#include "zip/komponente/kleinendian.h"

#include "zip/komponente/eintragspfad.h"
#include "zip/komponente/lokalerkopf.h"
#include "zip/komponente/maske.h"
#include "zip/komponente/schreiben/libzipziel.h"
#include "zip/komponente/schreiben/neuesarchiv.h"
#include "zip/komponente/schreiben/presse.h"
#include "zip/komponente/sicherschreiben.h"
#include "zip/komponente/verzeichnislesen.h"
#include "zip/komponente/zipfehler.h"

#include <libdeflate.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Quelle {
    QString pfad;    // on disk
    QString eintrag; // name in the archive, "/" between folder parts
    struct stat st {};
};

QByteArray Kodiert(const QString& p) {
    return QFile::encodeName(p);
}

// Why an entry name must not be written, or empty: a name that would climb
// out of the target folder when extracted (".." under "/" or "\" as the
// separator), an absolute name or a drive letter. Readers that take "\" as
// a separator (ours included) would read "a\..\..\x" as climbing.
QString NameUnzulaessig(const QString& eintrag) {
    const EintragsPfad pfad = PfadFuerEintrag(eintrag);
    return pfad.gueltig() ? QString() : QStringLiteral("nicht hinzugefügt. ") + pfad.fehler;
}

// Gathers what is to be added. Links are taken as links (like `zip -y`) and
// never followed, so a link cycle cannot make the walk loop and the walk
// never leaves the source folder: each folder is opened level by level from
// the source folder, never through a link, and what is in it is looked at
// through that handle (a folder exchanged for a link meanwhile ends the walk
// there). Hidden files are taken like all others: a user adding a folder
// expects all of it.
class Sammler {
public:
    Sammler(const QString& basis, const struct stat& archiv, bool archivDa, Probleme& probleme)
        : basis_(basis), archiv_(archiv), archivDa_(archivDa), probleme_(probleme) {}

    std::vector<Quelle> quellen;

    // The folder `teile` below the source folder, opened without following
    // a link on the way; -1 with errno (ELOOP: a part is a link).
    int OrdnerOeffnen(const QStringList& teile) const {
        // An empty source folder stands for the root (Benannt of "/name").
        int fd = ::open(basis_.isEmpty() ? "/" : Kodiert(basis_).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const QString& teil : teile) {
            if (fd < 0)
                break;
            const int naechster = ::openat(fd, Kodiert(teil).constData(),
                                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int nummer = errno;
            ::close(fd);
            fd = naechster;
            errno = nummer;
        }
        return fd;
    }

    // What is at `relativ` below the source folder, the last part not
    // followed either; false with errno.
    bool Nachsehen(const QString& relativ, struct stat& st) const {
        QStringList teile = relativ.split(u'/', Qt::SkipEmptyParts);
        if (teile.isEmpty()) {
            errno = ENOENT;
            return false;
        }
        const QString name = teile.takeLast();
        const int fd = OrdnerOeffnen(teile);
        if (fd < 0)
            return false;
        const bool ok = ::fstatat(fd, Kodiert(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        const int nummer = errno;
        ::close(fd);
        errno = nummer;
        return ok;
    }

    // `relativ`: path below the source folder ("" for the folder itself).
    void Ordner(const QString& relativ, const QString* maske, bool rekursiv) {
        struct Gefunden {
            QString name;
            struct stat st;
        };
        std::vector<Gefunden> gefunden;
        {
            const int fd = OrdnerOeffnen(relativ.split(u'/', Qt::SkipEmptyParts));
            DIR* ordner = fd >= 0 ? ::fdopendir(fd) : nullptr;
            if (!ordner) {
                const int nummer = errno;
                if (fd >= 0)
                    ::close(fd);
                probleme_.Hinzu(relativ.isEmpty() ? basis_ : relativ, SystemGrund(nummer));
                return;
            }
            while (const dirent* e = ::readdir(ordner)) {
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                    continue;
                Gefunden g{QFile::decodeName(e->d_name), {}};
                if (::fstatat(fd, e->d_name, &g.st, AT_SYMLINK_NOFOLLOW) != 0) {
                    probleme_.Hinzu(relativ.isEmpty() ? g.name : relativ + u'/' + g.name,
                                    SystemGrund(errno));
                    continue;
                }
                gefunden.push_back(std::move(g));
            }
            ::closedir(ordner);
        }
        std::sort(gefunden.begin(), gefunden.end(),
                  [](const Gefunden& a, const Gefunden& b) { return a.name < b.name; });
        for (const Gefunden& g : gefunden) {
            const QString rel = relativ.isEmpty() ? g.name : relativ + u'/' + g.name;
            if (S_ISDIR(g.st.st_mode)) {
                if (!rekursiv)
                    continue;
                if (const QString grund = NameUnzulaessig(rel + u'/'); !grund.isEmpty()) {
                    probleme_.Hinzu(rel, grund); // and nothing below it
                    continue;
                }
                const std::size_t vorher = quellen.size();
                quellen.push_back({basis_ + u'/' + rel, rel + u'/', g.st});
                Ordner(rel, maske, true);
                // With a mask, a folder is stored only when something below matched.
                if (maske && quellen.size() == vorher + 1)
                    quellen.pop_back();
                continue;
            }
            if (maske && !PasstZuMaske(g.name, *maske))
                continue;
            Datei(basis_ + u'/' + rel, rel, g.st);
        }
    }

    void Datei(const QString& pfad, const QString& eintrag, const struct stat& st) {
        if (archivDa_ && st.st_dev == archiv_.st_dev && st.st_ino == archiv_.st_ino)
            return; // the archive never adds itself
        if (const QString grund = NameUnzulaessig(eintrag); !grund.isEmpty()) {
            probleme_.Hinzu(eintrag, grund);
            return;
        }
        if (S_ISREG(st.st_mode)) {
            // A file that cannot be read is left out and named; the rare one
            // that turns unreadable after this check fails the add later.
            if (::faccessat(AT_FDCWD, Kodiert(pfad).constData(), R_OK, AT_EACCESS) != 0) {
                probleme_.Hinzu(eintrag, SystemGrund(errno));
                return;
            }
        } else if (!S_ISLNK(st.st_mode)) {
            probleme_.Hinzu(eintrag, QStringLiteral("Keine gewöhnliche Datei; nicht hinzugefügt."));
            return;
        }
        quellen.push_back({pfad, eintrag, st});
    }

    // `name` in the folder `basis`, stored under its own name: a folder as
    // "name/" with everything below it, anything else as "name".
    void Benannt(const QString& basis, const QString& name) {
        basis_ = basis;
        const QString pfad = basis_ + u'/' + name;
        struct stat st;
        if (::lstat(Kodiert(pfad).constData(), &st) != 0) {
            probleme_.Hinzu(name, SystemGrund(errno));
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            Datei(pfad, name, st);
            return;
        }
        if (const QString grund = NameUnzulaessig(name + u'/'); !grund.isEmpty()) {
            probleme_.Hinzu(name, grund); // and nothing below it
            return;
        }
        quellen.push_back({pfad, name + u'/', st});
        Ordner(name, nullptr, true);
    }

private:
    QString basis_;
    struct stat archiv_;
    bool archivDa_;
    Probleme& probleme_;
};

// The extended timestamp field (0x5455) holding the time of last change
// alone, in UTC seconds: readers take it over the DOS date and time, which
// have two-second steps and no time zone. Its data are the same in the
// local header and in the directory. Empty for a time its signed 32 bits
// cannot hold.
constexpr std::uint16_t ExtraZeitstempel = 0x5455;
constexpr std::uint16_t ExtraNtfs = 0x000a;
std::string ZeitstempelDaten(std::time_t zeit) {
    if (zeit < INT32_MIN || zeit > INT32_MAX)
        return {};
    const auto t = std::uint32_t(std::int32_t(zeit));
    return {char(1), char(t & 0xFF), char((t >> 8) & 0xFF), char((t >> 16) & 0xFF), char(t >> 24)};
}

// A large file whose bytes look already compressed is stored: deflate
// would make it a little larger, at the cost of a core.
bool Speichern(const Quelle& q) {
    if (!S_ISREG(q.st.st_mode) || std::uint64_t(q.st.st_size) <= StueckGroesse)
        return false;
    const int fd = QuelleOeffnen(q.pfad, q.st.st_dev, q.st.st_ino);
    if (fd < 0)
        return false; // the workers report it
    const bool ja = DateiSiehtVerdichtetAus(fd, std::uint64_t(q.st.st_size));
    ::close(fd);
    return ja;
}

struct Hinzufuegen {
    zip_t* za;
    Probleme& probleme;
    Presse* presse = nullptr;
    // The old entries by name as the listing shows them (in their archive's
    // code page, which libzip does not know), to their index.
    const QHash<QString, zip_int64_t>* alte = nullptr;

    // Index of an entry of this name, to replace it; -1 when none.
    zip_int64_t Finden(const QString& eintrag, const QByteArray& name) const {
        if (alte) {
            const auto it = alte->constFind(eintrag);
            if (it != alte->cend())
                return *it;
        }
        return zip_name_locate(za, name.constData(), ZIP_FL_ENC_GUESS);
    }

    zip_int64_t Quelle(const QByteArray& name, zip_source_t* q, const QString& eintrag) {
        zip_int64_t index = Finden(eintrag, name);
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
        const auto i = zip_uint64_t(index);
        zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(st.st_mode & 0xFFFF) << 16);
        zip_file_set_mtime(za, i, st.st_mtime, 0);
        // A replaced entry keeps the fields of the old one: its times go,
        // or readers would show the old time.
        constexpr zip_flags_t Beide = ZIP_FL_LOCAL | ZIP_FL_CENTRAL;
        for (zip_uint16_t id : {ExtraZeitstempel, ExtraNtfs})
            if (zip_file_extra_fields_count_by_id(za, i, id, Beide) > 0)
                zip_file_extra_field_delete_by_id(za, i, id, ZIP_EXTRA_FIELD_ALL, Beide);
        const std::string zeit = ZeitstempelDaten(st.st_mtime);
        if (!zeit.empty())
            zip_file_extra_field_set(za, i, ExtraZeitstempel, ZIP_EXTRA_FIELD_NEW,
                                     reinterpret_cast<const zip_uint8_t*>(zeit.data()),
                                     zip_uint16_t(zeit.size()), Beide);
    }

    bool Eintrag(const ::Quelle& q) {
        const QByteArray name = q.eintrag.toUtf8();
        zip_int64_t index = -1;
        if (S_ISDIR(q.st.st_mode)) {
            index = Finden(q.eintrag, name);
            if (index < 0)
                index = zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                probleme.Hinzu(q.eintrag, ZipFehler::AusArchiv(za).Grund());
                return false;
            }
        } else if (S_ISLNK(q.st.st_mode)) {
            char ziel[4096];
            const ssize_t n = ::readlink(Kodiert(q.pfad).constData(), ziel, sizeof ziel);
            if (n <= 0 || std::size_t(n) >= sizeof ziel) {
                probleme.Hinzu(q.eintrag, SystemGrund(n < 0 ? errno : ENAMETOOLONG));
                return false;
            }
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
        } else if (presse && q.st.st_size > 0) {
            const std::size_t nummer = presse->pakete.size();
            presse->pakete.push_back({});
            Paket& paket = presse->pakete.back();
            paket.pfad = q.pfad;
            paket.eintrag = q.eintrag;
            paket.groesse = std::uint64_t(q.st.st_size);
            paket.zeit = q.st.st_mtime;
            paket.geraet = q.st.st_dev;
            paket.inode = q.st.st_ino;
            paket.speichern = Speichern(q);
            zip_source_t* quelle = presse->Quelle(za, nummer);
            if (!quelle) {
                presse->Zuruecknehmen();
                probleme.Hinzu(q.eintrag, ZipFehler::AusArchiv(za).Grund());
                return false;
            }
            index = Quelle(name, quelle, q.eintrag);
            if (index < 0) {
                presse->Zuruecknehmen();
                return false;
            }
            paket.index = zip_uint64_t(index);
            if (paket.speichern)
                zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
        } else {
            // Empty: libzip reads it while writing.
            const int fd = QuelleOeffnen(q.pfad, q.st.st_dev, q.st.st_ino);
            FILE* datei = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
            if (!datei) {
                const int nummer = errno;
                if (fd >= 0)
                    ::close(fd);
                probleme.Hinzu(q.eintrag, SystemGrund(nummer));
                return false;
            }
            zip_error_t fehler;
            zip_error_init(&fehler);
            zip_source_t* quelle = zip_source_filep_create(datei, 0, -1, &fehler);
            if (!quelle) {
                std::fclose(datei);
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
    qint64 gesamt;
};

int AbbruchFragen(zip_t*, void* daten) {
    return static_cast<Fortschrittsdaten*>(daten)->rahmen->abgebrochen() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Appending new names to a well-formed archive without libzip: the bytes of
// the old entries and of the old directory are copied as they are (with
// copy_file_range where the file system can), the new entries are written
// after the old data, their records after the old directory. libzip would
// read and rewrite every record and copy every entry through a small buffer.

constexpr std::uint32_t SigLokal = 0x04034b50;
constexpr std::uint32_t SigZentralSatz = 0x02014b50;
constexpr std::uint32_t SigEndeSatz = 0x06054b50;

inline void Setze16(std::string& b, std::uint16_t v) {
    b.push_back(char(v & 0xFF));
    b.push_back(char(v >> 8));
}
inline void Setze32(std::string& b, std::uint32_t v) {
    Setze16(b, std::uint16_t(v & 0xFFFF));
    Setze16(b, std::uint16_t(v >> 16));
}

// What the directory walk learns about the old entries.
struct Bestand {
    // Hashes of the old names, sorted by Ordnen. A new name whose hash is
    // among them is taken for an existing one: the rare false match only
    // sends the add down libzip's path, which compares the names themselves.
    std::vector<std::size_t> namen;
    QStringList reihe; // the names in directory order
    bool verschluesselt = false;
    bool kopfBeiNull = false;
    // The entry whose local header lies last: its data ends the data region.
    std::uint64_t letzterKopf = 0;
    std::uint64_t letzteLaenge = 0;
    std::uint16_t letzteFlags = 0;
    bool gesehen = false;

    void Nehmen(const ZentralEintrag& e) {
        namen.push_back(qHash(e.name));
        reihe.append(e.name);
        verschluesselt = verschluesselt || e.verschluesselt();
        kopfBeiNull = kopfBeiNull || e.lokalerKopf == 0;
        if (!gesehen || e.lokalerKopf >= letzterKopf) {
            gesehen = true;
            letzterKopf = e.lokalerKopf;
            letzteLaenge = e.komprimiert;
            letzteFlags = e.flags;
        }
    }
    void Ordnen() { std::sort(namen.begin(), namen.end()); }
    bool Enthaelt(const QString& name) const {
        return std::binary_search(namen.begin(), namen.end(), qHash(name));
    }
};

// The DOS date and time libzip stores for a modification time.
void DosZeit(std::time_t t, std::uint16_t& zeit, std::uint16_t& datum) {
    struct tm tm {};
    if (!::localtime_r(&t, &tm)) {
        zeit = 0;
        datum = (1 << 5) | 1;
        return;
    }
    if (tm.tm_year < 80)
        tm.tm_year = 80;
    datum = std::uint16_t(((tm.tm_year + 1900 - 1980) << 9) + ((tm.tm_mon + 1) << 5) + tm.tm_mday);
    zeit = std::uint16_t((tm.tm_hour << 11) + (tm.tm_min << 5) + (tm.tm_sec >> 1));
}

// Sequential writing of the new file with a large buffer; the first error
// is kept in `fehler`.
class Schreiber {
public:
    explicit Schreiber(int fd) : fd_(fd) { puffer_.reserve(Groesse); }
    int fehler = 0;
    std::uint64_t position = 0;

    bool Schreiben(const void* daten, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(daten);
        if (puffer_.size() + n > Groesse && !Leeren())
            return false;
        if (n >= Groesse)
            return Direkt(p, n);
        puffer_.insert(puffer_.end(), p, p + n);
        position += n;
        return true;
    }
    bool Leeren() {
        if (fehler)
            return false;
        const bool ok = Roh(puffer_.data(), puffer_.size());
        puffer_.clear();
        return ok;
    }
    // Copies [von, von + n) of `quelle` behind what is written.
    bool Kopieren(int quelle, std::uint64_t von, std::uint64_t n, Rahmen& rahmen) {
        if (!Leeren())
            return false;
        loff_t lesen = loff_t(von);
        std::uint64_t rest = n;
        bool kernel = true;
        while (rest > 0) {
            if (rahmen.abgebrochen()) {
                fehler = ECANCELED;
                return false;
            }
            const std::size_t stueck =
                std::size_t(std::min<std::uint64_t>(rest, std::uint64_t(64) << 20));
            if (kernel) {
                const ssize_t k = ::copy_file_range(quelle, &lesen, fd_, nullptr, stueck, 0);
                if (k > 0) {
                    rest -= std::uint64_t(k);
                    position += std::uint64_t(k);
                    continue;
                }
                if (k < 0 && errno == EINTR)
                    continue;
                if (k < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                              errno == EOPNOTSUPP || errno == EBADF)) {
                    kernel = false; // read and write below
                    continue;
                }
                fehler = k == 0 ? EIO : errno;
                return false;
            }
            puffer_.resize(std::min<std::size_t>(stueck, Groesse));
            if (!GanzLesen(quelle, std::uint64_t(lesen), puffer_.size(), puffer_.data())) {
                fehler = errno;
                puffer_.clear();
                return false;
            }
            lesen += loff_t(puffer_.size());
            rest -= puffer_.size();
            position += puffer_.size();
            if (!Leeren())
                return false;
        }
        return true;
    }

    // Puts `n` bytes at `stelle`, in what is already written.
    bool Nachtragen(std::uint64_t stelle, const void* daten, std::size_t n) {
        return Leeren() && Roh(static_cast<const unsigned char*>(daten), n, std::int64_t(stelle));
    }

private:
    static constexpr std::size_t Groesse = std::size_t(1) << 20;
    bool Direkt(const unsigned char* p, std::size_t n) {
        if (!Roh(p, n))
            return false;
        position += n;
        return true;
    }
    // Writes at the file's position, or at `stelle` when one is given.
    bool Roh(const unsigned char* p, std::size_t n, std::int64_t stelle = -1) {
        while (n > 0) {
            const ssize_t k = stelle < 0 ? ::write(fd_, p, n) : ::pwrite(fd_, p, n, off_t(stelle));
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0) {
                fehler = k == 0 ? EIO : errno;
                return false;
            }
            p += k;
            n -= std::size_t(k);
            if (stelle >= 0)
                stelle += k;
        }
        return true;
    }
    int fd_;
    std::vector<unsigned char> puffer_;
};

enum class Anhang { NichtMoeglich, Erledigt, Fehlgeschlagen, Abgebrochen };

struct Neuer {
    const Quelle* quelle = nullptr;
    QByteArray name;
    std::size_t paket = SIZE_MAX; // compressed by the workers
    QByteArray linkZiel;
    std::uint16_t methode = 0;
    std::uint32_t crc = 0;
    std::uint64_t komprimiert = 0;
    std::uint64_t groesse = 0;
    std::uint64_t kopf = 0;
};

// Entry records as libzip writes them for what Hinzufuegen gives it: made on
// Unix by a writer of version 6.3, the UTF-8 flag for names beyond ASCII,
// the extended timestamp field as the only extra field.
std::string Kopf(const Neuer& n, bool zentral) {
    std::string b;
    bool ascii = true;
    for (char c : n.name)
        ascii = ascii && (static_cast<unsigned char>(c) < 0x80);
    // libzip settles the version before it knows that an empty file is
    // stored: 2.0 like for deflate.
    std::uint16_t benoetigt = 10;
    if (n.methode == ZIP_CM_DEFLATE || n.name.endsWith('/') ||
        (S_ISREG(n.quelle->st.st_mode) && n.groesse == 0))
        benoetigt = 20;
    std::uint16_t zeit, datum;
    DosZeit(n.quelle->st.st_mtime, zeit, datum);
    Setze32(b, zentral ? SigZentralSatz : SigLokal);
    if (zentral)
        Setze16(b, std::uint16_t((ZIP_OPSYS_UNIX << 8) | 63));
    Setze16(b, benoetigt);
    Setze16(b, ascii ? 0 : (1u << 11));
    Setze16(b, n.methode);
    Setze16(b, zeit);
    Setze16(b, datum);
    Setze32(b, n.crc);
    Setze32(b, std::uint32_t(n.komprimiert));
    Setze32(b, std::uint32_t(n.groesse));
    const std::string zeitstempel = ZeitstempelDaten(n.quelle->st.st_mtime);
    Setze16(b, std::uint16_t(n.name.size()));
    Setze16(b, zeitstempel.empty() ? 0 : std::uint16_t(4 + zeitstempel.size()));
    if (zentral) {
        Setze16(b, 0); // comment
        Setze16(b, 0); // disk
        Setze16(b, 0); // internal attributes
        Setze32(b, std::uint32_t(n.quelle->st.st_mode & 0xFFFF) << 16);
        Setze32(b, std::uint32_t(n.kopf));
    }
    b.append(n.name.constData(), std::size_t(n.name.size()));
    if (!zeitstempel.empty()) {
        Setze16(b, ExtraZeitstempel);
        Setze16(b, std::uint16_t(zeitstempel.size()));
        b += zeitstempel;
    }
    return b;
}

Anhang Anhaengen(const QByteArray& archivName, const struct stat& archivSt,
                 const VerzeichnisErgebnis& vz, const Bestand& bestand,
                 const std::vector<Quelle>& quellen, Rahmen& rahmen, Probleme& probleme,
                 QString* grund) {
    // Only a plain layout: entries from offset 0 on without gaps in front of
    // the directory, the end record right behind it, nothing after the
    // comment; no zip64 records, no encryption.
    if (!vz.ok() || vz.zip64 || vz.verschiebung != 0 || bestand.verschluesselt ||
        vz.verzeichnisAnfang + vz.verzeichnisGroesse != vz.endePosition)
        return Anhang::NichtMoeglich;
    if (vz.anzahl > 0 ? !bestand.kopfBeiNull : vz.verzeichnisAnfang != 0)
        return Anhang::NichtMoeglich;
    if (vz.anzahl + quellen.size() >= 0xFFFF)
        return Anhang::NichtMoeglich;

    std::vector<Neuer> neue;
    neue.reserve(quellen.size());
    std::uint64_t hoechstens = vz.endePosition + 22 + 0xFFFF;
    for (const Quelle& q : quellen) {
        if (bestand.Enthaelt(q.eintrag))
            return Anhang::NichtMoeglich; // replacing is libzip's work
        Neuer n;
        n.quelle = &q;
        n.name = q.eintrag.toUtf8();
        if (n.name.size() > 0xFFFF)
            return Anhang::NichtMoeglich;
        const std::uint64_t groesse = S_ISREG(q.st.st_mode) ? std::uint64_t(q.st.st_size) : 4096;
        hoechstens += 2 * (46 + std::uint64_t(n.name.size())) + groesse + groesse / 8 + 1024;
        neue.push_back(std::move(n));
    }
    if (hoechstens >= 0xFFFFFFFFu)
        return Anhang::NichtMoeglich;

    const int alt = ::open(archivName.constData(), O_RDONLY | O_CLOEXEC);
    if (alt < 0)
        return Anhang::NichtMoeglich;
    struct Schliessen {
        int fd;
        ~Schliessen() { ::close(fd); }
    } altZu{alt};

    // The end record, its comment reaching exactly to the end of the file.
    unsigned char ende[22];
    if (!GanzLesen(alt, vz.endePosition, sizeof ende, ende) || L32(ende) != SigEndeSatz ||
        vz.endePosition + 22 + L16(ende + 20) != std::uint64_t(archivSt.st_size) ||
        L16(ende + 4) != 0 || L16(ende + 6) != 0 || L16(ende + 8) != vz.anzahl ||
        L16(ende + 10) != vz.anzahl || L32(ende + 12) != vz.verzeichnisGroesse ||
        L32(ende + 16) != vz.verzeichnisAnfang)
        return Anhang::NichtMoeglich;
    std::vector<unsigned char> kommentar(L16(ende + 20));
    if (!kommentar.empty() &&
        !GanzLesen(alt, vz.endePosition + 22, kommentar.size(), kommentar.data()))
        return Anhang::NichtMoeglich;

    // The data of the last entry ends where the directory starts.
    if (vz.anzahl > 0) {
        unsigned char lokal[30];
        if (!GanzLesen(alt, bestand.letzterKopf, sizeof lokal, lokal) || L32(lokal) != SigLokal)
            return Anhang::NichtMoeglich;
        const std::uint64_t datenEnde =
            bestand.letzterKopf + 30 + L16(lokal + 26) + L16(lokal + 28) + bestand.letzteLaenge;
        bool passt = datenEnde == vz.verzeichnisAnfang;
        if (!passt && (bestand.letzteFlags & 8)) {
            // A data descriptor, with or without its signature.
            for (std::uint64_t d : {12, 16, 20, 24})
                passt = passt || datenEnde + d == vz.verzeichnisAnfang;
        }
        if (!passt)
            return Anhang::NichtMoeglich;
    }

    // Link targets are read first; one that cannot be read is left out, as
    // the libzip path does.
    qint64 gesamt = 0;
    for (const Quelle& q : quellen)
        if (S_ISREG(q.st.st_mode))
            gesamt += q.st.st_size;
    Presse presse(rahmen, std::uint64_t(gesamt));
    std::vector<Neuer> aufzunehmen;
    aufzunehmen.reserve(neue.size());
    for (Neuer& n : neue) {
        const Quelle& q = *n.quelle;
        if (S_ISLNK(q.st.st_mode)) {
            char ziel[4096];
            const ssize_t k = ::readlink(Kodiert(q.pfad).constData(), ziel, sizeof ziel);
            if (k <= 0 || std::size_t(k) >= sizeof ziel) {
                probleme.Hinzu(q.eintrag, SystemGrund(k < 0 ? errno : ENAMETOOLONG));
                continue;
            }
            n.linkZiel = QByteArray(ziel, qsizetype(k));
            n.groesse = n.komprimiert = std::uint64_t(k);
            n.crc = libdeflate_crc32(0, ziel, std::size_t(k));
        } else if (S_ISREG(q.st.st_mode) && q.st.st_size > 0) {
            n.paket = presse.pakete.size();
            presse.pakete.push_back({});
            Paket& p = presse.pakete.back();
            p.pfad = q.pfad;
            p.eintrag = q.eintrag;
            p.groesse = std::uint64_t(q.st.st_size);
            p.zeit = q.st.st_mtime;
            p.geraet = q.st.st_dev;
            p.inode = q.st.st_ino;
            p.speichern = Speichern(q);
            presse.Vormerken(n.paket);
            n.methode = p.speichern ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
            n.groesse = p.groesse;
        }
        aufzunehmen.push_back(std::move(n));
    }
    presse.Starten(rahmen.threads);

    // The new file beside the old one, with its mode: unnamed while written
    // where the file system allows, never an existing file.
    NeuesArchiv neu;
    if (!neu.Anlegen(archivName, archivSt.st_mode & 07777)) {
        *grund = SystemGrund(errno);
        return Anhang::Fehlgeschlagen;
    }
    // The old bytes' blocks at once rather than page by page as they are
    // copied; where the file system cannot, they are found while copying.
    ::fallocate(neu.fd(), FALLOC_FL_KEEP_SIZE, 0, off_t(archivSt.st_size));

    Schreiber aus(neu.fd());
    auto scheitern = [&](int fehler) {
        presse.Anhalten();
        neu.Verwerfen();
        if (fehler == ECANCELED || presse.abgebrochen() || rahmen.abgebrochen())
            return Anhang::Abgebrochen;
        *grund = SystemGrund(fehler);
        return Anhang::Fehlgeschlagen;
    };
    if (!aus.Kopieren(alt, 0, vz.verzeichnisAnfang, rahmen))
        return scheitern(aus.fehler);
    for (Neuer& n : aufzunehmen) {
        n.kopf = aus.position;
        const auto abwarten = [&](std::size_t k) {
            return presse.TeilAbwarten(n.paket, k) ? 0
                   : presse.pakete[n.paket].fehler ? presse.pakete[n.paket].fehler
                                                   : ECANCELED;
        };
        // A file of one piece is waited for, so that its header is written
        // complete; the header of a larger one gets its CRC and size once
        // all its pieces are written.
        const bool eins = n.paket != SIZE_MAX && presse.pakete[n.paket].teile.size() == 1;
        if (eins) {
            if (const int fehler = abwarten(0))
                return scheitern(fehler);
            const Teil& t = presse.pakete[n.paket].teile[0];
            n.crc = t.crc;
            n.komprimiert = t.laenge;
        }
        const std::string kopf = Kopf(n, false);
        if (!aus.Schreiben(kopf.data(), kopf.size()))
            return scheitern(aus.fehler);
        if (n.paket != SIZE_MAX) {
            Paket& p = presse.pakete[n.paket];
            constexpr std::size_t Stueck = std::size_t(1) << 20;
            while (!p.ganz()) {
                if (const int fehler = abwarten(p.teil))
                    return scheitern(fehler);
                const Teil& t = p.teile[p.teil];
                for (std::size_t von = 0; von < t.laenge; von += Stueck) {
                    if (rahmen.abgebrochen())
                        return scheitern(ECANCELED);
                    const std::size_t k = std::min(Stueck, t.laenge - von);
                    if (!aus.Schreiben(t.daten.get() + von, k))
                        return scheitern(aus.fehler);
                    presse.Weiter(n.paket, von + k);
                }
                presse.TeilGeschrieben(n.paket);
            }
            if (!eins) {
                n.crc = p.crc;
                n.komprimiert = p.komprimiert;
                std::string felder;
                Setze32(felder, n.crc);
                Setze32(felder, std::uint32_t(n.komprimiert));
                Setze32(felder, std::uint32_t(n.groesse));
                if (!aus.Nachtragen(n.kopf + 14, felder.data(), felder.size()))
                    return scheitern(aus.fehler);
            }
        } else if (!n.linkZiel.isEmpty() &&
                   !aus.Schreiben(n.linkZiel.constData(), std::size_t(n.linkZiel.size()))) {
            return scheitern(aus.fehler);
        }
    }
    const std::uint64_t cdAnfang = aus.position;
    if (!aus.Kopieren(alt, vz.verzeichnisAnfang, vz.verzeichnisGroesse, rahmen))
        return scheitern(aus.fehler);
    for (const Neuer& n : aufzunehmen) {
        const std::string satz = Kopf(n, true);
        if (!aus.Schreiben(satz.data(), satz.size()))
            return scheitern(aus.fehler);
    }
    const std::uint64_t cdGroesse = aus.position - cdAnfang;
    if (cdAnfang >= 0xFFFFFFFFu || cdGroesse >= 0xFFFFFFFFu)
        return scheitern(EFBIG);
    const std::uint16_t anzahl = std::uint16_t(vz.anzahl + aufzunehmen.size());
    std::string schluss;
    Setze32(schluss, SigEndeSatz);
    Setze16(schluss, 0);
    Setze16(schluss, 0);
    Setze16(schluss, anzahl);
    Setze16(schluss, anzahl);
    Setze32(schluss, std::uint32_t(cdGroesse));
    Setze32(schluss, std::uint32_t(cdAnfang));
    Setze16(schluss, std::uint16_t(kommentar.size()));
    schluss.append(reinterpret_cast<const char*>(kommentar.data()), kommentar.size());
    if (!aus.Schreiben(schluss.data(), schluss.size()) || !aus.Leeren())
        return scheitern(aus.fehler);
    presse.Anhalten();
    // Complete: it takes the old archive's place in one step; no fsync,
    // as libzip's rewrite does none either.
    if (!neu.Einsetzen())
        return scheitern(errno);
    return Anhang::Erledigt;
}

// The file name or mask asked for, as a path below the source folder, "/" between
// parts and "." parts dropped; empty with `grund` set when it would leave
// the folder: ".." (also when "\" is read as a separator), an absolute name
// or a drive letter. A part on the way that is a link is refused when the
// path is looked at (Sammler::Nachsehen never follows one).
QString InnerhalbDerQuelle(const QString& angabe, QString* grund) {
    QStringList teile = angabe.split(u'/', Qt::SkipEmptyParts);
    teile.removeAll(QStringLiteral("."));
    const QString pfad = angabe.startsWith(u'/') ? angabe : teile.join(u'/');
    const EintragsPfad geprueft = PfadFuerEintrag(pfad);
    if (!geprueft.gueltig()) {
        *grund = QStringLiteral("nicht hinzugefügt: die Angabe führt aus dem Quellordner "
                                "heraus. ") +
                 geprueft.fehler;
        return {};
    }
    return pfad;
}

} // namespace

namespace {

// The add itself. `pfade`, when given, names what is added (full paths, each
// stored under its own name) in place of `quellOrdner` and `angabe`.
bool PackenMit(const QString& quellOrdner, const QString& angabe, const QStringList* pfade,
               const QString& archivPfad, const QString& optionen, Rahmen& rahmen) {
    Probleme probleme;
    const QString einleitungFehler =
        QStringLiteral("Beim Hinzufügen zu „%1“ sind nicht alle Dateien aufgenommen worden:")
            .arg(archivPfad);
    const QString unveraendert =
        QStringLiteral("Das Archiv „%1“ wurde nicht verändert:").arg(archivPfad);

    QString basis = quellOrdner.isEmpty() ? QStringLiteral(".") : quellOrdner;
    while (basis.size() > 1 && basis.endsWith(u'/'))
        basis.chop(1);
    const bool rekursiv =
        optionen.split(u' ', Qt::SkipEmptyParts).contains(QLatin1String("-r"), Qt::CaseInsensitive);

    // The archive: new, empty (0 bytes: made fresh), or a readable ZIP
    // archive. Reached through a link, the file it points to is the one
    // replaced, and the link stays. What earlier adds to it left behind
    // when they were killed goes first.
    const QByteArray archivName = ArchivZiel(Kodiert(archivPfad));
    VerwaisteEntfernen(archivName);
    struct stat archivSt {};
    const bool archivDa = ::stat(archivName.constData(), &archivSt) == 0;
    int oeffnen = ZIP_CREATE | ZIP_EXCL;
    VerzeichnisErgebnis verzeichnis;
    Bestand bestand;
    if (archivDa) {
        if (!S_ISREG(archivSt.st_mode)) {
            probleme.Allgemein(QStringLiteral("Das Ziel ist keine Datei."));
            probleme.Melden(unveraendert);
            return false;
        }
        if (archivSt.st_size == 0) {
            oeffnen = ZIP_CREATE | ZIP_TRUNCATE;
        } else {
            verzeichnis = ZentralverzeichnisLesen(
                QFile::decodeName(archivName), [&](const ZentralEintrag& e) { bestand.Nehmen(e); });
            bestand.Ordnen();
            if (!verzeichnis.ok()) {
                probleme.Allgemein(QStringLiteral(
                    "Die Datei ist kein lesbares ZIP-Archiv und bleibt, wie sie ist."));
                probleme.Melden(unveraendert);
                return false;
            }
            // libzip would rewrite from the first directory, not the one
            // listed: the entries shown could be lost.
            if (verzeichnis.zweiVerzeichnisse) {
                probleme.Allgemein(VerzeichnisGrund(verzeichnis));
                probleme.Melden(unveraendert);
                return false;
            }
            oeffnen = 0;
        }
    }

    Sammler sammler(basis, archivSt, archivDa, probleme);
    if (pfade) {
        for (const QString& pfad : *pfade) {
            const qsizetype schnitt = pfad.lastIndexOf(u'/');
            sammler.Benannt(schnitt == 0 ? QString() : pfad.left(schnitt), pfad.mid(schnitt + 1));
        }
    } else if (!IstMaske(angabe) && !angabe.isEmpty()) {
        QString grund;
        const QString relativ = InnerhalbDerQuelle(angabe, &grund);
        if (relativ.isEmpty()) {
            probleme.Hinzu(angabe, grund);
            probleme.Melden(unveraendert);
            return false;
        }
        const QString pfad = basis + u'/' + relativ;
        struct stat st;
        const bool da = sammler.Nachsehen(relativ, st);
        const int nummer = errno;
        if (da && S_ISDIR(st.st_mode)) {
            // A folder named on its own: it and everything in it.
            sammler.quellen.push_back({pfad, relativ + u'/', st});
            sammler.Ordner(relativ, nullptr, true);
        } else if (rekursiv) {
            sammler.Ordner(QString(), &relativ, true);
        } else if (da) {
            sammler.Datei(pfad, relativ, st);
        } else if (nummer == ELOOP || nummer == ENOTDIR) {
            probleme.Hinzu(relativ, QStringLiteral("nicht hinzugefügt: ein Teil des Weges ist kein "
                                                   "Ordner im Quellordner (eine symbolische "
                                                   "Verknüpfung wird nicht verfolgt)."));
        } else {
            probleme.Hinzu(relativ, SystemGrund(nummer));
        }
    } else {
        // "*.*" and "*" take every name; folders are then stored even when empty.
        const bool alles = angabe == QLatin1String("*.*") || angabe == QLatin1String("*");
        sammler.Ordner(QString(), alles ? nullptr : &angabe, rekursiv);
    }

    // New names only, added to a plain archive: appended in place of a rewrite.
    if (oeffnen == 0 && !sammler.quellen.empty()) {
        QString grund;
        switch (Anhaengen(archivName, archivSt, verzeichnis, bestand, sammler.quellen, rahmen,
                          probleme, &grund)) {
        case Anhang::Erledigt:
            probleme.Melden(einleitungFehler);
            return probleme.leer();
        case Anhang::Abgebrochen:
            return false;
        case Anhang::Fehlgeschlagen:
            probleme.Allgemein(grund);
            probleme.Melden(unveraendert);
            return false;
        case Anhang::NichtMoeglich:
            break;
        }
    }

    // libzip's rewrite goes into an unnamed file beside the archive that
    // takes its place only when complete; a new archive gets the mode a new
    // file of this user gets.
    ZipFehler oeffnenFehler;
    const std::uint32_t modus =
        archivDa ? std::uint32_t(archivSt.st_mode & 07777) : 0666 & ~NeueDatei::Umaske();
    zip_t* za = ArchivZumSchreibenOeffnen(archivName, oeffnen, modus, &oeffnenFehler);
    if (!za) {
        probleme.Allgemein(oeffnenFehler.Grund());
        probleme.Melden(unveraendert);
        return false;
    }
    qint64 gesamt = 0;
    for (const Quelle& q : sammler.quellen)
        if (S_ISREG(q.st.st_mode))
            gesamt += q.st.st_size;
    // Files are compressed by the workers, in parallel, while libzip writes
    // the archive on this thread in its own order; unchanged entries of an
    // existing archive are copied raw by libzip, never recompressed.
    Presse presse(rahmen, std::uint64_t(gesamt));
    QHash<QString, zip_int64_t> alte;
    alte.reserve(bestand.reihe.size());
    for (qsizetype i = bestand.reihe.size() - 1; i >= 0; --i)
        alte.insert(bestand.reihe[i],
                    zip_int64_t(i)); // the first of equal names wins, as in libzip
    Hinzufuegen hinzu{za, probleme, &presse, &alte};
    for (const Quelle& q : sammler.quellen)
        hinzu.Eintrag(q);
    presse.Starten(rahmen.threads);

    Fortschrittsdaten daten{&rahmen, gesamt};
    zip_register_cancel_callback_with_state(za, AbbruchFragen, nullptr, &daten);

    if (zip_close(za) != 0) {
        const ZipFehler fehler = ZipFehler::AusArchiv(za);
        zip_discard(za);
        if (fehler.code == ZIP_ER_CANCELLED || presse.abgebrochen() || rahmen.abgebrochen())
            return false;
        probleme.Allgemein(fehler.Grund());
        probleme.Melden(unveraendert);
        return false;
    }
    probleme.Melden(einleitungFehler);
    return probleme.leer();
}

} // namespace

bool Packen(const QString& quellOrdner, const QString& angabe, const QString& archivPfad,
            const QString& optionen, Rahmen& rahmen) {
    return PackenMit(quellOrdner, angabe, nullptr, archivPfad, optionen, rahmen);
}

bool PackenPfade(const QStringList& pfade, const QString& archivPfad, Rahmen& rahmen) {
    // Every path absolute and named; no two alike in name, as both would
    // become the same entry.
    Probleme probleme;
    QSet<QString> namen;
    for (const QString& pfad : pfade) {
        const qsizetype schnitt = pfad.lastIndexOf(u'/');
        const QString name = pfad.mid(schnitt + 1);
        if (!pfad.startsWith(u'/') || name.isEmpty() || name == QLatin1String(".") ||
            name == QLatin1String(".."))
            probleme.Hinzu(pfad, QStringLiteral("Kein vollständiger Pfad einer Datei oder eines "
                                                "Ordners."));
        else if (namen.contains(name))
            probleme.Hinzu(pfad, QStringLiteral("Ein zweites Mal der Name „%1“; im Archiv "
                                                "kann ihn nur eines tragen.")
                                     .arg(name));
        namen.insert(name);
    }
    if (!probleme.leer()) {
        probleme.Melden(QStringLiteral("Das Archiv „%1“ wurde nicht verändert:").arg(archivPfad));
        return false;
    }
    if (pfade.isEmpty())
        return true;
    return PackenMit(QString(), QString(), &pfade, archivPfad, QString(), rahmen);
}

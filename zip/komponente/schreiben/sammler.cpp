#include "zip/komponente/schreiben/sammler.h"

#include "zip/komponente/format/eintragspfad.h"
#include "zip/komponente/format/maske.h"
#include "zip/komponente/gruende.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray Kodiert(const QString& p) {
    return QFile::encodeName(p);
}

} // namespace

namespace {

// Why adding refuses `name`, which the entry path mapping refused: said
// about the file in the source folder (`angabe` false) or the name the user
// gave (true), never in the words of extraction.
QString HinzufuegeGrund(const QString& name, bool angabe) {
    QString n = name;
    n.replace(u'\\', u'/');
    const QString wer = angabe ? QStringLiteral("Die Angabe") : QStringLiteral("Der Name");
    QString was;
    if (n.isEmpty())
        was = angabe ? QStringLiteral("Die Angabe ist leer") : QStringLiteral("Der Name ist leer");
    else if (n.contains(QChar(0)))
        was = wer + QStringLiteral(" enthält ein Nullzeichen");
    else if (n.startsWith(u'/'))
        was = angabe ? QStringLiteral("Die Angabe ist ein absoluter Pfad statt eines Namens im "
                                      "Quellordner")
                     : QStringLiteral("Der Name beginnt mit „\\“ und würde beim Entpacken "
                                      "außerhalb des Zielordners geschrieben");
    else if (n.size() >= 2 && n[1] == u':' && n[0].isLetter() && n[0].unicode() < 0x80)
        was = wer + QStringLiteral(" beginnt mit einer Laufwerksangabe („%1“)").arg(n.left(2));
    else if (std::any_of(n.cbegin(), n.cend(),
                         [](QChar z) { return z.category() == QChar::Other_Control; }))
        was = wer + QStringLiteral(" enthält ein Steuerzeichen (etwa einen Zeilenumbruch)");
    else if (n.split(u'/').contains(QStringLiteral("..")))
        was = angabe ? QStringLiteral("Die Angabe führt mit „..“ aus dem Quellordner heraus")
                     : QStringLiteral("Der Name enthält „..“ zwischen „\\“ und würde beim "
                                      "Entpacken aus dem Zielordner hinausführen");
    else
        was = wer + QStringLiteral(" bezeichnet keine Datei und keinen Ordner");
    return was + QStringLiteral("; nicht hinzugefügt.");
}

// The characters no name written by this program may hold, the same for
// adding, renaming and extracting: a "\" (a folder separator in stored
// names, so a file's own "\" would turn into a folder) and control
// characters such as a newline. Without the closing full stop; empty when
// none is there.
QString VerboteneZeichen(const QString& name) {
    if (name.contains(u'\\'))
        return QStringLiteral("Der Name enthält einen umgekehrten Schrägstrich („\\“)");
    for (const QChar z : name)
        if (z.category() == QChar::Other_Control && z != QChar(0))
            return QStringLiteral("Der Name enthält ein Steuerzeichen (etwa einen Zeilenumbruch)");
    return {};
}

} // namespace

QString NameUnzulaessig(const QString& eintrag) {
    // A name that would climb is named for that first.
    if (!PfadFuerEintrag(eintrag).gueltig())
        return HinzufuegeGrund(eintrag, false);
    if (const QString grund = VerboteneZeichen(eintrag); !grund.isEmpty())
        return grund + QStringLiteral("; nicht hinzugefügt.");
    return {};
}

QString NameFehler(const QString& eintrag) {
    if (eintrag.isEmpty() || eintrag == QLatin1String("/"))
        return QStringLiteral("Der Name ist leer.");
    if (const QString grund = VerboteneZeichen(eintrag); !grund.isEmpty())
        return grund + u'.';
    if (eintrag.toUtf8().size() > 0xFFFF)
        return QStringLiteral("Der Name ist länger als 65.535 Bytes.");
    return PfadFuerEintrag(eintrag).fehler;
}

QString InnerhalbDerQuelle(const QString& angabe, QString* grund) {
    QStringList teile = angabe.split(u'/', Qt::SkipEmptyParts);
    teile.removeAll(QStringLiteral("."));
    const QString pfad = angabe.startsWith(u'/') ? angabe : teile.join(u'/');
    const EintragsPfad geprueft = PfadFuerEintrag(pfad);
    if (!geprueft.gueltig()) {
        *grund = HinzufuegeGrund(pfad, true);
        return {};
    }
    return pfad;
}

bool Sammler::Angabe(const QString& angabe, bool rekursiv) {
    if (IstMaske(angabe) || angabe.isEmpty()) {
        // "*.*" and "*" take every name; folders are then stored even when empty.
        const bool alles = angabe == QLatin1String("*.*") || angabe == QLatin1String("*");
        Ordner(QString(), alles ? nullptr : &angabe, rekursiv);
        return true;
    }
    QString grund;
    const QString relativ = InnerhalbDerQuelle(angabe, &grund);
    if (relativ.isEmpty()) {
        probleme_.Hinzu(angabe, grund);
        return false;
    }
    const QString pfad = basis_ + u'/' + relativ;
    struct stat st;
    const bool da = Nachsehen(relativ, st);
    const int nummer = errno;
    if (da && S_ISDIR(st.st_mode)) {
        // A folder named on its own: it and everything in it.
        quellen.push_back({pfad, relativ + u'/', st});
        Ordner(relativ, nullptr, true);
    } else if (rekursiv) {
        Ordner(QString(), &relativ, true);
    } else if (da) {
        Datei(pfad, relativ, st);
    } else if (nummer == ELOOP || nummer == ENOTDIR) {
        probleme_.Hinzu(relativ, QStringLiteral("Ein Teil des Weges ist kein Ordner im "
                                                "Quellordner (eine symbolische Verknüpfung "
                                                "wird nicht verfolgt); nicht hinzugefügt."));
    } else {
        probleme_.Hinzu(relativ, SystemGrund(nummer));
    }
    return true;
}

// The folder `teile` below the source folder, opened without following a
// link on the way; -1 with errno (ELOOP: a part is a link).
int Sammler::OrdnerOeffnen(const QStringList& teile) const {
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

// What is at `relativ` below the source folder, the last part not followed
// either; false with errno.
bool Sammler::Nachsehen(const QString& relativ, struct stat& st) const {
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
void Sammler::Ordner(const QString& relativ, const QString* maske, bool rekursiv) {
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

void Sammler::Datei(const QString& pfad, const QString& eintrag, const struct stat& st) {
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

void Sammler::Benannt(const QString& basis, const QString& name) {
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

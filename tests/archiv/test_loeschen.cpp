// Deleting, renaming and testing entries of an archive: the archive
// afterwards passes unzip and 7-Zip with every kept entry's data unchanged
// and in its place within the 4 KiB blocks, and a refused step leaves the
// old archive byte for byte as it was.

#include "archivtest.h"
#include "rohzip.h"
#include "support/skript.h"
#include "zip/komponente/zipkomponente.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <libdeflate.h>
#include <linux/fiemap.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

// A small tree: text that deflate shrinks, bytes it does not, an empty
// file, and a folder with an entry of its own and files below it.
void Baumanlegen(const QString& wurzel) {
    Schreiben(wurzel + "/a.txt", QByteArray("Zeile a\n").repeated(200));
    Schreiben(wurzel + "/b.bin", Zufallsdaten(30'000));
    Schreiben(wurzel + "/leer.txt", QByteArray());
    Schreiben(wurzel + "/text/t1.txt", "eins");
    Schreiben(wurzel + "/text/t2.txt", QByteArray("zwei ").repeated(500));
    Schreiben(wurzel + "/textil.txt", "kein Ordner, nur ein ähnlicher Name");
}

// `zip -r` of the tree: folder entries included, as the peers write them.
QString ArchivAnlegen(const QString& ordner) {
    const QString quelle = ordner + "/quelle";
    Baumanlegen(quelle);
    const QString archiv = ordner + "/Post.zip";
    QByteArray ausgabe;
    if (Ausfuehren("zip", {"-qr", archiv, "."}, &ausgabe, quelle) != 0)
        qWarning() << ausgabe;
    return archiv;
}

void ArchivPruefen(const QString& archiv) {
    QByteArray ausgabe;
    QVERIFY2(Ausfuehren("7zz", {"t", archiv}, &ausgabe) == 0, ausgabe.constData());
    QVERIFY2(Ausfuehren("unzip", {"-tq", archiv}, &ausgabe) == 0, ausgabe.constData());
}

// What 7-Zip extracts from `archiv`, path → content.
QMap<QString, QByteArray> Entpackt(const QString& archiv, const QString& ordner,
                                   const QString& kennwort = QString()) {
    QStringList argumente{"x", "-y", "-o" + ordner, archiv};
    if (!kennwort.isEmpty())
        argumente.insert(1, "-p" + kennwort);
    QByteArray ausgabe;
    if (Ausfuehren("7zz", argumente, &ausgabe) != 0)
        qWarning() << ausgabe;
    return Baum(ordner);
}

QStringList Liste(const QString& archiv) {
    return Namen(Auflisten(archiv));
}

// One entry's place in an archive: its local header and where its data
// begins behind it, and the padding fields (id 0xD935) the header carries.
struct Lage {
    qint64 kopf = 0;
    qint64 daten = 0;
    QByteArray lokalerKopf;  // the fixed part, the name and the extra field
    int polster = 0;         // padding fields
    qint64 polsterBytes = 0; // their bytes, ids and lengths included
};

// Every entry's place in the archive `a`, by name, as its directory record
// points to it.
QMap<QByteArray, Lage> Lagen(const QByteArray& a) {
    QMap<QByteArray, Lage> lagen;
    const rohzip::Zerlegt z = rohzip::Zerlegen(a);
    for (auto it = z.zentral.cbegin(); it != z.zentral.cend(); ++it) {
        Lage l;
        l.kopf = rohzip::Roh32(it.value(), 42);
        const qint64 name = rohzip::Roh16(a, l.kopf + 26), extra = rohzip::Roh16(a, l.kopf + 28);
        l.daten = l.kopf + 30 + name + extra;
        l.lokalerKopf = a.mid(l.kopf, l.daten - l.kopf);
        for (qint64 i = l.kopf + 30 + name; i + 4 <= l.daten;) {
            const qint64 laenge = rohzip::Roh16(a, i + 2);
            if (rohzip::Roh16(a, i) == 0xD935) {
                ++l.polster;
                l.polsterBytes += 4 + laenge;
            }
            i += 4 + laenge;
        }
        lagen.insert(it.key(), l);
    }
    return lagen;
}

// The bytes of the file `pfad` that the file system keeps in blocks shared
// with another file (FIEMAP, written out first); -1 when it cannot say.
qint64 GeteilteBytes(const QString& pfad) {
    const int fd = ::open(QFile::encodeName(pfad).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    constexpr int Anzahl = 256;
    std::vector<unsigned char> puffer(sizeof(fiemap) + Anzahl * sizeof(fiemap_extent));
    auto* karte = reinterpret_cast<fiemap*>(puffer.data());
    qint64 geteilt = 0;
    std::uint64_t start = 0;
    for (bool letzte = false; !letzte;) {
        std::fill(puffer.begin(), puffer.end(), 0);
        karte->fm_start = start;
        karte->fm_length = FIEMAP_MAX_OFFSET - start;
        karte->fm_flags = FIEMAP_FLAG_SYNC;
        karte->fm_extent_count = Anzahl;
        // FS_IOC_FIEMAP; <linux/fs.h>, which names it, clashes with <sys/mount.h>.
        if (::ioctl(fd, _IOWR('f', 11, struct fiemap), karte) != 0) {
            ::close(fd);
            return -1;
        }
        if (karte->fm_mapped_extents == 0)
            break;
        for (std::uint32_t i = 0; i < karte->fm_mapped_extents; ++i) {
            const fiemap_extent& e = karte->fm_extents[i];
            if (e.fe_flags & FIEMAP_EXTENT_SHARED)
                geteilt += qint64(e.fe_length);
            start = e.fe_logical + e.fe_length;
            letzte = (e.fe_flags & FIEMAP_EXTENT_LAST) != 0;
        }
    }
    ::close(fd);
    return geteilt;
}

// Stored entries in the order given, as `zip -0` writes them: sizes that
// are no multiple of 4096, so that taking one out shifts the rest off
// their place within the blocks. Two entries of over a MiB, small ones
// around them.
QString AusrichtungsArchiv(const QString& ordner) {
    const QString quelle = ordner + "/quelle";
    Schreiben(quelle + "/a.txt", QByteArray("Zeile a\n").repeated(125));
    Schreiben(quelle + "/gross1.bin", Zufallsdaten((1 << 20) + 332));
    Schreiben(quelle + "/b.txt", QByteArray("Zeile b\n").repeated(625));
    Schreiben(quelle + "/gross2.bin", Zufallsdaten((5 << 18) + 4444).toBase64());
    Schreiben(quelle + "/c.txt", QByteArray("Zeile c\n").repeated(375));
    const QString archiv = ordner + "/Post.zip";
    QByteArray ausgabe;
    if (Ausfuehren("zip", {"-q0", archiv, "a.txt", "gross1.bin", "b.txt", "gross2.bin", "c.txt"},
                   &ausgabe, quelle) != 0)
        qWarning() << ausgabe;
    return archiv;
}

} // namespace

class TestLoeschen : public QObject {
    Q_OBJECT
private slots:
    void loeschen_data();
    void loeschen();
    void loeschenVerschluesselt();
    void loeschenGibtPlatzFrei();
    void ausgerichtet_data();
    void ausgerichtet();
    void ohneKlonenOhnePolster_data();
    void ohneKlonenOhnePolster();
    void ausrichtenOhnePlatz();
    void loeschenTeiltBloecke();
    void grossesVerzeichnis_data();
    void grossesVerzeichnis();
    void loeschenAbgelehnt_data();
    void loeschenAbgelehnt();
    void loeschenGestoert_data();
    void loeschenGestoert();
    void aendernAufVollemDatentraeger_data();
    void aendernAufVollemDatentraeger();
    void umbenennen_data();
    void umbenennen();
    void rueckstrichImOrdner_data();
    void rueckstrichImOrdner();
    void umbenennenAbgelehnt_data();
    void umbenennenAbgelehnt();
    void pruefen_data();
    void pruefen();
    void pruefenTausende();
    void pruefenAbgebrochen();
};

void TestLoeschen::loeschen_data() {
    QTest::addColumn<QStringList>("gewaehlt");
    QTest::addColumn<QStringList>("weg"); // entries gone afterwards
    QTest::newRow("eine Datei") << QStringList{"a.txt"} << QStringList{"a.txt"};
    QTest::newRow("mehrere") << QStringList{"b.bin", "leer.txt", "text/t1.txt"}
                             << QStringList{"b.bin", "leer.txt", "text/t1.txt"};
    // The folder entry takes what is below it, not a name that merely
    // begins alike ("textil.txt").
    QTest::newRow("Ordner") << QStringList{"text/"}
                            << QStringList{"text/", "text/t1.txt", "text/t2.txt"};
    QTest::newRow("alle") << QStringList{"a.txt", "b.bin", "leer.txt", "text/", "textil.txt"}
                          << QStringList{"a.txt",       "b.bin",       "leer.txt",  "text/",
                                         "text/t1.txt", "text/t2.txt", "textil.txt"};
}

void TestLoeschen::loeschen() {
    QFETCH(QStringList, gewaehlt);
    QFETCH(QStringList, weg);
    QTemporaryDir ordner;
    const QString archiv = ArchivAnlegen(ordner.path());
    const QStringList vorher = Liste(archiv);
    QVERIFY(vorher.contains("text/"));
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipReadDirectory(archiv));
    QCOMPARE(ZipKomponente::MitInhalt(vorher, gewaehlt), qint64(weg.size()));
    QVERIFY2(zip.ZipDelete(archiv, gewaehlt), MeldungsTexte(fragen).constData());
    QVERIFY(fragen.gestellt.isEmpty());

    QStringList erwartet = vorher;
    for (const QString& n : weg)
        erwartet.removeAll(n);
    bool ok = false;
    QCOMPARE(Namen(Auflisten(archiv, &ok)), erwartet);
    QVERIFY(ok);
    QVERIFY(TempReste(ordner.path()).isEmpty());
    if (erwartet.isEmpty()) {
        // A valid empty archive: the end record alone.
        QCOMPARE(QFileInfo(archiv).size(), 22);
        QByteArray ausgabe;
        QVERIFY2(Ausfuehren("7zz", {"t", archiv}, &ausgabe) == 0, ausgabe.constData());
        return;
    }
    ArchivPruefen(archiv);
    // What is left is byte for byte the source.
    const QMap<QString, QByteArray> aus = Entpackt(archiv, ordner.path() + "/aus");
    QMap<QString, QByteArray> quelle = Baum(ordner.path() + "/quelle");
    for (QString n : weg) {
        if (n.endsWith(u'/'))
            n.chop(1);
        quelle.remove(n);
    }
    QCOMPARE(aus, quelle);
}

void TestLoeschen::loeschenVerschluesselt() {
    // Kept encrypted entries are copied as they are: no password asked,
    // and the password still opens them.
    QTemporaryDir ordner;
    const QString archiv = ordner.path() + "/geheim.zip";
    QVERIFY(QFile::copy(Fixture("aes256.zip"), archiv));
    QFile::setPermissions(archiv, QFile::ReadOwner | QFile::WriteOwner);
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipDelete(archiv, {"eins.txt"}));
    QVERIFY(fragen.gestellt.isEmpty());
    QCOMPARE(Liste(archiv), QStringList{"zwei.txt"});
    const auto aus = Entpackt(archiv, ordner.path() + "/aus", "geheim");
    QCOMPARE(aus.value("zwei.txt"), QByteArray("auch geheim\n"));
    QByteArray ausgabe;
    QVERIFY(Ausfuehren("7zz", {"t", "-pfalsch", archiv}, &ausgabe) != 0);
}

void TestLoeschen::loeschenGibtPlatzFrei() {
    // Deleting the large entry in front leaves a small archive that takes
    // no more room on the disk than its bytes: no blocks stay reserved
    // beyond its end for the size the old archive had.
    QTemporaryDir ordner;
    Schreiben(ordner.path() + "/q/gross.bin", Zufallsdaten(8 << 20));
    Schreiben(ordner.path() + "/q/klein.txt", "klein");
    const QString archiv = ordner.path() + "/Post.zip";
    QCOMPARE(
        Ausfuehren("zip", {"-q0", archiv, "gross.bin", "klein.txt"}, nullptr, ordner.path() + "/q"),
        0);
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY2(zip.ZipDelete(archiv, {"gross.bin"}), MeldungsTexte(fragen).constData());
    QCOMPARE(Liste(archiv), QStringList{"klein.txt"});
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(archiv).constData(), &st) == 0);
    QVERIFY2(qint64(st.st_blocks) * 512 <= st.st_size + (64 << 10),
             qPrintable(QString("%1 bytes on the disk for %2 bytes of archive")
                            .arg(qint64(st.st_blocks) * 512)
                            .arg(st.st_size)));
}

void TestLoeschen::ausgerichtet_data() {
    // Steps one after another: "-name" deletes, "alt>neu" renames.
    QTest::addColumn<QStringList>("schritte");
    // Entries that lie alone behind a change, in less than 64 KiB: their
    // local header stays as it was, unpadded.
    QTest::addColumn<QStringList>("unberuehrt");
    QTest::newRow("den ersten löschen") << QStringList{"-a.txt"} << QStringList{};
    QTest::newRow("einen zwischen großen löschen") << QStringList{"-b.txt"} << QStringList{};
    QTest::newRow("zwei auf einmal") << QStringList{"-a.txt", "-b.txt"} << QStringList{};
    QTest::newRow("einen großen löschen") << QStringList{"-gross1.bin"} << QStringList{};
    QTest::newRow("den letzten großen löschen")
        << QStringList{"-gross2.bin"} << QStringList{"c.txt"};
    // The padding of the first delete is replaced, not added to.
    QTest::newRow("nacheinander löschen")
        << QStringList{"-a.txt", "-b.txt", "-gross1.bin"} << QStringList{};
    QTest::newRow("länger umbenennen")
        << QStringList{"a.txt>ein/viel/längerer/Name/a.txt"} << QStringList{};
    QTest::newRow("kürzer umbenennen") << QStringList{"gross2.bin>g.bin"} << QStringList{};
    QTest::newRow("umbenennen, dann löschen")
        << QStringList{"gross1.bin>grosses/eins.bin", "-a.txt"} << QStringList{};
}

void TestLoeschen::ausgerichtet() {
    // Bytes that stay keep their place within the 4 KiB blocks, however far
    // they move: every kept entry's data begins where it began before,
    // modulo 4096, and the archive stays sound with every entry unchanged.
    QFETCH(QStringList, schritte);
    QFETCH(QStringList, unberuehrt);
    QTemporaryDir ordner;
    // Only where the file system shares blocks: elsewhere nothing is padded.
    const XfsPlatte platte(ordner.path());
    if (platte.pfad.isEmpty())
        QSKIP(qPrintable(platte.grund));
    const QString archiv = AusrichtungsArchiv(platte.pfad);
    const QByteArray vorher = Lesen(archiv);
    const QMap<QByteArray, Lage> alt = Lagen(vorher);
    QCOMPARE(alt.size(), 5);
    QMap<QString, QByteArray> erwartet = Baum(platte.pfad + "/quelle");
    QMap<QByteArray, QByteArray> woher; // name now → name before
    for (const QByteArray& n : alt.keys())
        woher[n] = n;
    bool nurGeloescht = true;
    for (const QString& schritt : schritte) {
        SkriptFragen fragen;
        ZipKomponente zip;
        if (schritt.startsWith(u'-')) {
            const QString name = schritt.mid(1);
            QVERIFY2(zip.ZipDelete(archiv, {name}), MeldungsTexte(fragen).constData());
            erwartet.remove(name);
            woher.remove(name.toUtf8());
        } else {
            const QString von = schritt.section(u'>', 0, 0), nach = schritt.section(u'>', 1);
            QVERIFY2(zip.ZipRename(archiv, von, nach), MeldungsTexte(fragen).constData());
            erwartet.insert(nach, erwartet.take(von));
            // 7-Zip makes the folders of the new name.
            for (qsizetype schnitt = nach.indexOf(u'/'); schnitt > 0;
                 schnitt = nach.indexOf(u'/', schnitt + 1))
                erwartet.insert(nach.left(schnitt), "<Ordner>");
            woher.insert(nach.toUtf8(), woher.take(von.toUtf8()));
            nurGeloescht = false;
        }
    }
    const QByteArray nachher = Lesen(archiv);
    const QMap<QByteArray, Lage> neu = Lagen(nachher);
    QCOMPARE(neu.keys(), woher.keys());
    for (auto it = woher.cbegin(); it != woher.cend(); ++it) {
        const Lage& n = neu[it.key()];
        const Lage& a = alt[it.value()];
        if (unberuehrt.contains(QString::fromUtf8(it.key()))) {
            QCOMPARE(n.lokalerKopf, a.lokalerKopf);
            continue;
        }
        QVERIFY2(n.daten % 4096 == a.daten % 4096,
                 qPrintable(QString("%1: data at %2, before at %3")
                                .arg(QString::fromUtf8(it.key()))
                                .arg(n.daten)
                                .arg(a.daten)));
        // One padding field at most, never more than a block and the
        // smallest field.
        QVERIFY2(n.polster <= 1 && n.polsterBytes < 4096 + 4, it.key().constData());
    }
    // The padding makes up for what a delete takes out: the archive never
    // grows by it.
    if (nurGeloescht)
        QVERIFY(nachher.size() < vorher.size());
    ArchivPruefen(archiv);
    QCOMPARE(Entpackt(archiv, ordner.path() + "/aus"), erwartet);
    QVERIFY(TempReste(ordner.path()).isEmpty());
}

void TestLoeschen::ohneKlonenOhnePolster_data() {
    QTest::addColumn<QString>("schritt"); // "-name" deletes, "alt>neu" renames
    QTest::newRow("den ersten löschen") << "-a.txt";
    QTest::newRow("länger umbenennen") << "a.txt>ein/viel/längerer/Name/a.txt";
}

void TestLoeschen::ohneKlonenOhnePolster() {
    // On a file system that shares no blocks (ext4, tmpfs) padding buys
    // nothing: no local header gets a padding field, and the kept bytes
    // simply close up.
    QFETCH(QString, schritt);
    QTemporaryDir ordner;
    struct statfs fs {};
    QVERIFY(::statfs(QFile::encodeName(ordner.path()).constData(), &fs) == 0);
    if (long(fs.f_type) == 0x58465342 || long(fs.f_type) == 0x9123683E)
        QSKIP("the temporary folder lies on a file system that shares blocks");
    const QString archiv = AusrichtungsArchiv(ordner.path());
    const QByteArray vorher = Lesen(archiv);
    SkriptFragen fragen;
    ZipKomponente zip;
    if (schritt.startsWith(u'-'))
        QVERIFY2(zip.ZipDelete(archiv, {schritt.mid(1)}), MeldungsTexte(fragen).constData());
    else
        QVERIFY2(zip.ZipRename(archiv, schritt.section(u'>', 0, 0), schritt.section(u'>', 1)),
                 MeldungsTexte(fragen).constData());
    const QByteArray nachher = Lesen(archiv);
    const QMap<QByteArray, Lage> neu = Lagen(nachher);
    QCOMPARE(neu.size(), schritt.startsWith(u'-') ? 4 : 5);
    for (auto it = neu.cbegin(); it != neu.cend(); ++it)
        QVERIFY2(it->polster == 0, it.key().constData());
    // A delete leaves exactly the other entries' bytes and records.
    if (schritt.startsWith(u'-'))
        QCOMPARE(nachher.size(), vorher.size() - Lagen(vorher)["a.txt"].daten - 1000 -
                                     rohzip::Zerlegen(vorher).zentral["a.txt"].size());
    ArchivPruefen(archiv);
}

void TestLoeschen::ausrichtenOhnePlatz() {
    // A local header whose extra field is nearly full takes no padding: it
    // moves off its place within the block as it is, and the archive stays
    // sound.
    QTemporaryDir ordner;
    auto gespeichert = [](const QByteArray& name, const QByteArray& daten,
                          const QByteArray& extra) {
        QByteArray e;
        rohzip::L32(e, 0x04034b50);
        rohzip::L16(e, 10);
        rohzip::L16(e, 0);
        rohzip::L16(e, 0);
        rohzip::L16(e, 0x6826);
        rohzip::L16(e, 0x5022);
        rohzip::L32(e, quint32(libdeflate_crc32(0, daten.constData(), std::size_t(daten.size()))));
        rohzip::L32(e, quint32(daten.size()));
        rohzip::L32(e, quint32(daten.size()));
        rohzip::L16(e, quint16(name.size()));
        rohzip::L16(e, quint16(extra.size()));
        return e + name + extra + daten;
    };
    // An unknown field of 65,529 bytes: 65,533 of the 65,535 an extra
    // field may hold.
    QByteArray voll;
    rohzip::L16(voll, 0x6666);
    rohzip::L16(voll, 65'529);
    voll += QByteArray(65'529, 'x');
    const QByteArray gross = Zufallsdaten(300'000);
    const QList<QByteArray> eintraege{gespeichert("klein.txt", "klein", {}),
                                      gespeichert("voll.bin", gross, voll)};
    // The directory records repeat the local headers but for the extra
    // field, which they leave out.
    QByteArray archivBytes;
    {
        QByteArray a, cd;
        for (const QByteArray& e : eintraege) {
            const quint32 offset = quint32(a.size());
            a += e;
            QByteArray satz;
            rohzip::L32(satz, 0x02014b50);
            rohzip::L16(satz, 0x031E);
            satz += e.mid(4, 24);
            rohzip::L16(satz, 0); // extra
            rohzip::L16(satz, 0); // comment
            rohzip::L16(satz, 0);
            rohzip::L16(satz, 0);
            rohzip::L32(satz, 0100644u << 16);
            rohzip::L32(satz, offset);
            satz += e.mid(30, qsizetype(rohzip::Roh16(e, 26)));
            cd += satz;
        }
        const quint32 anfang = quint32(a.size());
        a += cd;
        rohzip::L32(a, 0x06054b50);
        rohzip::L16(a, 0);
        rohzip::L16(a, 0);
        rohzip::L16(a, 2);
        rohzip::L16(a, 2);
        rohzip::L32(a, quint32(cd.size()));
        rohzip::L32(a, anfang);
        rohzip::L16(a, 0);
        archivBytes = a;
    }
    const QString archiv = ordner.path() + "/Voll.zip";
    Schreiben(archiv, archivBytes);
    const QMap<QByteArray, Lage> alt = Lagen(archivBytes);
    QCOMPARE(alt.size(), 2);

    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY2(zip.ZipDelete(archiv, {"klein.txt"}), MeldungsTexte(fragen).constData());
    const QMap<QByteArray, Lage> neu = Lagen(Lesen(archiv));
    QCOMPARE(neu.keys(), QList<QByteArray>{"voll.bin"});
    QCOMPARE(neu["voll.bin"].lokalerKopf, alt["voll.bin"].lokalerKopf);
    QVERIFY(neu["voll.bin"].daten % 4096 != alt["voll.bin"].daten % 4096);
    ArchivPruefen(archiv);
    QCOMPARE(Entpackt(archiv, ordner.path() + "/aus").value("voll.bin"), gross);
}

void TestLoeschen::loeschenTeiltBloecke() {
    // On XFS with shared blocks the kept bytes are cloned, not copied: a
    // clone of the old archive made before the delete still shares its
    // blocks with the new one.
    QString mkfs = QStandardPaths::findExecutable("mkfs.xfs");
    if (mkfs.isEmpty())
        mkfs = QStandardPaths::findExecutable("mkfs.xfs", {"/usr/sbin", "/sbin"});
    if (mkfs.isEmpty())
        QSKIP("mkfs.xfs is not installed (package xfsprogs)");
    QTemporaryDir ordner;
    const QString abbild = ordner.path() + "/xfs.img";
    {
        QFile f(abbild);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(320) << 20)); // the least XFS takes is 300 MB
    }
    QByteArray ausgabe;
    if (Ausfuehren(mkfs, {"-q", "-f", "-m", "reflink=1", abbild}, &ausgabe) != 0)
        QSKIP(qPrintable("mkfs.xfs cannot make the image: " + QString::fromLocal8Bit(ausgabe)));
    const QString platte = ordner.path() + "/platte";
    QVERIFY(QDir().mkpath(platte));
    if (Ausfuehren("mount", {"-o", "loop", abbild, platte}, &ausgabe) != 0)
        QSKIP(qPrintable("no XFS image can be mounted here: " + QString::fromLocal8Bit(ausgabe)));
    struct Aushaengen {
        QByteArray pfad;
        ~Aushaengen() { ::umount2(pfad.constData(), MNT_DETACH); }
    } aushaengen{QFile::encodeName(platte)};

    Schreiben(ordner.path() + "/q/klein.txt", "klein");
    Schreiben(ordner.path() + "/q/gross1.bin", Zufallsdaten((12 << 20) + 1236));
    Schreiben(ordner.path() + "/q/gross2.bin", Zufallsdaten(15 << 20).toBase64());
    const QString archiv = platte + "/Post.zip";
    QCOMPARE(Ausfuehren("zip", {"-q0", archiv, "klein.txt", "gross1.bin", "gross2.bin"}, nullptr,
                        ordner.path() + "/q"),
             0);
    QCOMPARE(Ausfuehren("cp", {"--reflink=always", archiv, platte + "/alt.zip"}, &ausgabe), 0);
    const QMap<QByteArray, Lage> alt = Lagen(Lesen(archiv));
    const qint64 behalten = QFileInfo(archiv).size() - alt["gross1.bin"].kopf; // about 32 MiB
    QVERIFY(behalten > 30 << 20);

    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY2(zip.ZipDelete(archiv, {"klein.txt"}), MeldungsTexte(fragen).constData());
    // All but the blocks at the ends of the kept bytes (the new header, the
    // directory) shared with the clone.
    const qint64 geteilt = GeteilteBytes(archiv);
    QVERIFY2(geteilt >= behalten - 4 * 4096,
             qPrintable(QString("%1 of %2 kept bytes shared").arg(geteilt).arg(behalten)));
    ArchivPruefen(archiv);
    QMap<QString, QByteArray> erwartet = Baum(ordner.path() + "/q");
    erwartet.remove("klein.txt");
    QCOMPARE(Entpackt(archiv, ordner.path() + "/aus"), erwartet);
}

void TestLoeschen::grossesVerzeichnis_data() {
    QTest::addColumn<QString>("was");
    QTest::addColumn<int>("welcher"); // the entry's index
    QTest::newRow("den ersten löschen") << "loeschen" << 0;
    QTest::newRow("den letzten löschen") << "loeschen" << 29'999;
    QTest::newRow("einen in der Mitte umbenennen") << "umbenennen" << 15'000;
}

void TestLoeschen::grossesVerzeichnis() {
    // A directory of some megabytes, more than the writer holds of the old
    // one at a time: every record that stays arrives in the new directory,
    // in its order, pointing at its entry.
    QFETCH(QString, was);
    QFETCH(int, welcher);
    QTemporaryDir ordner;
    const QString archiv = ordner.path() + "/Viele.zip";
    QList<QByteArray> namen;
    for (int i = 0; i < 30'000; ++i)
        namen.append(QStringLiteral("ordner%1/eine-datei-mit-langem-namen-%2.txt")
                         .arg(i / 100, 3, 10, QChar(u'0'))
                         .arg(i, 5, 10, QChar(u'0'))
                         .toUtf8());
    QVERIFY(rohzip::Schreiben(archiv, namen, false));
    QVERIFY(QFileInfo(archiv).size() > 4 << 20);
    QStringList erwartet;
    for (const QByteArray& n : namen)
        erwartet.append(QString::fromUtf8(n));
    SkriptFragen fragen;
    ZipKomponente zip;
    if (was == "loeschen") {
        QVERIFY2(zip.ZipDelete(archiv, {erwartet[welcher]}), MeldungsTexte(fragen).constData());
        erwartet.removeAt(welcher);
    } else {
        const QString neu = "umbenannt/" + erwartet[welcher];
        QVERIFY2(zip.ZipRename(archiv, erwartet[welcher], neu), MeldungsTexte(fragen).constData());
        erwartet[welcher] = neu;
    }
    QCOMPARE(Liste(archiv), erwartet);
    ArchivPruefen(archiv);
}

void TestLoeschen::loeschenAbgelehnt_data() {
    QTest::addColumn<QString>("fall");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("Datei schreibgeschützt") << "datei"
                                            << "Die Archivdatei ist schreibgeschützt.";
    QTest::newRow("Ordner schreibgeschützt") << "ordner"
                                             << "Der Ordner des Archivs ist schreibgeschützt.";
    QTest::newRow("kein solcher Eintrag") << "fehlt"
                                          << "Keiner der gewählten Einträge";
    QTest::newRow("seit dem Einlesen verändert") << "veraendert"
                                                 << "von einem anderen Programm verändert";
    // Another file of the same size and time put in its place.
    QTest::newRow("gleich groß und gleich alt ersetzt") << "ersetzt"
                                                        << "von einem anderen Programm verändert";
    QTest::newRow("gerettet") << "gerettet"
                              << "ohne sein Inhaltsverzeichnis gefunden";
}

void TestLoeschen::loeschenAbgelehnt() {
    QFETCH(QString, fall);
    QFETCH(QString, meldung);
    QTemporaryDir wurzel;
    const QString ordner = wurzel.path() + "/archive";
    QDir().mkpath(ordner);
    QString archiv;
    if (fall == "gerettet") {
        archiv = ordner + "/abgeschnitten.zip";
        QVERIFY(QFile::copy(Fixture("abgeschnitten.zip"), archiv));
        QFile::setPermissions(archiv, QFile::ReadOwner | QFile::WriteOwner);
    } else {
        archiv = ArchivAnlegen(ordner);
    }
    // Protected before the listing: a change of the mode afterwards counts
    // as a change of the file.
    if (fall == "datei")
        QVERIFY(::chmod(QFile::encodeName(archiv).constData(), 0444) == 0);
    SkriptFragen fragen;
    ZipKomponente zip;
    if (fall == "gerettet") {
        QVERIFY(!zip.ZipReadDirectory(archiv));
        QVERIFY(zip.EintraegeSuchen(archiv) > 0);
        zip.GefundeneNehmen(archiv);
    } else {
        QVERIFY(zip.ZipReadDirectory(archiv));
    }
    if (fall == "veraendert") {
        // Another program wrote the file since: one byte more at its end.
        QFile f(archiv);
        QVERIFY(f.open(QIODevice::Append));
        f.write("x");
    }
    if (fall == "ersetzt") {
        // One byte of a stored entry's data other, the time set back to
        // the old file's, and renamed over it.
        QByteArray bytes = Lesen(archiv);
        const qsizetype stelle = bytes.indexOf(Zufallsdaten(30'000).left(64));
        QVERIFY(stelle > 0);
        bytes[stelle] = char(~bytes[stelle]);
        struct stat alt {};
        QVERIFY(::stat(QFile::encodeName(archiv).constData(), &alt) == 0);
        const QString anderes = ordner + "/anderes.zip";
        Schreiben(anderes, bytes);
        const struct timespec zeiten[2] = {alt.st_atim, alt.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(anderes).constData(), zeiten, 0) == 0);
        QVERIFY(::rename(QFile::encodeName(anderes).constData(),
                         QFile::encodeName(archiv).constData()) == 0);
        QCOMPARE(QFileInfo(archiv).size(), qint64(alt.st_size));
    }
    const QByteArray vorher = Lesen(archiv);
    if (fall == "ordner")
        QVERIFY(::chmod(QFile::encodeName(ordner).constData(), 0555) == 0);
    const QString name = fall == "fehlt" ? "gibtsnicht.txt" : Liste(archiv).value(0);
    const bool geloescht = zip.ZipDelete(archiv, {name});
    ::chmod(QFile::encodeName(ordner).constData(), 0755);
    QVERIFY(!geloescht);
    QCOMPARE(Lesen(archiv), vorher);
    QVERIFY(TempReste(wurzel.path()).isEmpty());
    QCOMPARE(fragen.gestellt.size(), 1);
    QVERIFY2(fragen.gestellt[0].text.contains(meldung), MeldungsTexte(fragen).constData());
}

void TestLoeschen::loeschenGestoert_data() {
    QTest::addColumn<QString>("wie");
    QTest::newRow("kill -9 mitten im Kopieren") << "kill";
    QTest::newRow("Datenträger voll") << "voll";
    QTest::newRow("Abbrechen") << "abbrechen";
}

void TestLoeschen::loeschenGestoert() {
    // Deleting a small entry in front of two large ones: the old archive
    // stays whole however the rewrite ends, and nothing is left beside it.
    QFETCH(QString, wie);
    QTemporaryDir ordner;
    Schreiben(ordner.path() + "/q/klein.txt", "klein");
    Schreiben(ordner.path() + "/q/gross1.bin", Zufallsdaten(40 << 20));
    Schreiben(ordner.path() + "/q/gross2.bin", Zufallsdaten(40 << 20).toBase64().left(40 << 20));
    const QString archiv = ordner.path() + "/a/Post.zip";
    QDir().mkpath(ordner.path() + "/a");
    QCOMPARE(Ausfuehren("zip", {"-q0", archiv, "klein.txt", "gross1.bin", "gross2.bin"}, nullptr,
                        ordner.path() + "/q"),
             0);
    const QByteArray vorher = Lesen(archiv);
    const QStringList daVorher =
        QDir(ordner.path() + "/a")
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (wie == "kill") {
        QProcess p;
        p.start(Helfer(), {"loeschen", archiv, "klein.txt", "anhalten"});
        QVERIFY(p.waitForStarted());
        QByteArray ausgabe;
        while (!ausgabe.contains("MITTEN") && p.state() == QProcess::Running)
            if (p.waitForReadyRead(-1))
                ausgabe += p.readAllStandardOutput();
        QVERIFY2(ausgabe.contains("MITTEN"), ausgabe.constData());
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished(-1));
    } else if (wie == "voll") {
        QByteArray ausgabe;
        QCOMPARE(
            Ausfuehren(Helfer(), {"loeschen", archiv, "klein.txt", "fsize", "20000000"}, &ausgabe),
            1);
        QVERIFY2(ausgabe.contains("MELDUNG") && ausgabe.contains("nicht verändert"),
                 ausgabe.constData());
    } else {
        SkriptFragen fragen;
        ZipKomponente zip;
        QObject::connect(&zip, &ZipKomponente::Fortschritt, &zip, [&zip] { zip.Abbrechen(); });
        QVERIFY(!zip.ZipDelete(archiv, {"klein.txt"}));
        QVERIFY2(fragen.gestellt.isEmpty(), MeldungsTexte(fragen).constData());
    }
    QVERIFY(Lesen(archiv) == vorher);
    QCOMPARE(QDir(ordner.path() + "/a")
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             daVorher);
    // The next delete works: a rewrite that died leaves nothing in its way.
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY2(zip.ZipDelete(archiv, {"klein.txt"}), MeldungsTexte(fragen).constData());
    QCOMPARE(Liste(archiv), (QStringList{"gross1.bin", "gross2.bin"}));
    QCOMPARE(QDir(ordner.path() + "/a")
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             daVorher);
}

void TestLoeschen::aendernAufVollemDatentraeger_data() {
    QTest::addColumn<QString>("was");
    QTest::newRow("löschen") << "loeschen";
    QTest::newRow("umbenennen") << "umbenennen";
}

void TestLoeschen::aendernAufVollemDatentraeger() {
    // A real full file system: a small tmpfs that holds the archive but not
    // a second copy of what stays of it. The change fails with the German
    // reason, the archive stays byte for byte, and nothing is left beside it.
    QFETCH(QString, was);
    QTemporaryDir ordner;
    const QString platte = ordner.path() + "/platte";
    QVERIFY(QDir().mkpath(platte));
    QByteArray ausgabe;
    if (Ausfuehren("mount", {"-t", "tmpfs", "-o", "size=1m,mode=0755", "quarneltest", platte},
                   &ausgabe) != 0)
        QSKIP(qPrintable("no tmpfs can be mounted here: " + QString::fromLocal8Bit(ausgabe)));
    struct Aushaengen {
        QByteArray pfad;
        ~Aushaengen() { ::umount2(pfad.constData(), MNT_DETACH); }
    } aushaengen{QFile::encodeName(platte)};

    Schreiben(ordner.path() + "/q/klein.txt", "klein");
    Schreiben(ordner.path() + "/q/gross1.bin", Zufallsdaten(380'000));
    Schreiben(ordner.path() + "/q/gross2.bin", Zufallsdaten(380'000));
    const QString quelle = ordner.path() + "/Post.zip";
    QCOMPARE(Ausfuehren("zip", {"-q0", quelle, "klein.txt", "gross1.bin", "gross2.bin"}, nullptr,
                        ordner.path() + "/q"),
             0);
    const QString archiv = platte + "/Post.zip";
    QVERIFY(QFile::copy(quelle, archiv));
    const QByteArray vorher = Lesen(archiv);
    struct statvfs frei {};
    QVERIFY(::statvfs(QFile::encodeName(platte).constData(), &frei) == 0);
    QVERIFY2(qint64(frei.f_bavail) * qint64(frei.f_frsize) < vorher.size() - 1000,
             "the tmpfs has room for the rewritten archive");

    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipReadDirectory(archiv));
    const bool geaendert = was == "loeschen" ? zip.ZipDelete(archiv, {"klein.txt"})
                                             : zip.ZipRename(archiv, "gross1.bin", "gross.bin");
    QVERIFY(!geaendert);
    QCOMPARE(fragen.gestellt.size(), 1);
    const QString text = fragen.gestellt[0].text;
    QVERIFY2(text.contains("wurde nicht verändert") && text.contains("Der Datenträger ist voll."),
             MeldungsTexte(fragen).constData());
    QVERIFY(Lesen(archiv) == vorher);
    QCOMPARE(QDir(platte).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Post.zip"});
    // With room for the copy the same change goes through: the space was
    // all that stood in its way.
    QCOMPARE(Ausfuehren("mount", {"-o", "remount,size=4m", platte}, &ausgabe), 0);
    fragen.gestellt.clear();
    QVERIFY2(was == "loeschen" ? zip.ZipDelete(archiv, {"klein.txt"})
                               : zip.ZipRename(archiv, "gross1.bin", "gross.bin"),
             MeldungsTexte(fragen).constData());
    QCOMPARE(Liste(archiv), was == "loeschen"
                                ? QStringList({"gross1.bin", "gross2.bin"})
                                : QStringList({"klein.txt", "gross.bin", "gross2.bin"}));
    ArchivPruefen(archiv);
}

void TestLoeschen::umbenennen_data() {
    QTest::addColumn<QString>("alt");
    QTest::addColumn<QString>("neu");
    QTest::addColumn<QStringList>("namen"); // sorted, afterwards
    const QStringList rest{"b.bin",       "leer.txt",    "text/",
                           "text/t1.txt", "text/t2.txt", "textil.txt"};
    QTest::newRow("Datei") << "a.txt"
                           << "c.txt" << (QStringList{"c.txt"} + rest);
    QTest::newRow("in einen Ordner") << "a.txt"
                                     << "text/a.txt" << (QStringList{"text/a.txt"} + rest);
    QTest::newRow("Umlaute") << "a.txt"
                             << "Übersicht äöü.txt" << (QStringList{"Übersicht äöü.txt"} + rest);
    // A folder's closing "/" may be left out; what is below it moves along,
    // "textil.txt" does not.
    QTest::newRow("Ordner") << "text/"
                            << "Texte"
                            << QStringList{"Texte/", "Texte/t1.txt", "Texte/t2.txt", "a.txt",
                                           "b.bin",  "leer.txt",     "textil.txt"};
}

// A stored "\\" is a folder separator wherever a name is read: deleting the
// folder "ab/" takes "ab\\y.txt" along, which extraction would put into
// "ab/", and renaming the folder moves it with "/" in its new name.
void TestLoeschen::rueckstrichImOrdner_data() {
    QTest::addColumn<QString>("neu"); // empty: the folder is deleted
    QTest::addColumn<QStringList>("namen");
    QTest::newRow("Ordner löschen") << "" << QStringList{"abc.txt"};
    QTest::newRow("Ordner umbenennen")
        << "neu/" << QStringList{"abc.txt", "neu/", "neu/tief/z.txt", "neu/x.txt", "neu/y.txt"};
}

void TestLoeschen::rueckstrichImOrdner() {
    QFETCH(QString, neu);
    QFETCH(QStringList, namen);
    QTemporaryDir ordner;
    const QString archiv = ordner.filePath("rueckstrich.zip");
    QVERIFY(rohzip::Schreiben(
        archiv, {"ab/", "ab/x.txt", "ab\\y.txt", "ab\\tief\\z.txt", "abc.txt"}, false));
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipReadDirectory(archiv));
    const bool ok = neu.isEmpty() ? zip.ZipDelete(archiv, {QStringLiteral("ab/")})
                                  : zip.ZipRename(archiv, QStringLiteral("ab/"), neu);
    QVERIFY2(ok, MeldungsTexte(fragen).constData());
    QStringList liste = Liste(archiv);
    liste.sort();
    QCOMPARE(liste, namen);
}

void TestLoeschen::umbenennen() {
    QFETCH(QString, alt);
    QFETCH(QString, neu);
    QFETCH(QStringList, namen);
    QTemporaryDir ordner;
    const QString archiv = ArchivAnlegen(ordner.path());
    const QMap<QString, QByteArray> vorherAus = Entpackt(archiv, ordner.path() + "/vorher");
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipReadDirectory(archiv));
    QVERIFY2(zip.ZipRename(archiv, alt, neu), MeldungsTexte(fragen).constData());
    QStringList liste = Liste(archiv);
    liste.sort();
    namen.sort();
    QCOMPARE(liste, namen);
    ArchivPruefen(archiv);
    QVERIFY(TempReste(ordner.path()).isEmpty());
    // The data moved with the names, unchanged.
    const QMap<QString, QByteArray> aus = Entpackt(archiv, ordner.path() + "/aus");
    QCOMPARE(aus.size(), vorherAus.size());
    QCOMPARE(QSet<QByteArray>(aus.cbegin(), aus.cend()),
             QSet<QByteArray>(vorherAus.cbegin(), vorherAus.cend()));
    if (neu.startsWith(u'Ü')) {
        // Stored as UTF-8 with the flag that says so: unzip reads it back.
        QByteArray ausgabe;
        QCOMPARE(Ausfuehren("unzip", {"-Z1", archiv}, &ausgabe), 0);
        QVERIFY2(ausgabe.contains(neu.toUtf8()), ausgabe.constData());
    }
}

void TestLoeschen::umbenennenAbgelehnt_data() {
    QTest::addColumn<QString>("alt");
    QTest::addColumn<QString>("neu");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("leer") << "a.txt"
                          << ""
                          << "Der Name ist leer.";
    QTest::newRow("..") << "a.txt"
                        << "../a.txt"
                        << "..";
    QTest::newRow("absolut") << "a.txt"
                             << "/etc/a.txt"
                             << "";
    QTest::newRow("Laufwerk") << "a.txt"
                              << "C:a.txt"
                              << "";
    QTest::newRow("Backslash") << "a.txt"
                               << "x\\a.txt"
                               << "umgekehrten Schrägstrich";
    QTest::newRow("Steuerzeichen") << "a.txt"
                                   << "a\x01.txt"
                                   << "Steuerzeichen";
    QTest::newRow("70.000 Bytes") << "a.txt" << QString(70'000, u'n') << "65.535";
    QTest::newRow("Datei mit /") << "a.txt"
                                 << "a/"
                                 << "nicht auf „/“ enden";
    QTest::newRow("vergeben") << "a.txt"
                              << "b.bin"
                              << "schon einen Eintrag „b.bin“";
    QTest::newRow("Ordner auf vergebenen Namen") << "text/"
                                                 << "x"
                                                 << "";
    QTest::newRow("nicht im Archiv") << "fehlt.txt"
                                     << "neu.txt"
                                     << "nicht im Archiv";
}

void TestLoeschen::umbenennenAbgelehnt() {
    QFETCH(QString, alt);
    QFETCH(QString, neu);
    QFETCH(QString, meldung);
    QTemporaryDir ordner;
    const QString archiv = ArchivAnlegen(ordner.path());
    if (QTest::currentDataTag() == QByteArray("Ordner auf vergebenen Namen")) {
        // "x/t1.txt" exists already: the move would give two entries of it.
        QDir().mkpath(ordner.path() + "/quelle/x");
        Schreiben(ordner.path() + "/quelle/x/t1.txt", "anders");
        QCOMPARE(Ausfuehren("zip", {"-q", archiv, "x/t1.txt"}, nullptr, ordner.path() + "/quelle"),
                 0);
        meldung = "schon einen Eintrag „x/t1.txt“";
    }
    const QByteArray vorher = Lesen(archiv);
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipReadDirectory(archiv));
    QVERIFY(!zip.ZipRename(archiv, alt, neu));
    QCOMPARE(Lesen(archiv), vorher);
    QVERIFY(TempReste(ordner.path()).isEmpty());
    QCOMPARE(fragen.gestellt.size(), 1);
    QVERIFY(
        fragen.gestellt[0].text.startsWith("Das Archiv „" + archiv + "“ wurde nicht verändert"));
    QVERIFY2(fragen.gestellt[0].text.contains(meldung), MeldungsTexte(fragen).constData());
}

void TestLoeschen::pruefen_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QList<std::optional<QString>>>("kennwoerter");
    QTest::addColumn<bool>("gut");
    QTest::addColumn<QStringList>("meldung"); // parts of the result text
    QTest::addColumn<int>("kennwortfragen");
    QTest::newRow("in Ordnung") << "" << QList<std::optional<QString>>{} << true
                                << QStringList{"Alle 7 Einträge von „Post.zip“ sind in Ordnung."}
                                << 0;
    QTest::newRow("CRC falsch")
        << "crc_fehler.zip" << QList<std::optional<QString>>{} << false
        << QStringList{"In „crc_fehler.zip“ ist 1 von 2 Einträgen beschädigt; 1 ist in Ordnung:",
                       "falsch.txt: Prüfsummenfehler (CRC)"}
        << 0;
    // One password for the archive: asked once.
    QTest::newRow("AES, Kennwort richtig")
        << "aes256.zip" << QList<std::optional<QString>>{QString("geheim")} << true
        << QStringList{"Alle 2 Einträge von „aes256.zip“ sind in Ordnung."} << 1;
    // Wrong, then the question cancelled: each entry has its verdict.
    QTest::newRow("AES, Kennwort falsch")
        << "aes256.zip" << QList<std::optional<QString>>{QString("falsch"), std::nullopt} << false
        << QStringList{"In „aes256.zip“ sind 2 von 2 Einträgen beschädigt; 0 sind in Ordnung:",
                       "eins.txt: Ohne Kennwort nicht geprüft.",
                       "zwei.txt: Ohne Kennwort nicht geprüft."}
        << 2;
    QTest::newRow("AE-2, Daten verändert")
        << "aes_ae2_daten.zip" << QList<std::optional<QString>>{QString("geheim")} << false
        << QStringList{"beschädigt", "Die Daten sind beschädigt oder das Kennwort ist falsch."}
        << 1;
}

void TestLoeschen::pruefen() {
    QFETCH(QString, fixture);
    QFETCH(QList<std::optional<QString>>, kennwoerter);
    QFETCH(bool, gut);
    QFETCH(QStringList, meldung);
    QFETCH(int, kennwortfragen);
    QTemporaryDir ordner;
    QString archiv;
    if (fixture.isEmpty()) {
        archiv = ArchivAnlegen(ordner.path());
    } else {
        archiv = ordner.path() + "/" + fixture;
        QVERIFY(QFile::copy(Fixture(fixture), archiv));
    }
    const QByteArray vorher = Lesen(archiv);
    const QStringList davor =
        QDir(ordner.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    SkriptFragen fragen;
    for (const auto& k : kennwoerter)
        fragen.eingabeAntworten.enqueue(k);
    ZipKomponente zip;
    zip.cpuusage = 2;
    QCOMPARE(zip.ZipTest(archiv), gut);
    // Nothing written: the archive and its folder as they were.
    QCOMPARE(Lesen(archiv), vorher);
    QCOMPARE(QDir(ordner.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), davor);
    int eingaben = 0;
    QStringList texte;
    for (const auto& g : fragen.gestellt) {
        if (g.art == GestellteFrage::Eingabe)
            ++eingaben;
        else
            texte.append(g.text);
    }
    QCOMPARE(eingaben, kennwortfragen);
    QCOMPARE(texte.size(), 1);
    for (const QString& teil : meldung)
        QVERIFY2(texte[0].contains(teil), qPrintable(texte[0]));
}

void TestLoeschen::pruefenTausende() {
    // Counts in the result read as Germans write them, and a damaged
    // archive opened through its found entries names the entries cut off.
    QTemporaryDir ordner;
    for (int i = 0; i < 1204; ++i)
        Schreiben(ordner.path() + QStringLiteral("/q/d%1.txt").arg(i), QByteArray::number(i));
    const QString archiv = ordner.path() + "/Post.zip";
    QCOMPARE(Ausfuehren("zip", {"-qr", archiv, "."}, nullptr, ordner.path() + "/q"), 0);
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipTest(archiv));
    QCOMPARE(Meldungen(fragen).size(), 1);
    QCOMPARE(Meldungen(fragen)[0].text,
             QString("Alle 1.204 Einträge von „Post.zip“ sind in Ordnung."));

    // Cut off inside the data of "b.bin": the scan finds it, marked.
    const QString kaputt = ArchivAnlegen(ordner.path() + "/k");
    QByteArray daten = Lesen(kaputt);
    const qsizetype b = daten.indexOf("b.bin");
    QVERIFY(b > 0);
    daten.truncate(b + 1000);
    Schreiben(kaputt, daten);
    QVERIFY(!zip.ZipReadDirectory(kaputt));
    QVERIFY(zip.EintraegeSuchen(kaputt) > 0);
    zip.GefundeneNehmen(kaputt);
    fragen.gestellt.clear();
    QVERIFY(!zip.ZipTest(kaputt));
    QCOMPARE(Meldungen(fragen).size(), 1);
    QVERIFY2(
        Meldungen(fragen)[0].text.contains("b.bin: Der Eintrag ist abgeschnitten oder beschädigt"),
        qPrintable(Meldungen(fragen)[0].text));
}

void TestLoeschen::pruefenAbgebrochen() {
    QTemporaryDir ordner;
    const QString archiv = ArchivAnlegen(ordner.path());
    SkriptFragen fragen;
    ZipKomponente zip;
    QObject::connect(&zip, &ZipKomponente::Fortschritt, &zip, [&zip] { zip.Abbrechen(); });
    QVERIFY(!zip.ZipTest(archiv));
    QCOMPARE(Meldungen(fragen).size(), 1);
    QCOMPARE(Meldungen(fragen)[0].text, QString("Die Prüfung von „Post.zip“ wurde abgebrochen."));
}

QTEST_GUILESS_MAIN(TestLoeschen)
#include "test_loeschen.moc"

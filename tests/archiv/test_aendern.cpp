// Changing an archive never costs what the user keeps: archives that
// cannot be changed safely are refused with the archive byte for byte as
// it was, and what a change keeps or adds passes every reader that read
// the archive before (7-Zip, unzip, Python's zipfile).

#include "archivtest.h"
#include "rohzip.h"
#include "support/skript.h"
#include "zip/komponente/zipkomponente.h"

#include <QTemporaryDir>
#include <QtTest>

#include <libdeflate.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// A stored entry: local header with sizes and CRC, then the data.
QByteArray Gespeichert(const QByteArray& name, const QByteArray& daten) {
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
    rohzip::L16(e, 0);
    return e + name + daten;
}

// An archive of the local headers at the given offsets of `bytes`, whose
// directory lists them in that order.
QByteArray MitVerzeichnisAn(const QByteArray& bytes, const QList<qsizetype>& koepfe) {
    QByteArray a = bytes, cd;
    for (const qsizetype kopf : koepfe) {
        const QByteArray e = bytes.mid(kopf);
        rohzip::L32(cd, 0x02014b50);
        rohzip::L16(cd, 0x031E);
        cd += e.mid(4, 26);
        rohzip::L16(cd, 0);
        rohzip::L16(cd, 0);
        rohzip::L16(cd, 0);
        rohzip::L32(cd, 0100644u << 16);
        rohzip::L32(cd, quint32(kopf));
        cd += e.mid(30, qsizetype(rohzip::Roh16(e, 26)));
    }
    const quint32 anfang = quint32(a.size());
    a += cd;
    rohzip::L32(a, 0x06054b50);
    rohzip::L16(a, 0);
    rohzip::L16(a, 0);
    rohzip::L16(a, quint16(koepfe.size()));
    rohzip::L16(a, quint16(koepfe.size()));
    rohzip::L32(a, quint32(cd.size()));
    rohzip::L32(a, anfang);
    rohzip::L16(a, 0);
    return a;
}

// "aussen.txt" stores in its data a whole entry "innen.txt" that the
// directory lists too; "c.txt" follows.
QByteArray UeberlappendesArchiv() {
    const QByteArray innen = Gespeichert("innen.txt", "innen\n");
    const QByteArray aussen = Gespeichert("aussen.txt", "vorne\n" + innen + "hinten\n");
    const QByteArray c = Gespeichert("c.txt", "c\n");
    const qsizetype innenKopf = 30 + 10 + 6;
    return MitVerzeichnisAn(aussen + c, {0, innenKopf, aussen.size()});
}

// "privat.txt", "bin.dat" and a folder "ordner" with a file, by zip -r
// (with the folder's own entry, or without: -D).
QString OrdnerArchiv(const QString& ordner, bool ordnerEintraege) {
    const QString quelle = ordner + "/quelle";
    Schreiben(quelle + "/privat.txt", "privat");
    Schreiben(quelle + "/bin.dat", "bin");
    Schreiben(quelle + "/ordner/a.txt", "a");
    const QString archiv = ordner + "/Ordner.zip";
    QByteArray ausgabe;
    if (Ausfuehren("zip", {ordnerEintraege ? "-qr" : "-qrD", archiv, "."}, &ausgabe, quelle) != 0)
        qWarning() << ausgabe;
    return archiv;
}

// Python's zipfile reads every entry and checks its CRC.
bool PythonLiest(const QString& archiv, QByteArray* ausgabe) {
    return Ausfuehren("python3",
                      {"-c",
                       "import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "sys.exit(1 if z.testzip() else 0)\n",
                       archiv},
                      ausgabe) == 0;
}

void AllePruefen(const QString& archiv) {
    QByteArray ausgabe;
    QVERIFY2(Ausfuehren("7zz", {"t", archiv}, &ausgabe) == 0, ausgabe.constData());
    QVERIFY2(Ausfuehren("unzip", {"-t", archiv}, &ausgabe) == 0, ausgabe.constData());
    QVERIFY2(PythonLiest(archiv, &ausgabe), ausgabe.constData());
}

// A change of `archiv`: "-name" deletes, "alt>neu" renames, "+name" adds
// the file `quelle`/name.
bool Aendern(ZipKomponente& zip, const QString& archiv, const QString& schritt,
             const QString& quelle) {
    if (schritt.startsWith(u'-'))
        return zip.ZipDelete(archiv, {schritt.mid(1)});
    if (schritt.startsWith(u'+')) {
        const QFileInfo a(archiv);
        return zip.ZipCompress(quelle, schritt.mid(1), a.path(), a.fileName(), QString());
    }
    return zip.ZipRename(archiv, schritt.section(u'>', 0, 0), schritt.section(u'>', 1));
}

} // namespace

class TestAendern : public QObject {
    Q_OBJECT
private slots:
    void abgelehnt_data();
    void abgelehnt();
    void doppelteErsetzt();
    void kleineGespeichert_data();
    void kleineGespeichert();
    void jarNamen_data();
    void jarNamen();
    void gleichzeitig_data();
    void gleichzeitig();
    void besitz_data();
    void besitz();
    void quelleGeschrumpft();
    void mimetypeVorn_data();
    void mimetypeVorn();
    void linkVerschluesselt();
};

void TestAendern::abgelehnt_data() {
    QTest::addColumn<QString>("archivArt");
    QTest::addColumn<QString>("schritt");
    QTest::addColumn<QString>("meldung");
    const QString ueberlappt = "überlappen sich";
    // Deleting the inner entry would damage the outer one, renaming or
    // adding would keep bytes of two entries for one.
    QTest::newRow("überlappend: löschen") << "ueberlappt"
                                          << "-innen.txt" << ueberlappt;
    QTest::newRow("überlappend: umbenennen") << "ueberlappt"
                                             << "c.txt>d.txt" << ueberlappt;
    QTest::newRow("überlappend: hinzufügen") << "ueberlappt"
                                             << "+neu.txt" << ueberlappt;
    // A file and a folder of one name: readers extract one of them, or fail.
    QTest::newRow("Ordner auf eine Datei") << "ordner"
                                           << "ordner/>privat.txt"
                                           << "schon eine Datei „privat.txt“";
    QTest::newRow("Datei auf einen Ordner") << "ordner"
                                            << "bin.dat>ordner"
                                            << "schon einen Ordner „ordner“";
    QTest::newRow("Datei auf einen Ordner ohne eigenen Eintrag") << "ordnerOhne"
                                                                 << "bin.dat>ordner"
                                                                 << "schon einen Ordner „ordner“";
    QTest::newRow("Datei unter eine Datei") << "ordner"
                                            << "bin.dat>privat.txt/bin.dat"
                                            << "schon eine Datei „privat.txt“";
    QTest::newRow("Ordner unter eine Datei") << "ordner"
                                             << "ordner/>privat.txt/ordner"
                                             << "schon eine Datei „privat.txt“";
}

void TestAendern::abgelehnt() {
    QFETCH(QString, archivArt);
    QFETCH(QString, schritt);
    QFETCH(QString, meldung);
    QTemporaryDir ordner;
    QString archiv;
    if (archivArt == "ueberlappt") {
        archiv = ordner.path() + "/Ueberlappt.zip";
        Schreiben(archiv, UeberlappendesArchiv());
    } else {
        archiv = OrdnerArchiv(ordner.path(), archivArt == "ordner");
    }
    Schreiben(ordner.path() + "/neu/neu.txt", "neu");
    const QByteArray vorher = Lesen(archiv);
    SkriptFragen fragen;
    ZipKomponente zip;
    zip.ZipReadDirectory(archiv);
    QVERIFY(!Aendern(zip, archiv, schritt, ordner.path() + "/neu"));
    QCOMPARE(Lesen(archiv), vorher);
    QVERIFY(TempReste(ordner.path()).isEmpty());
    QCOMPARE(fragen.gestellt.size(), 1);
    QVERIFY2(fragen.gestellt[0].text.contains("wurde nicht verändert") &&
                 fragen.gestellt[0].text.contains(meldung),
             MeldungsTexte(fragen).constData());
}

void TestAendern::doppelteErsetzt() {
    // Adding a name that the archive holds twice replaces both entries:
    // no reader finds the old data under it afterwards.
    QTemporaryDir ordner;
    const QString archiv = ordner.path() + "/Doppelt.zip";
    Schreiben(archiv, rohzip::MitVerzeichnis({Gespeichert("dup.txt", "alt eins\n"),
                                              Gespeichert("x.txt", "x\n"),
                                              Gespeichert("dup.txt", "alt zwei\n")}));
    Schreiben(ordner.path() + "/q/dup.txt", "neu\n");
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY2(zip.ZipCompress(ordner.path() + "/q", "dup.txt", ordner.path(), "Doppelt.zip", ""),
             MeldungsTexte(fragen).constData());
    QCOMPARE(Namen(Auflisten(archiv)), (QStringList{"dup.txt", "x.txt"}));
    AllePruefen(archiv);
    QByteArray ausgabe;
    QCOMPARE(Ausfuehren("7zz", {"x", "-y", "-o" + ordner.path() + "/aus", archiv}, &ausgabe), 0);
    QCOMPARE(Lesen(ordner.path() + "/aus/dup.txt"), QByteArray("neu\n"));
    QCOMPARE(Ausfuehren("unzip", {"-p", archiv, "dup.txt"}, &ausgabe), 0);
    QCOMPARE(ausgabe, QByteArray("neu\n"));
}

void TestAendern::kleineGespeichert_data() {
    QTest::addColumn<QByteArray>("inhalt");
    QTest::addColumn<int>("methode");
    QTest::newRow("1 Byte") << QByteArray("x") << 0;
    QTest::newRow("20 zufällige Bytes") << Zufallsdaten(20) << 0;
    QTest::newRow("100 KB zufällige Bytes") << Zufallsdaten(100'000) << 0;
    QTest::newRow("Text, der schrumpft") << QByteArray("Zeile\n").repeated(100) << 8;
}

void TestAendern::kleineGespeichert() {
    // Deflate that does not shrink a file is not taken: it is stored, and
    // never larger than its bytes.
    QFETCH(QByteArray, inhalt);
    QFETCH(int, methode);
    QTemporaryDir ordner;
    Schreiben(ordner.path() + "/q/d.bin", inhalt);
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY2(zip.ZipCompress(ordner.path() + "/q", "d.bin", ordner.path(), "Klein.zip", ""),
             MeldungsTexte(fragen).constData());
    const QString archiv = ordner.path() + "/Klein.zip";
    const rohzip::Zerlegt z = rohzip::Zerlegen(Lesen(archiv));
    const QByteArray satz = z.zentral.value("d.bin");
    QVERIFY(!satz.isEmpty());
    QCOMPARE(int(rohzip::Roh16(satz, 10)), methode);
    QCOMPARE(int(rohzip::Roh16(z.lokal.value("d.bin"), 8)), methode);
    const qint64 komprimiert = rohzip::Roh32(satz, 20);
    if (methode == 0)
        QCOMPARE(komprimiert, qint64(inhalt.size()));
    else
        QVERIFY(komprimiert < inhalt.size());
    AllePruefen(archiv);
    QByteArray ausgabe;
    QCOMPARE(Ausfuehren("unzip", {"-p", archiv, "d.bin"}, &ausgabe), 0);
    QCOMPARE(ausgabe, inhalt);
}

void TestAendern::jarNamen_data() {
    QTest::addColumn<bool>("xfs");
    QTest::newRow("hier") << false;
    // Where kept bytes are padded to stay in their blocks.
    QTest::newRow("XFS") << true;
}

void TestAendern::jarNamen() {
    // jar writes entries as made on FAT with UTF-8 names (flag set) and
    // no local extra field; unzip reads such a local header's name with
    // another code page once it has an extra field. Deleting the entry in
    // front leaves an archive that unzip still reads without complaint.
    QFETCH(bool, xfs);
    QTemporaryDir ordner;
    std::optional<XfsPlatte> platte;
    QString hier = ordner.path();
    if (xfs) {
        platte.emplace(ordner.path());
        if (platte->pfad.isEmpty())
            QSKIP(qPrintable(platte->grund));
        hier = platte->pfad;
    }
    const QString quelle = ordner.path() + "/q";
    Schreiben(quelle + "/a.bin", Zufallsdaten(100'000));
    Schreiben(quelle + "/Übersicht.bin", Zufallsdaten(200'000).toBase64());
    const QString archiv = hier + "/jr.zip";
    QByteArray ausgabe;
    if (QStandardPaths::findExecutable("jar").isEmpty()) {
        // As jar writes them: stored here (jar deflates), FAT host
        // (0x0014), UTF-8 flag, no extra field.
        QByteArray a, b;
        for (const QByteArray& name : {QByteArray("a.bin"), QString("Übersicht.bin").toUtf8()}) {
            QByteArray e = Gespeichert(name, Lesen(quelle + "/" + QString::fromUtf8(name)));
            e[6] = char(0x00);
            e[7] = char(0x08);
            (a.isEmpty() ? a : b) = e;
        }
        QByteArray bytes = rohzip::MitVerzeichnis({a, b});
        // Made on FAT, flags as in the local headers.
        for (qsizetype i = bytes.indexOf("PK\x01\x02"); i >= 0;
             i = bytes.indexOf("PK\x01\x02", i + 4)) {
            bytes[i + 4] = char(0x14);
            bytes[i + 5] = char(0x00);
            bytes[i + 8] = char(0x00);
            bytes[i + 9] = char(0x08);
        }
        Schreiben(archiv, bytes);
    } else {
        QCOMPARE(Ausfuehren("jar", {"cfM", archiv, "a.bin", "Übersicht.bin"}, &ausgabe, quelle), 0);
    }
    QVERIFY2(Ausfuehren("unzip", {"-t", archiv}, &ausgabe) == 0, ausgabe.constData());
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY2(zip.ZipDelete(archiv, {"a.bin"}), MeldungsTexte(fragen).constData());
    QCOMPARE(Namen(Auflisten(archiv)), QStringList{"Übersicht.bin"});
    AllePruefen(archiv);
    QVERIFY2(Ausfuehren("unzip", {"-t", archiv}, &ausgabe) == 0 && !ausgabe.contains("mismatching"),
             ausgabe.constData());
}

void TestAendern::gleichzeitig_data() {
    QTest::addColumn<QString>("zweite"); // the second change: "loeschen" or "packen"
    QTest::newRow("löschen während eines Löschens") << "loeschen";
    QTest::newRow("hinzufügen während eines Löschens") << "packen";
}

void TestAendern::gleichzeitig() {
    // Two changes of one archive in two processes at once: the second one
    // starts while the first is in the middle of writing, and waits for
    // it; both report success, and the archive holds both results.
    QFETCH(QString, zweite);
    QTemporaryDir ordner;
    const QString q = ordner.path() + "/q";
    Schreiben(q + "/klein.txt", "klein");
    Schreiben(q + "/b.txt", "b");
    Schreiben(q + "/gross.bin", Zufallsdaten(40 << 20));
    Schreiben(ordner.path() + "/q2/neu.txt", "neu");
    const QString archiv = ordner.path() + "/a/Post.zip";
    QDir().mkpath(ordner.path() + "/a");
    QCOMPARE(Ausfuehren("zip", {"-q0", archiv, "klein.txt", "b.txt", "gross.bin"}, nullptr, q), 0);

    QProcess erste;
    erste.setProcessChannelMode(QProcess::MergedChannels);
    erste.start(Helfer(), {"loeschen", archiv, "klein.txt", "warten"});
    QVERIFY(erste.waitForStarted());
    QByteArray ausgabe1;
    while (!ausgabe1.contains("MITTEN") && erste.state() == QProcess::Running)
        if (erste.waitForReadyRead(-1))
            ausgabe1 += erste.readAll();
    QVERIFY2(ausgabe1.contains("MITTEN"), ausgabe1.constData());

    // The second change, started while the first holds the archive: it
    // says that it waits (or, without the lock, runs to its end).
    QProcess zweiter;
    zweiter.setProcessChannelMode(QProcess::MergedChannels);
    if (zweite == "loeschen")
        zweiter.start(Helfer(), {"loeschen", archiv, "b.txt", "fortschritt"});
    else
        zweiter.start(Helfer(), {"packen", ordner.path() + "/q2", "neu.txt", ordner.path() + "/a",
                                 "Post.zip", "fortschritt"});
    QVERIFY(zweiter.waitForStarted());
    QByteArray ausgabe2;
    while (!ausgabe2.contains("wird gewartet") && zweiter.state() == QProcess::Running)
        if (zweiter.waitForReadyRead(-1))
            ausgabe2 += zweiter.readAll();
    // The first one goes on and ends; then the second.
    erste.write("weiter\n");
    erste.closeWriteChannel();
    QVERIFY(erste.waitForFinished(-1));
    ausgabe1 += erste.readAll();
    QVERIFY(zweiter.state() == QProcess::NotRunning || zweiter.waitForFinished(-1));
    ausgabe2 += zweiter.readAll();
    QVERIFY2(ausgabe1.contains("ERGEBNIS 1"), ausgabe1.constData());
    QVERIFY2(ausgabe2.contains("ERGEBNIS 1"), ausgabe2.constData());
    QVERIFY2(ausgabe2.contains("FORTSCHRITT Eine andere Änderung dieses Archivs läuft noch"),
             ausgabe2.constData());
    QStringList erwartet{"gross.bin"};
    if (zweite == "packen")
        erwartet = QStringList{"b.txt", "gross.bin", "neu.txt"};
    QCOMPARE(Namen(Auflisten(archiv)), erwartet);
    AllePruefen(archiv);
    QVERIFY(TempReste(ordner.path()).isEmpty());
}

void TestAendern::besitz_data() {
    QTest::addColumn<QString>("fall");
    QTest::addColumn<QString>("meldung"); // empty: the delete goes through
    QTest::newRow("Besitzer, Gruppe und Modus (root)") << "root"
                                                       << "";
    QTest::newRow("erweiterte Attribute") << "xattr"
                                          << "";
    QTest::newRow("Archiv eines anderen Benutzers") << "fremd"
                                                    << "gehört „1234“";
    QTest::newRow("harte Verknüpfung") << "link"
                                       << "2 Namen (harte Verknüpfungen)";
}

void TestAendern::besitz() {
    // The new file of a change keeps the old one's owner, group, mode and
    // extended attributes; where it could not (another user's archive, a
    // second hard link), the change is refused and the archive stays as
    // it was.
    QFETCH(QString, fall);
    QFETCH(QString, meldung);
    const bool root = ::geteuid() == 0;
    if ((fall == "root" || fall == "fremd") && !root)
        QSKIP("only root can give the archive to another user (CI runs as root)");
    QTemporaryDir ordner;
    const QString q = ordner.path() + "/q";
    Schreiben(q + "/a.txt", "a");
    Schreiben(q + "/b.txt", "b");
    const QString archiv = ordner.path() + "/a/Post.zip";
    QDir().mkpath(ordner.path() + "/a");
    QCOMPARE(Ausfuehren("zip", {"-q", archiv, "a.txt", "b.txt"}, nullptr, q), 0);
    const QByteArray datei = QFile::encodeName(archiv);
    QByteArray ausgabe;
    if (fall == "root") {
        QVERIFY(::chown(datei.constData(), 1234, 5000) == 0);
        QVERIFY(::chmod(datei.constData(), 02640) == 0);
    } else if (fall == "xattr") {
        QVERIFY(::chmod(datei.constData(), 0604) == 0);
        if (::setxattr(datei.constData(), "user.quarnel", "wert", 4, 0) != 0)
            QSKIP("the temporary folder's file system keeps no user attributes");
    } else if (fall == "fremd") {
        // A colleague's archive, writable for the group of the user
        // "nobody", who changes it.
        QVERIFY(::chmod(QFile::encodeName(ordner.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(ordner.path() + "/a").constData(), 0777) == 0);
        QVERIFY(::chown(datei.constData(), 1234, 65534) == 0);
        QVERIFY(::chmod(datei.constData(), 0664) == 0);
    } else {
        QVERIFY(::link(datei.constData(), QFile::encodeName(ordner.path() + "/b.zip")) == 0);
    }
    const QByteArray vorher = Lesen(archiv);
    struct stat alt {};
    QVERIFY(::stat(datei.constData(), &alt) == 0);

    bool ok = false;
    QString texte;
    if (fall == "fremd") {
        ok = Ausfuehren(Helfer(), {"loeschen", archiv, "a.txt", "ohnerechte"}, &ausgabe) == 0;
        texte = QString::fromUtf8(ausgabe);
    } else {
        SkriptFragen fragen;
        ZipKomponente zip;
        ok = zip.ZipDelete(archiv, {"a.txt"});
        texte = QString::fromUtf8(MeldungsTexte(fragen));
    }
    struct stat neu {};
    QVERIFY(::stat(datei.constData(), &neu) == 0);
    if (!meldung.isEmpty()) {
        QVERIFY(!ok);
        QVERIFY2(texte.contains("wurde nicht verändert") && texte.contains(meldung),
                 qPrintable(texte));
        QCOMPARE(Lesen(archiv), vorher);
        QCOMPARE(neu.st_ino, alt.st_ino);
        QCOMPARE(neu.st_uid, alt.st_uid);
        QVERIFY(TempReste(ordner.path()).isEmpty());
        return;
    }
    QVERIFY2(ok, qPrintable(texte));
    QCOMPARE(Namen(Auflisten(archiv)), QStringList{"b.txt"});
    QVERIFY(neu.st_ino != alt.st_ino);
    QCOMPARE(neu.st_uid, alt.st_uid);
    QCOMPARE(neu.st_gid, alt.st_gid);
    QCOMPARE(neu.st_mode, alt.st_mode);
    if (fall == "xattr") {
        char wert[16] = {};
        QCOMPARE(::getxattr(datei.constData(), "user.quarnel", wert, sizeof wert), ssize_t(4));
        QCOMPARE(QByteArray(wert), QByteArray("wert"));
    }
    AllePruefen(archiv);
}

void TestAendern::quelleGeschrumpft() {
    // A file that another program cuts short while it is added: the add
    // says that it changed (not a fault of the disk), and the archive
    // stays as it was.
    QTemporaryDir ordner;
    Schreiben(ordner.path() + "/q/a.txt", "a");
    const QString archiv = ordner.path() + "/Post.zip";
    QCOMPARE(Ausfuehren("zip", {"-q", archiv, "a.txt"}, nullptr, ordner.path() + "/q"), 0);
    const QByteArray vorher = Lesen(archiv);
    // Sparse: 100 MiB, more than the workers read ahead of the writer.
    const QString gross = ordner.path() + "/q/gross.bin";
    {
        QFile f(gross);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(100) << 20));
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Helfer(),
            {"packen", ordner.path() + "/q", "gross.bin", ordner.path(), "Post.zip", "warten"});
    QVERIFY(p.waitForStarted());
    QByteArray ausgabe;
    while (!ausgabe.contains("MITTEN") && p.state() == QProcess::Running)
        if (p.waitForReadyRead(-1))
            ausgabe += p.readAll();
    QVERIFY2(ausgabe.contains("MITTEN"), ausgabe.constData());
    QVERIFY(QFile::resize(gross, qint64(8) << 20));
    p.write("weiter\n");
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(-1));
    ausgabe += p.readAll();
    QVERIFY2(ausgabe.contains("ERGEBNIS 0") &&
                 ausgabe.contains("„gross.bin“ wurde während des Hinzufügens verändert") &&
                 !ausgabe.contains("Ein-/Ausgabefehler"),
             ausgabe.constData());
    QCOMPARE(Lesen(archiv), vorher);
    QVERIFY(TempReste(ordner.path()).isEmpty());
}

void TestAendern::mimetypeVorn_data() {
    QTest::addColumn<QString>("angabe"); // what is added from the new files
    QTest::addColumn<QString>("kennwort");
    QTest::newRow("mimetype ersetzen") << "mimetype"
                                       << "";
    QTest::newRow("mimetype mit anderen") << "*.*"
                                          << "";
    // The type name is no secret, and encrypted no reader finds the type.
    QTest::newRow("mimetype mit Kennwort") << "mimetype"
                                           << "geheim";
}

void TestAendern::mimetypeVorn() {
    // An EPUB (as ODF files too) begins with "mimetype", stored, without
    // extra field; a new "mimetype" added to it takes that place and form.
    QFETCH(QString, angabe);
    QFETCH(QString, kennwort);
    QTemporaryDir ordner;
    const QString buch = ordner.path() + "/buch";
    Schreiben(buch + "/mimetype", "application/epub+zip");
    Schreiben(buch + "/META-INF/container.xml", QByteArray("<container/>\n").repeated(20));
    Schreiben(buch + "/OEBPS/kapitel1.xhtml", QByteArray("<p>Es war einmal</p>\n").repeated(50));
    const QString archiv = ordner.path() + "/Buch.epub";
    QCOMPARE(Ausfuehren("zip", {"-qX0", archiv, "mimetype"}, nullptr, buch), 0);
    QCOMPARE(Ausfuehren("zip", {"-qXr9", archiv, "META-INF", "OEBPS"}, nullptr, buch), 0);
    const QString neu = ordner.path() + "/neu";
    Schreiben(neu + "/mimetype", "application/epub+zip");
    Schreiben(neu + "/kapitel2.xhtml", QByteArray("<p>Und dann</p>\n").repeated(50));
    SkriptFragen fragen;
    ZipKomponente zip;
    if (!kennwort.isEmpty())
        zip.KennwortSetzen(kennwort);
    QVERIFY2(zip.ZipCompress(neu, angabe, ordner.path(), "Buch.epub", ""),
             MeldungsTexte(fragen).constData());
    const QByteArray a = Lesen(archiv);
    // The first local header: "mimetype", stored, no extra field, not
    // encrypted, its data right behind.
    QCOMPARE(rohzip::Roh32(a, 0), 0x04034b50u);
    QCOMPARE(rohzip::Roh16(a, 6) & 1u, 0u);
    QCOMPARE(rohzip::Roh16(a, 8), 0u);
    QCOMPARE(rohzip::Roh16(a, 26), 8u);
    QCOMPARE(rohzip::Roh16(a, 28), 0u);
    QCOMPARE(a.mid(30, 8 + 20), QByteArray("mimetypeapplication/epub+zip"));
    QCOMPARE(Namen(Auflisten(archiv)).value(0), QString("mimetype"));
    QCOMPARE(Namen(Auflisten(archiv)).count("mimetype"), 1);
    QByteArray ausgabe;
    if (kennwort.isEmpty()) {
        AllePruefen(archiv);
    } else {
        QVERIFY2(Ausfuehren("7zz", {"t", "-p" + kennwort, archiv}, &ausgabe) == 0,
                 ausgabe.constData());
        QVERIFY2(Ausfuehren("unzip", {"-t", archiv}, &ausgabe) == 0, ausgabe.constData());
    }
}

void TestAendern::linkVerschluesselt() {
    // With a password, a link's target is encrypted like a file's data:
    // nothing of it stands in the clear, and the password brings the link
    // back.
    QTemporaryDir ordner;
    const QString q = ordner.path() + "/q";
    Schreiben(q + "/geheim/plan.txt", "der Plan");
    QVERIFY(QFile::link("geheim/plan.txt", q + "/verweis"));
    SkriptFragen fragen;
    ZipKomponente zip;
    zip.KennwortSetzen("geheim");
    QVERIFY2(zip.ZipCompress(q, "*.*", ordner.path(), "Link.zip", "-r"),
             MeldungsTexte(fragen).constData());
    const QString archiv = ordner.path() + "/Link.zip";
    const rohzip::Zerlegt z = rohzip::Zerlegen(Lesen(archiv));
    const QByteArray satz = z.zentral.value("verweis");
    QVERIFY(!satz.isEmpty());
    QCOMPARE(rohzip::Roh16(satz, 8) & 1u, 1u); // encrypted
    QCOMPARE(rohzip::Roh16(satz, 10), 99u);    // AES
    QVERIFY(!z.lokal.value("verweis").contains("geheim/plan.txt"));
    QByteArray ausgabe;
    QVERIFY2(Ausfuehren("7zz", {"t", "-pgeheim", archiv}, &ausgabe) == 0, ausgabe.constData());
    QVERIFY(Ausfuehren("7zz", {"t", "-pfalsch", archiv}, &ausgabe) != 0);
    fragen.eingabeAntworten.enqueue(QString("geheim"));
    ZipKomponente leser;
    QVERIFY2(leser.ZipExtract(archiv, "*.*", ordner.path() + "/aus", ""),
             MeldungsTexte(fragen).constData());
    QCOMPARE(QFileInfo(ordner.path() + "/aus/verweis").symLinkTarget(),
             QFileInfo(ordner.path() + "/aus/geheim/plan.txt").absoluteFilePath());
    QCOMPARE(Lesen(ordner.path() + "/aus/verweis"), QByteArray("der Plan"));
}

QTEST_GUILESS_MAIN(TestAendern)
#include "test_aendern.moc"

// Deleting, renaming and testing entries of an archive: the archive
// afterwards passes unzip and 7-Zip with every kept entry's data unchanged,
// and a refused step leaves the old archive byte for byte as it was.

#include "archivtest.h"
#include "rohzip.h"
#include "support/skript.h"
#include "zip/komponente/zipkomponente.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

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

} // namespace

class TestLoeschen : public QObject {
    Q_OBJECT
private slots:
    void loeschen_data();
    void loeschen();
    void loeschenVerschluesselt();
    void loeschenGibtPlatzFrei();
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
    QTest::newRow("gerettet") << "gerettet"
                              << "ohne sein Verzeichnis gefunden";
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
    const QByteArray vorher = Lesen(archiv);
    if (fall == "datei")
        QVERIFY(::chmod(QFile::encodeName(archiv).constData(), 0444) == 0);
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

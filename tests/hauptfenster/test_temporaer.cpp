// The temporary folder over whole runs: what viewing entries puts there goes
// at the exit, and nothing else; a second run beside the first keeps apart;
// a killed run's leftovers go at the next start; decrypted copies are the
// owner's alone.
#include "archivzustand.h"
#include "befehle.h"
#include "betrachtungswache.h"
#include "common/einstellungen.h"
#include "eintragliste.h"
#include "fenster.h"
#include "fensterdarstellung.h"
#include "programm.h"
#include "support/skript.h"
#include "support/testarchiv.h"
#include "temporaer.h"
#include "temporaerlauf.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

namespace {

const QString Kennwort = QStringLiteral("geheim");
const QByteArray BriefInhalt = "Lieber Jörg,\nalles Gute.\n";
const QByteArray KontoInhalt = QByteArray("Kontostand: 1.234,56 EUR\n").repeated(20);

void Schreiben(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).path());
    QFile datei(pfad);
    QVERIFY(datei.open(QIODevice::WriteOnly));
    datei.write(inhalt);
}

int Ausfuehren(const QString& programm, const QStringList& argumente, const QString& ordner,
               QByteArray* ausgabe = nullptr) {
    QProcess p;
    p.setWorkingDirectory(ordner);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programm, argumente);
    if (!p.waitForFinished(60000))
        return -1;
    const QByteArray text = p.readAll();
    if (ausgabe)
        *ausgabe = text;
    else if (p.exitCode() != 0)
        qWarning() << text;
    return p.exitCode();
}

// "Post.zip" as 7-Zip writes it: a nested stored entry, a deflated one at
// the top and a deflated AES-256 entry in a folder.
bool PostAnlegen(const QString& archiv) {
    const QString quelle = QFileInfo(archiv).path() + QStringLiteral("/quelle");
    Schreiben(quelle + QStringLiteral("/Briefe/2002/Brief.txt"), BriefInhalt);
    Schreiben(quelle + QStringLiteral("/oben.txt"), "oben");
    Schreiben(quelle + QStringLiteral("/Privat/Kontoauszug.txt"), KontoInhalt);
    return Ausfuehren("7zz", {"a", "-bso0", "-tzip", "-mx0", archiv, "Briefe"}, quelle) == 0 &&
           Ausfuehren("7zz", {"a", "-bso0", "-tzip", archiv, "oben.txt"}, quelle) == 0 &&
           Ausfuehren("7zz",
                      {"a", "-bso0", "-tzip", "-mem=AES256", "-p" + Kennwort, archiv, "Privat"},
                      quelle) == 0;
}

// Every path below `ordner`, folders with a trailing "/", sorted.
QStringList Inhalt(const QString& ordner) {
    QStringList pfade;
    const QMap<QString, QByteArray> baum = Baum(ordner);
    for (auto it = baum.begin(); it != baum.end(); ++it)
        pfade << it.key() + (it.value() == "<ordner>" ? QStringLiteral("/") : QString());
    pfade.sort();
    return pfade;
}

// Without the runs' lists.
QStringList OhneListen(QStringList pfade) {
    pfade.removeIf([](const QString& p) { return p.startsWith(QStringLiteral(".laeufe/")); });
    return pfade;
}

QByteArray Lesen(const QString& pfad) {
    QFile datei(pfad);
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray("<fehlt>");
}

// What 7-Zip says of each entry: "Method" and "Encrypted" by path.
QMap<QString, QString> Eigenschaften(const QString& archiv) {
    QByteArray ausgabe;
    Ausfuehren("7zz", {"l", "-slt", "-p" + Kennwort, archiv}, QFileInfo(archiv).path(), &ausgabe);
    QMap<QString, QString> werte;
    QString pfad;
    for (const QByteArray& zeile : ausgabe.split('\n')) {
        const QString z = QString::fromUtf8(zeile).trimmed();
        if (z.startsWith(QLatin1String("Path = ")))
            pfad = z.mid(7);
        else if (z.startsWith(QLatin1String("Method = ")) ||
                 z.startsWith(QLatin1String("Encrypted = ")))
            werte[pfad + u' ' + z.section(u' ', 0, 0)] = z.section(QLatin1String(" = "), 1);
    }
    return werte;
}

// What 7-Zip extracts with the password, path → bytes.
QMap<QString, QByteArray> Entpackt(const QString& archiv, const QString& ordner) {
    QDir(ordner).removeRecursively();
    Ausfuehren("7zz", {"x", "-y", "-bso0", "-p" + Kennwort, "-o" + ordner, archiv},
               QFileInfo(archiv).path());
    return Baum(ordner);
}

void Waehlen(const QString& name) {
    EintragListe& liste = *fensterdarstellung().ListView1();
    for (int i = 0; i < liste.Anzahl(); ++i)
        if (liste.Text(i) == name)
            liste.AktuellSetzen(i);
}

} // namespace

class TestTemporaer : public QObject {
    Q_OBJECT
    QTemporaryDir installation;
    QTemporaryDir ort;
    QString archiv;
    bool beendet = false;

    // Views `name` from the open archive in the run in use; the path handed
    // to the desktop.
    QString Betrachten(const QString& name) {
        SkriptFragen fragen;
        fragen.eingabeAntworten.enqueue(Kennwort);
        SkriptProzesse prozesse;
        Waehlen(name);
        DateiBetrachten(fensterdarstellung());
        if (prozesse.geoeffnet.size() != 1)
            return {};
        return prozesse.geoeffnet.front().toLocalFile();
    }

private slots:
    void initTestCase() {
        ProzessBeenden = [this] { beendet = true; };
    }

    void init() {
        FensterFreigeben();
        EinstellungenLeeren();
        EinstellungSchreiben(QStringLiteral("dir"), installation.path());
        EinstellungSchreiben(QStringLiteral("showopen"), QStringLiteral("0"));
        beendet = false;
        QDir(installation.filePath(QStringLiteral("temp"))).removeRecursively();
        archiv = ort.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u'_' +
                              QString::number(qHash(QTest::currentDataTag())) +
                              QStringLiteral("/Post.zip"));
        QVERIFY(PostAnlegen(archiv));
        Programmstart();
        SkriptFragen still;
        ArchivOeffnenPfad(archiv);
        QVERIFY2(still.gestellt.isEmpty(), qPrintable(still.gestellt.value(0).text));
    }

    void cleanupTestCase() { FensterFreigeben(); }

    // A viewed copy changed in another program, written in place or saved
    // by renaming a new file over it; the question comes on the return to
    // the main window. Ja: the entry holds the new bytes, keeps its method
    // and encryption, every other entry is as it was; Nein: the archive
    // stays byte for byte, and the same change is not asked about again.
    void aktualisieren_data() {
        QTest::addColumn<QString>("eintrag");
        QTest::addColumn<bool>("umbenennen");
        QTest::addColumn<bool>("ja");
        for (const QString& eintrag :
             {QStringLiteral("Privat/Kontoauszug.txt"), QStringLiteral("Briefe/2002/Brief.txt")})
            for (const bool umbenennen : {false, true})
                for (const bool ja : {true, false})
                    QTest::addRow("%s, %s, %s", qPrintable(eintrag),
                                  umbenennen ? "umbenannt" : "an Ort und Stelle",
                                  ja ? "Ja" : "Nein")
                        << eintrag << umbenennen << ja;
    }
    void aktualisieren() {
        QFETCH(QString, eintrag);
        QFETCH(bool, umbenennen);
        QFETCH(bool, ja);
        const bool aes = eintrag.startsWith(QLatin1String("Privat"));
        fensterdarstellung().show();
        QWidget anderswo; // the program the copy is edited in
        anderswo.show();
        const QString kopie = Betrachten(eintrag);
        QVERIFY(!kopie.isEmpty());
        const QByteArray vorher = Lesen(archiv);
        const QMap<QString, QString> eigenschaftenVorher = Eigenschaften(archiv);
        const QMap<QString, QByteArray> inhaltVorher = Entpackt(archiv, ort.filePath("vorher"));
        QCOMPARE(eigenschaftenVorher.value(eintrag + " Encrypted"), aes ? "+" : "-");

        QApplication::setActiveWindow(&anderswo);
        const QByteArray neu = "Geändert im Editor.\n" + QByteArray("Zeile\n").repeated(50);
        if (umbenennen) {
            Schreiben(kopie + ".neu~", neu);
            QCOMPARE(::rename(QFile::encodeName(kopie + ".neu~").constData(),
                              QFile::encodeName(kopie).constData()),
                     0);
        } else {
            QFile datei(kopie);
            QVERIFY(datei.open(QIODevice::ReadWrite | QIODevice::Truncate));
            datei.write(neu);
        }
        QTRY_VERIFY(Betrachtungswache::Aktuell().Wartet());

        SkriptFragen fragen;
        fragen.knopfAntworten.enqueue(ja ? 0 : 1);
        fragen.eingabeAntworten.enqueue(Kennwort);
        QApplication::setActiveWindow(&fensterdarstellung()); // back to the program
        QTRY_VERIFY(!fragen.gestellt.isEmpty());
        QTRY_VERIFY(!Betrachtungswache::Aktuell().Wartet());
        QCOMPARE(fragen.gestellt[0].text,
                 QStringLiteral("Die Datei „%1“ wurde geändert. Soll sie im Archiv „Post.zip“ "
                                "aktualisiert werden?")
                     .arg(QFileInfo(eintrag).fileName()));
        QCOMPARE(fragen.gestellt[0].knoepfe, (QStringList{KnopfJa, KnopfNein}));
        if (!ja) {
            QCOMPARE(fragen.gestellt.size(), 1);
            QCOMPARE(Lesen(archiv), vorher);
        } else {
            // The password for the encrypted entry, and nothing else.
            QCOMPARE(fragen.gestellt.size(), aes ? 2 : 1);
            if (aes) {
                QCOMPARE(fragen.gestellt[1].art, GestellteFrage::Eingabe);
                QVERIFY(fragen.gestellt[1].verdeckt);
            }
            QByteArray ausgabe;
            QVERIFY2(Ausfuehren("7zz", {"t", "-p" + Kennwort, archiv}, ort.path(), &ausgabe) == 0,
                     ausgabe.constData());
            QCOMPARE(Eigenschaften(archiv), eigenschaftenVorher); // method and encryption
            QMap<QString, QByteArray> erwartet = inhaltVorher;
            erwartet[eintrag] = neu;
            QCOMPARE(Entpackt(archiv, ort.filePath("nachher")), erwartet);
            if (aes) // without the password the entry's bytes stay closed
                QVERIFY(Ausfuehren(
                            "7zz",
                            {"x", "-y", "-pfalsch", "-o" + ort.filePath("ohne"), archiv, eintrag},
                            ort.path(), &ausgabe) != 0);
        }

        // The same change is not asked about again.
        const QByteArray danach = Lesen(archiv);
        QApplication::setActiveWindow(&anderswo);
        QApplication::setActiveWindow(&fensterdarstellung());
        QCoreApplication::processEvents();
        QCOMPARE(fragen.gestellt.size(), ja && aes ? 2 : 1);
        QCOMPARE(Lesen(archiv), danach);
    }

    // Steps, each "WHO WHAT": WHO is A (the program's own run), B (a second
    // run beside it) or K (a run that gets killed); WHAT is an entry to view,
    // "ende" (the run exits) or "tot" (killed: its list stays). "neustart"
    // starts the program again. `mittendrin`: the temporary folder after the
    // steps (the runs' lists aside); `danach`: after the program's exit; once
    // every run has ended, only what the user put there is left.
    void ordnerUeberLaeufe_data() {
        QTest::addColumn<QStringList>("vorher");
        QTest::addColumn<QStringList>("schritte");
        QTest::addColumn<QStringList>("mittendrin");
        QTest::addColumn<QStringList>("danach");
        const QString brief = QStringLiteral("Briefe/2002/Brief.txt");
        const QString konto = QStringLiteral("Privat/Kontoauszug.txt");
        const QString eigen = QStringLiteral("Quarnel-%1/").arg(QCoreApplication::applicationPid());
        QTest::newRow("verschachtelt und AES")
            << QStringList{} << QStringList{"A " + brief, "A " + konto, "A " + brief}
            << QStringList{"Briefe/", "Briefe/2002/", brief, "Privat/", konto} << QStringList{};
        QTest::newRow("Dateien des Nutzers bleiben")
            << QStringList{"eigen.txt", "Privat/notiz.txt", "Alt/"}
            << QStringList{"A " + konto, "A " + brief}
            << QStringList{"Alt/",    "Briefe/", "Briefe/2002/",     brief,
                           "Privat/", konto,     "Privat/notiz.txt", "eigen.txt"}
            << QStringList{"Alt/", "Privat/", "Privat/notiz.txt", "eigen.txt"};
        QTest::newRow("Kopie des Nutzers unter demselben Namen")
            << QStringList{konto} << QStringList{"A " + konto}
            << QStringList{"Privat/", konto, eigen, eigen + "Privat/", eigen + konto}
            << QStringList{"Privat/", konto};
        QTest::newRow("zwei Läufe, der zweite endet")
            << QStringList{} << QStringList{"A " + konto, "B " + konto, "B " + brief, "B ende"}
            << QStringList{"Privat/", konto} << QStringList{};
        QTest::newRow("zwei Läufe, der zweite zuerst")
            << QStringList{} << QStringList{"B " + konto, "A " + konto, "A " + brief}
            << QStringList{"Privat/",
                           konto,
                           eigen,
                           eigen + "Briefe/",
                           eigen + "Briefe/2002/",
                           eigen + brief,
                           eigen + "Privat/",
                           eigen + konto}
            << QStringList{"Privat/", konto};
        QTest::newRow("getöteter Lauf")
            << QStringList{"eigen.txt"} << QStringList{"K " + konto, "K " + brief, "K tot"}
            << QStringList{"Briefe/", "Briefe/2002/", brief, "Privat/", konto, "eigen.txt"}
            << QStringList{"eigen.txt"}; // the exit finishes the killed run's list too
        QTest::newRow("getöteter Lauf, dann neuer Start")
            << QStringList{"eigen.txt"}
            << QStringList{"K " + konto, "K " + brief, "K tot", "neustart"}
            << QStringList{"eigen.txt"} << QStringList{"eigen.txt"};
    }
    void ordnerUeberLaeufe() {
        QFETCH(QStringList, vorher);
        QFETCH(QStringList, schritte);
        QFETCH(QStringList, mittendrin);
        QFETCH(QStringList, danach);
        const QString temp = TemporaerVerzeichnis();
        for (const QString& pfad : vorher) {
            if (pfad.endsWith(u'/'))
                QVERIFY(QDir().mkpath(temp + u'/' + pfad));
            else
                Schreiben(temp + u'/' + pfad, "vom Nutzer: " + pfad.toUtf8());
        }
        const QStringList nurNutzer = OhneListen(Inhalt(temp));

        std::unique_ptr<laufliste::Lauf> anderer; // B or K while A is in use
        for (const QString& schritt : schritte) {
            if (schritt == QLatin1String("neustart")) {
                FensterFreigeben();
                Programmstart();
                continue;
            }
            const QString wer = schritt.section(u' ', 0, 0);
            const QString was = schritt.section(u' ', 1);
            if (was == QLatin1String("tot")) {
                anderer.reset(); // its lock goes with it, its list stays
                continue;
            }
            if (wer != QLatin1String("A") && !anderer)
                anderer = std::make_unique<laufliste::Lauf>(QFile::encodeName(temp).toStdString());
            std::unique_ptr<laufliste::Lauf> a;
            if (wer != QLatin1String("A"))
                a = TemporaerLaufTauschen(std::move(anderer));
            if (was == QLatin1String("ende")) {
                TemporaerLaufBeenden();
            } else {
                const QString pfad = Betrachten(was);
                QVERIFY2(pfad.endsWith(u'/' + was), qPrintable(schritt + ": " + pfad));
                QFile datei(pfad);
                QVERIFY(datei.open(QIODevice::ReadOnly));
                QCOMPARE(datei.readAll(), was.contains("Konto") ? KontoInhalt : BriefInhalt);
            }
            if (wer != QLatin1String("A"))
                anderer = TemporaerLaufTauschen(std::move(a));
        }
        QCOMPARE(OhneListen(Inhalt(temp)), mittendrin);
        for (const QString& pfad : vorher)
            if (!pfad.endsWith(u'/'))
                QCOMPARE(Baum(temp).value(pfad), "vom Nutzer: " + pfad.toUtf8());

        fensterdarstellung().close(); // the exit command with its clean-up
        QVERIFY(beendet);
        QCOMPARE(OhneListen(Inhalt(temp)), danach);
        if (anderer) { // the second run ends after the program
            TemporaerLaufTauschen(std::move(anderer));
            TemporaerLaufBeenden();
        }
        // Nothing of the program is left, not even a list or a lock.
        QCOMPARE(Inhalt(temp), nurNutzer);
    }

    // Two changed copies: one question after the other on one return, each
    // answered for its own entry.
    void mehrereKopien() {
        fensterdarstellung().show();
        QWidget anderswo;
        anderswo.show();
        const QString brief = Betrachten(QStringLiteral("Briefe/2002/Brief.txt"));
        const QString konto = Betrachten(QStringLiteral("Privat/Kontoauszug.txt"));
        QApplication::setActiveWindow(&anderswo);
        Schreiben(brief, "neuer Brief");
        Schreiben(konto, "neuer Kontostand");
        QTRY_VERIFY(Betrachtungswache::Aktuell().Wartet());

        SkriptFragen fragen;
        fragen.knopfAntworten.enqueue(0); // Ja for the letter
        fragen.knopfAntworten.enqueue(1); // Nein for the statement
        QApplication::setActiveWindow(&fensterdarstellung());
        QTRY_COMPARE(fragen.gestellt.size(), 2);
        QVERIFY(fragen.gestellt[0].text.startsWith(QStringLiteral("Die Datei „Brief.txt“")));
        QVERIFY(fragen.gestellt[1].text.startsWith(QStringLiteral("Die Datei „Kontoauszug.txt“")));
        const QMap<QString, QByteArray> inhalt = Entpackt(archiv, ort.filePath("mehrere"));
        QCOMPARE(inhalt.value(QStringLiteral("Briefe/2002/Brief.txt")), QByteArray("neuer Brief"));
        QCOMPARE(inhalt.value(QStringLiteral("Privat/Kontoauszug.txt")), KontoInhalt);
    }

    // No program for the viewed file: a message names the file and the
    // folder it lies in.
    void keinProgramm() {
        SkriptFragen fragen;
        SkriptProzesse prozesse;
        prozesse.oeffnenGelingt = false;
        Waehlen(QStringLiteral("Briefe/2002/Brief.txt"));
        DateiBetrachten(fensterdarstellung());
        QCOMPARE(prozesse.geoeffnet.size(), 1);
        QCOMPARE(fragen.gestellt.size(), 1);
        QCOMPARE(fragen.gestellt[0].text,
                 QStringLiteral("Die Datei „Brief.txt“ kann mit keinem Programm geöffnet werden: "
                                "Für ihre Art ist keines eingerichtet.\n\nSie liegt im Ordner "
                                "„%1/Briefe/2002“.")
                     .arg(TemporaerVerzeichnis()));
        QCOMPARE(fragen.gestellt[0].symbol, MeldungsSymbol::Warnung);
    }

    // The desktop's opener: its exit status 3 (nothing to open the file
    // with) and 4 (that failed) count as failure, 0 not.
    void oeffnerStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("gescheitert");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("3") << 3 << true;
        QTest::newRow("4") << 4 << true;
    }
    void oeffnerStatus() {
        QFETCH(int, status);
        QFETCH(bool, gescheitert);
        QTemporaryDir programme;
        const QString oeffner = programme.filePath(QStringLiteral("xdg-open"));
        Schreiben(oeffner, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.arg\"\nexit %1\n")
                               .arg(status)
                               .toUtf8());
        QVERIFY(QFile::setPermissions(oeffner, QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray pfadVorher = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(programme.path()) + ':' + pfadVorher);
        bool gemeldet = false;
        const QString datei = ort.filePath(QStringLiteral("ohne Programm.pdf"));
        DesktopProzesse().DateiOeffnen(datei, [&] { gemeldet = true; });
        qputenv("PATH", pfadVorher);
        // The opener's end comes through the event loop.
        QTRY_VERIFY(qApp->findChildren<QProcess*>().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(gemeldet, gescheitert);
        QCOMPARE(Lesen(oeffner + ".arg"), QFile::encodeName(datei));
    }

    // A copy decrypted for viewing is readable by its owner only; a plain
    // entry keeps the usual permissions.
    void entschluesseltNurFuerEigentuemer() {
        const mode_t maske = ::umask(022);
        const QString konto = Betrachten(QStringLiteral("Privat/Kontoauszug.txt"));
        const QString brief = Betrachten(QStringLiteral("Briefe/2002/Brief.txt"));
        ::umask(maske);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(konto).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        QCOMPARE(::stat(QFile::encodeName(brief).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0644));
    }
};

QTEST_MAIN(TestTemporaer)
#include "test_temporaer.moc"

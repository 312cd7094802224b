// The other program of the drag-and-drop smoke tests, in the same X server
// as the archive manager. The test moves the pointer with xdotool; the real
// XDND exchange runs between this program and quarnel32.
//
//   quarnel_ziehhelfer ziehen PFAD...   window "Ziehhelfer": pressing and
//       moving the mouse in it drags the files (text/uri-list, copy); when
//       the drag ends it prints "ergebnis: kopiert" or "ergebnis: nichts"
//       and ends a few seconds later.
//   quarnel_ziehhelfer ablegen ORDNER   window "Ablageziel": takes a drop
//       of files as a file manager's folder does, copying each (a folder
//       with everything in it) into ORDNER; prints "abgelegt: NAME" for
//       each and ends.
//   quarnel_ziehhelfer ablehnen         window "Ablageziel" that refuses
//       every drop; runs until it is ended.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

void Ausgeben(const QString& zeile) {
    std::printf("%s\n", zeile.toUtf8().constData());
    std::fflush(stdout);
}

bool Kopieren(const QString& quelle, const QString& ziel) {
    const QFileInfo info(quelle);
    if (!info.isDir())
        return QFile::copy(quelle, ziel);
    if (!QDir().mkpath(ziel))
        return false;
    bool alles = true;
    QDirIterator it(quelle, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString pfad = it.next();
        alles = Kopieren(pfad, ziel + u'/' + QFileInfo(pfad).fileName()) && alles;
    }
    return alles;
}

class Quelle : public QLabel {
public:
    explicit Quelle(const QStringList& pfade) : QLabel(QStringLiteral("Ziehen")), pfade_(pfade) {}

protected:
    void mousePressEvent(QMouseEvent* e) override { anfang_ = e->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton) || gezogen_ ||
            (e->position().toPoint() - anfang_).manhattanLength() <
                QApplication::startDragDistance())
            return;
        gezogen_ = true;
        auto* daten = new QMimeData;
        QList<QUrl> adressen;
        for (const QString& pfad : pfade_)
            adressen << QUrl::fromLocalFile(QFileInfo(pfad).absoluteFilePath());
        daten->setUrls(adressen);
        // On X11 the drag object outlives exec(): it answers the target's
        // request for the data after the drop and is deleted by Qt then.
        auto* drag = new QDrag(this);
        drag->setMimeData(daten);
        const Qt::DropAction ergebnis = drag->exec(Qt::CopyAction, Qt::CopyAction);
        Ausgeben(ergebnis == Qt::CopyAction ? QStringLiteral("ergebnis: kopiert")
                                            : QStringLiteral("ergebnis: nichts"));
        // The target asks for the files once the drop has arrived: the
        // source stays a moment to answer, as a real one does.
        QTimer::singleShot(3000, qApp, &QApplication::quit);
    }

private:
    QStringList pfade_;
    QPoint anfang_;
    bool gezogen_ = false;
};

class Ziel : public QLabel {
public:
    Ziel(const QString& ordner, bool annehmen)
        : QLabel(QStringLiteral("Ablegen")), ordner_(ordner), annehmen_(annehmen) {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { Pruefen(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { Pruefen(e); }
    void dropEvent(QDropEvent* e) override {
        if (!annehmen_ || !e->mimeData()->hasUrls()) {
            e->ignore();
            return;
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
        for (const QUrl& adresse : e->mimeData()->urls()) {
            const QString quelle = adresse.toLocalFile();
            const QString name = QFileInfo(quelle).fileName();
            Ausgeben((Kopieren(quelle, ordner_ + u'/' + name) ? QStringLiteral("abgelegt: ")
                                                              : QStringLiteral("fehlt: ")) +
                     name);
        }
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }

private:
    void Pruefen(QDragMoveEvent* e) {
        if (annehmen_ && e->mimeData()->hasUrls()) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
    }
    QString ordner_;
    bool annehmen_;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication anwendung(argc, argv);
    const QStringList argumente = QCoreApplication::arguments().mid(1);
    std::unique_ptr<QLabel> fenster;
    if (argumente.size() >= 2 && argumente[0] == QLatin1String("ziehen")) {
        fenster = std::make_unique<Quelle>(argumente.mid(1));
        fenster->setWindowTitle(QStringLiteral("Ziehhelfer"));
    } else if (argumente.size() == 2 && argumente[0] == QLatin1String("ablegen")) {
        fenster = std::make_unique<Ziel>(argumente[1], true);
        fenster->setWindowTitle(QStringLiteral("Ablageziel"));
    } else if (argumente.size() == 1 && argumente[0] == QLatin1String("ablehnen")) {
        fenster = std::make_unique<Ziel>(QString(), false);
        fenster->setWindowTitle(QStringLiteral("Ablageziel"));
    } else {
        std::fprintf(stderr, "Aufruf: quarnel_ziehhelfer ziehen PFAD... | ablegen ORDNER | "
                             "ablehnen\n");
        return 2;
    }
    fenster->setAlignment(Qt::AlignCenter);
    // Bottom left, beside the centred main window of the archive manager.
    fenster->setGeometry(10, 600, 190, 150);
    fenster->show();
    return anwendung.exec();
}

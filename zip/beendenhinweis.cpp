#include "beendenhinweis.h"

#include "common/twips.h"
#include "programmsymbol.h"
#include "steuerelemente.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTime>
#include <algorithm>

void AufNaechsteSekundeWarten() {
    const QString jetzt = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    while (QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) == jetzt) {
        // Sleep in the event loop until the next second begins, serving
        // messages (the notice keeps painting) without spinning.
        const int rest = 1000 - QTime::currentTime().msec();
        QEventLoop schleife;
        QTimer::singleShot(std::max(1, rest), &schleife, &QEventLoop::quit);
        schleife.exec();
    }
}

Beendenhinweis::Beendenhinweis(QWidget* eltern)
    : QDialog(eltern, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint),
      Image1(new QLabel(this)), Label1(new QLabel(this)) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Beenden"));
    setModal(true);
    Image1->setGeometry(PxRect(180, 120, 480, 480));
    Image1->setPixmap(Programmsymbol().pixmap(Px(480), Px(480)));
    Label1->setText(QStringLiteral("Bitte warten Sie, während Quarnel beendet wird..."));
    Label1->move(PxPoint(840, 240));
    Label1->adjustSize();
    // The layout was drawn for a narrow 8-point font: in a wider font the
    // window widens just enough to show the whole sentence, with the same
    // margin on the right as the icon has on the left.
    setFixedSize(std::max(Px(4455), Label1->geometry().right() + 1 + Px(180)), Px(720));
    if (const QScreen* schirm = QGuiApplication::primaryScreen())
        move(schirm->geometry().center() - rect().center());
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, &Beendenhinweis::Aufraeumen);
    Timer1.start();
}

void Beendenhinweis::closeEvent(QCloseEvent* ereignis) {
    ereignis->ignore();
}

void Beendenhinweis::Aufraeumen() {
    Timer1.stop();
    emit AufraeumenFaellig();
    NachrichtenVerarbeiten();
    AufNaechsteSekundeWarten();
    emit Fertig();
    accept(); // reached only where ending the process is replaced (tests)
}

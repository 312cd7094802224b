#include "hilfefenster.h"

#include "common/uebersetzung.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The whole argument text is the topic code. An empty one ends the viewer
    // before anything is set up, so no window ever shows.
    QStringList teile;
    for (int i = 1; i < argc; ++i)
        teile.append(QString::fromLocal8Bit(argv[i]));
    const QString argument = teile.join(QLatin1Char(' '));
    if (argument.isEmpty())
        return 0;

    QApplication app(argc, argv);
    QtUebersetzungLaden(app);
    QApplication::setApplicationName(QStringLiteral("quarnelhelp"));
    auto fenster = Programmstart(argument);
    fenster->show();
    return app.exec();
}

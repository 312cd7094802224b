#pragma once

#include "symbolvorrat.h"

#include <QHash>
#include <QIcon>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QTextEdit;
class QTimer;

// A toolbar button of the viewer: a picture box that shows one image at its
// top left and, when hovered or pressed, a one-pixel frame along its edges.
// The frame is part of the look; a new image clears it.
class Symbolknopf : public QWidget {
    Q_OBJECT
public:
    enum class Aussehen { Normal, Erhaben, Vertieft };
    explicit Symbolknopf(QWidget* eltern);

    void Setzen(const QPixmap& bild, Aussehen aussehen);
    Aussehen aussehen() const { return aktuell; }
    const QPixmap& bild() const { return bildchen; }

signals:
    void bewegt();    // MouseMove, with or without a mouse button held
    void gedrueckt(); // MouseDown, whichever mouse button

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    QPixmap bildchen;
    Aussehen aktuell = Aussehen::Normal;
};

// The toolbar strip; draws the etched rule Line1/Line2 along its bottom.
class Leiste : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The help viewer's window: topic list on the left, the topic on the right,
// "Kopieren" and "Drucken" above them. The window reads the installation
// folder from the settings and opens at the topic `kennung`.
class Hilfefenster : public QWidget {
    Q_OBJECT
public:
    explicit Hilfefenster(const QString& kennung);
    ~Hilfefenster() override;

    // Shows the topic of the list's selected entry (with none selected, the
    // topic of the file's first entry).
    void AuswahlAnzeigen();
    // Shows the topic `kennung`; an unknown code leaves the text as it was.
    void ThemaAnzeigen(const QString& kennung);

    // The toolbar: hover and press of button i, and the timer's reset.
    void Schweben(int i);
    void Druecken(int i);
    void Timer1_Timer();

    // The buttons' commands.
    void Kopieren();
    void Drucken();

    // The text that "Drucken" hands to the printer: the selection only, as
    // plain text; with nothing selected, one empty line.
    QString Drucktext() const;

    // Lays the list and the text box out to the window's inner size.
    void Anordnen();

    QString Programmverzeichnis;

    Leiste* Picture1 = nullptr;
    std::array<Symbolknopf*, 2> sym{};
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QListWidget* ListView1 = nullptr;
    QHash<QString, QIcon> ImageList1;
    QTextEdit* RichTextBox1 = nullptr;
    QTimer* Timer1 = nullptr;
    Symbolvorrat symbolvorrat;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    void Aussehen(int i, Symbolknopf::Aussehen rahmen);
    void AussenmassSetzen();
    bool aussenmassGesetzt = false;
};

// The viewer's start: the whole argument text is the topic code. Nothing
// (and no window) when it is empty; otherwise the window, ready to show.
std::unique_ptr<Hilfefenster> Programmstart(const QString& argument);

#pragma once

#include <QDialog>
#include <QLabel>

class QPushButton;

// A label that acts as a link: blue, underlined, a hand pointer over it, and
// a click signal.
class VerweisLabel : public QLabel {
    Q_OBJECT
public:
    explicit VerweisLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void Click();

protected:
    void mousePressEvent(QMouseEvent* ereignis) override;
    void mouseReleaseEvent(QMouseEvent* ereignis) override;

private:
    bool gedrueckt = false;
};

// The about box "Info über Quarnel": version line, rights notice,
// logo, and links to the web site and the support address. The logo is read
// from `Programmverzeichnis` (ending in the separator) + "quarnellogo.ico".
// Run it with exec() and discard it afterwards.
class InfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit InfoDialog(const QString& Programmverzeichnis, QWidget* parent = nullptr);

    static const QString Webadresse;     // what the web link opens
    static const QString Supportadresse; // the mail address of the support link

private slots:
    void Label12_Click();
    void Label13_Click();
    void Command1_Click();

private:
    void Form_Load(const QString& Programmverzeichnis);

    QLabel* Image1;
    QLabel* Image2;
    VerweisLabel* Label12;
    VerweisLabel* Label13;
    QPushButton* Command1;
};

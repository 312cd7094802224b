#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

// The settings dialog "Einstellungen": two check boxes for
// "showexplorer" and "showopen". Create it with the main window as parent
// and run it with exec(); it reads the settings when it is made, stores them
// on "Ok" only, and is meant to be discarded after it closes.
class EinstellungsDialog : public QDialog {
    Q_OBJECT
public:
    explicit EinstellungsDialog(QWidget* parent = nullptr);

private slots:
    void Command1_Click();
    void Command2_Click();

private:
    void Form_Load();

    QCheckBox* Check1;
    QCheckBox* Check2;
    QPushButton* Command1;
    QPushButton* Command2;
};

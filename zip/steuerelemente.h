#pragma once

#include <QCoreApplication>
#include <QPushButton>
#include <QRect>
#include <QString>

// A push button of a dialog, named as its control and placed where the
// dialog's layout puts it.
inline QPushButton* Knopf(QWidget* eltern, const QString& name, const QString& text,
                          const QRect& ort) {
    auto* knopf = new QPushButton(text, eltern);
    knopf->setObjectName(name);
    knopf->setGeometry(ort);
    return knopf;
}

// Lets pending window messages run once.
inline void NachrichtenVerarbeiten() {
    QCoreApplication::processEvents();
}

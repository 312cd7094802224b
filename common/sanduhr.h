#pragma once

#include <QCursor>
#include <QGuiApplication>

// Shows the wait pointer for as long as it lives.
class Sanduhr {
public:
    Sanduhr() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~Sanduhr() { QGuiApplication::restoreOverrideCursor(); }
    Sanduhr(const Sanduhr&) = delete;
    Sanduhr& operator=(const Sanduhr&) = delete;
};

#pragma once

#include <QString>

// Starts the help viewer of the installation at the topic `thema` ("01").
void HilfeStarten(const QString& thema);

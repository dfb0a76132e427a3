#pragma once
// Time services: a monotonic clock and the date/time texts used in files and reports.

#include <QDateTime>
#include <QString>

// Seconds on a monotonic clock; only differences are meaningful.
double Timer();

// "MM-DD-YYYY" and "HH:MM:SS" of the given moment (default: now, local time).
QString DateStr(const QDateTime& when = QDateTime::currentDateTime());
QString TimeStr(const QDateTime& when = QDateTime::currentDateTime());

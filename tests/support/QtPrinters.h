#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <ostream>

// Lets GoogleTest show Qt values in failure messages rather than their bytes
// (found through argument-dependent lookup, so they live beside Qt's types).
QT_BEGIN_NAMESPACE

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &texts, std::ostream *os)
{
    // An empty list is [], not a list of one empty text.
    if (texts.isEmpty()) {
        *os << "[]";
        return;
    }
    *os << '[' << texts.join(QStringLiteral("\", \"")).prepend('"').append('"').toStdString() << ']';
}

inline void PrintTo(const QDateTime &date, std::ostream *os)
{
    *os << date.toString(Qt::ISODateWithMs).toStdString();
}

inline void PrintTo(const QTime &time, std::ostream *os)
{
    *os << time.toString(Qt::ISODateWithMs).toStdString();
}

inline void PrintTo(const QJsonObject &json, std::ostream *os)
{
    *os << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
}

QT_END_NAMESPACE

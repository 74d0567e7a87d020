#pragma once

#include <QByteArray>
#include <initializer_list>

// Bytes written out as numbers, for expected frames and blocks.
inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

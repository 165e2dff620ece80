/*
 * A file that cannot be opened gives an empty IcoFile whose size is 0. Otherwise, after the
 * six-byte header, each directory entry is read field by field in little-endian order. Its image
 * bytes are then cut from the whole file by the entry's offset and length.
 */
#ifndef ICOREADER_H
#define ICOREADER_H

// Reads the directory of a Windows .ico file and cuts out its images.

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QList>

struct IcoEntry
{
    quint8 width = 0;
    quint8 height = 0;
    quint8 colourCount = 0;
    quint8 reserved = 0;
    quint16 planes = 0;
    quint16 bitCount = 0;
    quint32 bytes = 0;
    quint32 offset = 0;
    QByteArray image; // the bytes that the entry points at
};

struct IcoFile
{
    quint16 reserved = 0;
    quint16 type = 0;
    QList<IcoEntry> entries;
    qint64 size = 0;
};

inline IcoFile readIcoFile(const QString &path)
{
    QFile file(path);
    IcoFile ico;
    if (!file.open(QIODevice::ReadOnly))
        return ico;
    const QByteArray data = file.readAll();
    ico.size = data.size();

    QDataStream in(data);
    in.setByteOrder(QDataStream::LittleEndian);
    quint16 count = 0;
    in >> ico.reserved >> ico.type >> count;
    for (int i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        IcoEntry entry;
        in >> entry.width >> entry.height >> entry.colourCount >> entry.reserved >> entry.planes
                >> entry.bitCount >> entry.bytes >> entry.offset;
        // mid clamps to the data, so an offset or length past the end gives a short or empty
        // image, which the test then compares with bytes.
        entry.image = data.mid(entry.offset, entry.bytes);
        ico.entries.append(entry);
    }
    return ico;
}

#endif // ICOREADER_H

/*
 * Builds an .ico file in memory: a six-byte header, one 16-byte directory entry per image, then
 * each image's bitmap in the same order. Offsets in the directory come from imageBytes before any
 * bitmap is written, so imageBytes and writeImage must agree byte for byte.
 */
#include "icofile.h"

#include <QDataStream>
#include <QIODevice>

namespace {

constexpr int directorySize = 6;
constexpr int entrySize = 16;
constexpr int bitmapHeaderSize = 40;

int maskRowBytes(int width)
{
    // Rows of the 1-bit mask are padded to four bytes: width 48 needs 6 bytes and gets (48 + 31) /
    // 32 * 4 = 8.
    return (width + 31) / 32 * 4;
}

int imageBytes(int size)
{
    // For 32 pixels: 40 + 32 * 32 * 4 + 4 * 32 = 4264 bytes.
    return bitmapHeaderSize + size * size * 4 + maskRowBytes(size) * size;
}

void writeImage(QDataStream &out, const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    const int pixelBytes = size * size * 4;
    const int maskBytes = maskRowBytes(size) * size;

    out << quint32(bitmapHeaderSize) << qint32(size) << qint32(2 * size) // colour and mask
        << quint16(1) << quint16(32)                                    // planes, bits per pixel
        << quint32(0) << quint32(pixelBytes + maskBytes)                // BI_RGB, data size
        << qint32(0) << qint32(0) << quint32(0) << quint32(0);          // resolution, palette

    // Bitmap rows run bottom-up, so the last scan line comes first.
    for (int y = size - 1; y >= 0; --y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < size; ++x)
            out << quint32(row[x]); // little-endian 0xAARRGGBB: B, G, R, A
    }
    for (int y = size - 1; y >= 0; --y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QByteArray mask(maskRowBytes(size), '\0');
        for (int x = 0; x < size; ++x) {
            // The leftmost pixel takes the highest bit: x = 9 sets 0x40 in byte 1.
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
        }
        out.writeRawData(mask.constData(), mask.size());
    }
}

} // namespace

QByteArray icoFile(const QList<QImage> &images)
{
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);

    out << quint16(0) << quint16(1) << quint16(images.size()); // reserved, icon, count
    // With five images the first bitmap starts at 6 + 16 * 5 = 86.
    quint32 offset = directorySize + entrySize * images.size();
    for (const QImage &image : images) {
        const int size = image.width();
        out << quint8(size) << quint8(size) << quint8(0) << quint8(0) // colours, reserved
            << quint16(1) << quint16(32) << quint32(imageBytes(size)) << offset;
        offset += imageBytes(size);
    }
    for (const QImage &image : images)
        writeImage(out, image);
    return file;
}

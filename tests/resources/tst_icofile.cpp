// The application icon file img/launcher.ico: its directory, and each image
// in bitmap form with a mask that marks exactly the fully transparent pixels.

#include "icoreader.h"

#include <QTest>

class TestIcoFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void directory();
    void image_data();
    void image();

private:
    IcoFile ico;
};

void TestIcoFile::initTestCase()
{
    ico = readIcoFile(ICO_FILE);
}

void TestIcoFile::directory()
{
    QCOMPARE(ico.reserved, 0);
    QCOMPARE(ico.type, 1); // icon, not cursor
    QCOMPARE(ico.entries.size(), 5);
    // The images follow the directory one after the other, to the file's end.
    qint64 offset = 6 + 16 * ico.entries.size();
    for (const IcoEntry &entry : std::as_const(ico.entries)) {
        QCOMPARE(entry.offset, offset);
        offset += entry.bytes;
    }
    QCOMPARE(offset, ico.size);
}

void TestIcoFile::image_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bytes");
    QTest::newRow("128") << 0 << 128 << 67624;
    QTest::newRow("96") << 1 << 96 << 38056;
    QTest::newRow("64") << 2 << 64 << 16936;
    QTest::newRow("48") << 3 << 48 << 9640;
    QTest::newRow("32") << 4 << 32 << 4264;
}

void TestIcoFile::image()
{
    QFETCH(int, index);
    QFETCH(int, size);
    QFETCH(int, bytes);
    QVERIFY(index < ico.entries.size());
    const IcoEntry &entry = ico.entries.at(index);
    QCOMPARE(entry.width, size);
    QCOMPARE(entry.height, size);
    QCOMPARE(entry.colourCount, 0);
    QCOMPARE(entry.reserved, 0);
    QCOMPARE(entry.planes, 1);
    QCOMPARE(entry.bitCount, 32);
    QCOMPARE(entry.bytes, quint32(bytes));
    QCOMPARE(entry.image.size(), bytes);

    // BITMAPINFOHEADER: the height counts the colour pixels and the mask.
    const int maskRow = (size + 31) / 32 * 4;
    const int pixelBytes = size * size * 4;
    QDataStream in(entry.image);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 headerSize, compression, imageSize, coloursUsed, coloursImportant;
    qint32 width, height, xPixelsPerMetre, yPixelsPerMetre;
    quint16 planes, bitCount;
    in >> headerSize >> width >> height >> planes >> bitCount >> compression >> imageSize
            >> xPixelsPerMetre >> yPixelsPerMetre >> coloursUsed >> coloursImportant;
    QCOMPARE(headerSize, 40u);
    QCOMPARE(width, size);
    QCOMPARE(height, 2 * size);
    QCOMPARE(planes, 1);
    QCOMPARE(bitCount, 32);
    QCOMPARE(compression, 0u); // BI_RGB
    QCOMPARE(imageSize, quint32(pixelBytes + maskRow * size));
    QCOMPARE(xPixelsPerMetre, 0);
    QCOMPARE(yPixelsPerMetre, 0);
    QCOMPARE(coloursUsed, 0u);
    QCOMPARE(coloursImportant, 0u);
    QCOMPARE(40 + pixelBytes + maskRow * size, bytes);

    // Both tables run bottom-up, so row r of one matches row r of the other.
    // The mask bit (most significant bit first) is set exactly where the
    // pixel's alpha (the fourth byte of B, G, R, A) is 0; the padding is 0.
    const char *pixels = entry.image.constData() + 40;
    const char *mask = pixels + pixelBytes;
    int transparent = 0;
    for (int row = 0; row < size; ++row) {
        for (int x = 0; x < maskRow * 8; ++x) {
            const bool bit = quint8(mask[row * maskRow + x / 8]) & (0x80 >> (x % 8));
            const bool clear = x < size && pixels[(row * size + x) * 4 + 3] == 0;
            if (bit != clear)
                QFAIL(qPrintable(QString("mask bit %1 of row %2 is wrong").arg(x).arg(row)));
            transparent += clear;
        }
    }
    // A picture in front of a transparent background.
    QVERIFY(transparent < size * size);
    for (const int corner : {0, size - 1, size * (size - 1), size * size - 1})
        QCOMPARE(pixels[corner * 4 + 3], '\0');
}

QTEST_APPLESS_MAIN(TestIcoFile)
#include "tst_icofile.moc"

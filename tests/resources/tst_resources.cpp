// The dialog icons as rcc compiles them in: the resource tree, each picture,
// and that each is stored uncompressed, byte for byte as in img/.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QResource>
#include <QTest>

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void tree();
    void picture_data();
    void picture();
};

namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

void TestResources::tree()
{
    // Registered by rcc's static initialiser; nothing here registers it.
    QCOMPARE(entries(":/img/img/"),
             QStringList({"kpackage_16.png", "kpackage_32.png", "kpackage_48.png"}));
    QCOMPARE(entries(":/img/"), QStringList("img"));
    QVERIFY(QFileInfo(":/img/img").isDir());
    QVERIFY(entries(":/").contains("img"));
}

void TestResources::picture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::newRow("16") << "kpackage_16.png" << 16;
    QTest::newRow("32") << "kpackage_32.png" << 32;
    QTest::newRow("48") << "kpackage_48.png" << 48;
}

void TestResources::picture()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    const QString path = ":/img/img/" + name;

    const QResource resource(path);
    QVERIFY(resource.isValid());
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    QFile original(IMG_DIR + name);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(resource.data()), resource.size()), bytes);

    // PNG signature and IHDR: 8 bits per channel, colour type 6 (RGBA),
    // compression 0, filter 0, not interlaced.
    QVERIFY(bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)));
    QCOMPARE(bytes.mid(24, 5), QByteArray("\x08\x06\0\0\0", 5));

    const QImage image(path);
    QCOMPARE(image.size(), QSize(size, size));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    for (const QPoint corner : {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1),
                                QPoint(size - 1, size - 1)})
        QCOMPARE(qAlpha(image.pixel(corner)), 0);
}

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"

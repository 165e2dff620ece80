// The Windows resources of src/launcher.rc, compiled by windres into a .res
// file: one icon group IDI_ICON1 and its five images, all in language 1033
// (English, United States), and nothing else.

#include "icoreader.h"

#include <QTest>

namespace {

constexpr quint16 rtIcon = 3;
constexpr quint16 rtGroupIcon = 14;
constexpr quint16 english = 1033;

// One record of a .res file: a RESOURCEHEADER and the data after it. A type
// or name given by number is "#" and the number.
struct Resource
{
    quint32 headerSize = 0;
    QString type;
    QString name;
    quint16 language = 0;
    QByteArray data;
};

QString readId(QDataStream &in)
{
    quint16 unit = 0;
    in >> unit;
    if (unit == 0xffff) {
        in >> unit;
        return "#" + QString::number(unit);
    }
    QString name;
    for (; unit != 0 && in.status() == QDataStream::Ok; in >> unit)
        name += QChar(unit);
    return name;
}

// The records, each starting at a multiple of four bytes; empty when the
// file is cut short.
QList<Resource> readResFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    const auto align = [&file] { file.seek((file.pos() + 3) & ~qint64(3)); };

    QList<Resource> resources;
    while (!file.atEnd()) {
        Resource resource;
        const qint64 start = file.pos();
        quint32 dataSize = 0, dataVersion, version, characteristics;
        quint16 memoryFlags;
        in >> dataSize >> resource.headerSize;
        resource.type = readId(in);
        resource.name = readId(in);
        align();
        in >> dataVersion >> memoryFlags >> resource.language >> version >> characteristics;
        if (in.status() != QDataStream::Ok || file.pos() != start + resource.headerSize)
            return {};
        resource.data = file.read(dataSize);
        if (resource.data.size() != qint64(dataSize))
            return {};
        align();
        resources.append(resource);
    }
    return resources;
}

// An entry of the icon group (GRPICONDIRENTRY).
struct GroupEntry
{
    quint8 width, height, colourCount, reserved;
    quint16 planes, bitCount;
    quint32 bytes;
    quint16 id;
};

// The icon group's data (GRPICONDIR): reserved 0, type 1 (icon), the count,
// then 14 bytes per entry. Empty when its header is wrong.
QList<GroupEntry> readGroup(const QByteArray &data)
{
    QDataStream in(data);
    in.setByteOrder(QDataStream::LittleEndian);
    quint16 reserved, type, count;
    in >> reserved >> type >> count;
    if (in.status() != QDataStream::Ok || reserved != 0 || type != 1
        || data.size() != 6 + 14 * count)
        return {};
    QList<GroupEntry> entries(count);
    for (GroupEntry &e : entries)
        in >> e.width >> e.height >> e.colourCount >> e.reserved >> e.planes >> e.bitCount
                >> e.bytes >> e.id;
    return entries;
}

} // namespace

class TestWindres : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void records();
    void image_data();
    void image();

private:
    QList<Resource> resources;
    const Resource *groupIcon = nullptr;
    QList<GroupEntry> group;
    IcoFile ico;
};

void TestWindres::initTestCase()
{
    resources = readResFile(RES_FILE);
    QVERIFY(!resources.isEmpty());
    for (const Resource &resource : std::as_const(resources)) {
        if (resource.type == "#" + QString::number(rtGroupIcon))
            groupIcon = &resource;
    }
    QVERIFY(groupIcon);
    group = readGroup(groupIcon->data);
    ico = readIcoFile(ICO_FILE);
    QCOMPARE(ico.entries.size(), 5);
}

void TestWindres::records()
{
    // The empty record that opens every 32-bit .res file, then one icon
    // group and five icon images, nothing else.
    const Resource &first = resources.first();
    QCOMPARE(first.headerSize, 32u);
    QCOMPARE(first.type, "#0");
    QCOMPARE(first.name, "#0");
    QVERIFY(first.data.isEmpty());

    QCOMPARE(groupIcon->name, "IDI_ICON1");
    QCOMPARE(groupIcon->language, english);
    QCOMPARE(group.size(), 5);

    // The other records are the five images that the group lists.
    QStringList listed, images;
    for (const GroupEntry &entry : std::as_const(group))
        listed << "#" + QString::number(entry.id);
    for (const Resource &resource : std::as_const(resources)) {
        if (&resource == &first || &resource == groupIcon)
            continue;
        QCOMPARE(resource.type, "#" + QString::number(rtIcon));
        images << resource.name;
    }
    listed.sort();
    images.sort();
    QCOMPARE(images, listed);
    QCOMPARE(resources.size(), 1 + 1 + 5);
}

void TestWindres::image_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("size");
    QTest::newRow("128") << 0 << 128;
    QTest::newRow("96") << 1 << 96;
    QTest::newRow("64") << 2 << 64;
    QTest::newRow("48") << 3 << 48;
    QTest::newRow("32") << 4 << 32;
}

void TestWindres::image()
{
    QFETCH(int, index);
    QFETCH(int, size);
    QVERIFY(index < group.size());
    const GroupEntry &entry = group.at(index);
    QCOMPARE(entry.width, size);
    QCOMPARE(entry.height, size);
    QCOMPARE(entry.colourCount, 0);
    QCOMPARE(entry.reserved, 0);
    QCOMPARE(entry.planes, 1);
    QCOMPARE(entry.bitCount, 32);
    QCOMPARE(entry.bytes, ico.entries.at(index).bytes);

    // The icon image that the entry names holds the image of the .ico.
    for (const Resource &resource : std::as_const(resources)) {
        if (resource.type == "#" + QString::number(rtIcon) && resource.name == "#" + QString::number(entry.id)) {
            QCOMPARE(resource.language, english);
            QCOMPARE(resource.data, ico.entries.at(index).image);
            return;
        }
    }
    QFAIL("the group names an image that is not there");
}

QTEST_APPLESS_MAIN(TestWindres)
#include "tst_windres.moc"

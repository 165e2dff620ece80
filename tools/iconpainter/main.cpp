// Draws the launcher's pictures: the three dialog icons kpackage_16.png,
// kpackage_32.png and kpackage_48.png, and the application icon launcher.ico.
// Usage: iconpainter OUTPUT_FOLDER

#include "artwork.h"
#include "icofile.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

bool fail(const QString &message)
{
    QTextStream(stderr) << "iconpainter: " << message << '\n';
    return false;
}

// Reads back the start of a written PNG: signature, then the IHDR chunk with
// the size, 8 bits per channel, colour type 6 (RGBA) and no interlacing.
bool checkPngHeader(const QString &path, int size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail("cannot read " + path);
    const QByteArray head = file.read(29);
    const auto byteAt = [&head](int i) { return quint8(head.at(i)); };
    const auto wordAt = [&byteAt](int i) {
        return quint32(byteAt(i)) << 24 | byteAt(i + 1) << 16 | byteAt(i + 2) << 8 | byteAt(i + 3);
    };
    const bool good = head.size() == 29 && head.startsWith("\x89PNG\r\n\x1a\n")
            && wordAt(8) == 13 && head.mid(12, 4) == "IHDR" && wordAt(16) == quint32(size)
            && wordAt(20) == quint32(size) && byteAt(24) == 8 && byteAt(25) == 6
            && byteAt(26) == 0 && byteAt(27) == 0 && byteAt(28) == 0;
    return good || fail(path + " does not start with the expected PNG header");
}

bool writePng(const QString &path, int size)
{
    if (!paintPackage(size, cardboard).save(path, "PNG"))
        return fail("cannot write " + path);
    return checkPngHeader(path, size);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush())
        return fail("cannot write " + path);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: iconpainter OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    bool ok = output.mkpath(".") || fail("cannot create " + output.path());
    for (const int size : {16, 32, 48})
        ok = ok && writePng(output.filePath(QString("kpackage_%1.png").arg(size)), size);

    QList<QImage> icons;
    for (const int size : {128, 96, 64, 48, 32})
        icons.append(paintPackage(size, blueBox));
    ok = ok && writeFile(output.filePath("launcher.ico"), icoFile(icons));
    return ok ? 0 : 1;
}

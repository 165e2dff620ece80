#include "platform.h"

#include <QProcess>

#include <windows.h>

namespace Platform {

namespace {

const wchar_t javaSoftKey[] = L"SOFTWARE\\JavaSoft\\Java Runtime Environment";

// The registry path of a subkey written as QSettings writes keys, and read as
// it reads them: "/" separates keys and empty parts (leading, trailing or
// repeated slashes) count for nothing, while a backslash stays within a
// key's name, which holds it as "/".
QString registryPath(const QString &subkey)
{
    QStringList parts = subkey.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (QString &part : parts)
        part.replace(QLatin1Char('\\'), QLatin1Char('/'));
    parts.prepend(QString::fromWCharArray(javaSoftKey));
    return parts.join(QLatin1Char('\\'));
}

QString textOfStrings(const wchar_t *data, qsizetype length)
{
    // Stored strings may or may not carry their terminating null.
    const QString text = QString::fromWCharArray(data, length);
    return text.left(text.indexOf(QChar(0)));
}

// Strings as stored (REG_EXPAND_SZ unexpanded); numbers in decimal; a list
// of exactly one string gives that string; anything else reads as empty.
QString registryText(DWORD type, const QByteArray &data)
{
    const auto *wide = reinterpret_cast<const wchar_t *>(data.constData());
    const qsizetype wideLength = data.size() / qsizetype(sizeof(wchar_t));
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return textOfStrings(wide, wideLength);
    case REG_MULTI_SZ: {
        const QStringList strings = QString::fromWCharArray(wide, wideLength)
                                            .split(QChar(0), Qt::SkipEmptyParts);
        return strings.size() == 1 ? strings.first() : QString();
    }
    case REG_DWORD:
        if (data.size() >= qsizetype(sizeof(quint32)))
            return QString::number(*reinterpret_cast<const quint32 *>(data.constData()));
        return QString();
    case REG_QWORD:
        if (data.size() >= qsizetype(sizeof(quint64)))
            return QString::number(*reinterpret_cast<const quint64 *>(data.constData()));
        return QString();
    default:
        return QString();
    }
}

} // namespace

std::optional<QString> readJavaRegistryValue(RegistryView view, const QString &subkey,
                                             const QString &valueName)
{
    // Read access only: QSettings opens its key for writing and so creates it
    // when it is missing.
    HKEY key = nullptr;
    const QString path = registryPath(subkey);
    const REGSAM viewFlag = view == RegistryView::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t *>(path.utf16()), 0,
                      KEY_QUERY_VALUE | viewFlag, &key)
        != ERROR_SUCCESS) {
        return std::nullopt;
    }

    const auto *name = reinterpret_cast<const wchar_t *>(valueName.utf16());
    std::optional<QString> text;
    DWORD type = REG_NONE;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    QByteArray data;
    // The value may grow between the two calls: ask again until it fits.
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        data.resize(qsizetype(size));
        status = RegQueryValueExW(key, name, nullptr, &type,
                                  reinterpret_cast<BYTE *>(data.data()), &size);
        if (status == ERROR_SUCCESS) {
            data.resize(qsizetype(size));
            text = registryText(type, data);
            break;
        }
    }
    RegCloseKey(key);
    return text;
}

QString executableSuffix()
{
    return QStringLiteral(".exe");
}

Command webHandlerCommand(const QString &address)
{
    return { QStringLiteral("rundll32"), { QStringLiteral("url.dll,FileProtocolHandler"), address } };
}

void prepareChildProcess(QProcess &process)
{
    // A console program such as java would otherwise open a console window.
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *arguments) {
        arguments->flags |= CREATE_NO_WINDOW;
    });
}

void ensureStandardChannels()
{
    // A GUI program's C run-time keeps the descriptors 0 to 2 reserved even
    // without a console, so a file opened later never takes their numbers.
}

} // namespace Platform

/*
 * Opens launcher.exe and checks its resources. It must hold only icon images and one icon group,
 * and the group must have the expected name and language. Each image the group lists must be
 * present, at 32 bits and with the size the group states, and LoadImageW must give an image of the
 * asked size. initTestCase loads the module that every test reads; cleanupTestCase frees it.
 */
#include <QCoreApplication>
#include <QTest>

#include <windows.h>

// The application icon in the built launcher.exe, read through the same
// Windows calls that Qt and the shell use.
class TestWindowsApplicationIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void onlyTheIconGroupAndItsImages();
    void groupIsNamedAndInEnglish();
    void everyImageOfTheGroupIsThere();
    void iconLoads_data();
    void iconLoads();

private:
    HMODULE m_launcher = nullptr;
};

namespace {

// The three callbacks get their list through the LONG_PTR that the enumeration passes on. They
// return TRUE so that enumeration goes on to the last entry.
BOOL CALLBACK addType(HMODULE, LPWSTR type, LONG_PTR list)
{
    // Only numbered types are expected; a named one shows as -1.
    reinterpret_cast<QList<qintptr> *>(list)->append(IS_INTRESOURCE(type) ? qintptr(type) : -1);
    return TRUE;
}

BOOL CALLBACK addName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list)
{
    // A numbered name becomes "#n", so it can never equal a string name such as "IDI_ICON1".
    reinterpret_cast<QStringList *>(list)->append(
            IS_INTRESOURCE(name) ? QStringLiteral("#%1").arg(qintptr(name))
                                 : QString::fromWCharArray(name));
    return TRUE;
}

BOOL CALLBACK addLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list)
{
    reinterpret_cast<QList<int> *>(list)->append(language);
    return TRUE;
}

#pragma pack(push, 2)
// One entry of an icon group resource. Packed to 2 bytes it is 14 bytes long; with natural
// alignment it would be padded to 16, so every entry after the first would be read from the wrong
// place.
struct GroupEntry
{
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInRes;
    WORD id;
};
// Six bytes, and the entries follow straight after, which is why entries starts at header + 1.
struct GroupHeader
{
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

} // namespace

void TestWindowsApplicationIcon::initTestCase()
{
    const QString path = QCoreApplication::applicationDirPath() + QLatin1String("/launcher.exe");
    // Loaded as a data file and image resource, the launcher is mapped only for its resources:
    // none of its code runs and no DLL it needs is loaded.
    m_launcher = LoadLibraryExW(reinterpret_cast<const wchar_t *>(path.utf16()), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    QVERIFY2(m_launcher, qPrintable(path));
}

void TestWindowsApplicationIcon::cleanupTestCase()
{
    // m_launcher stays null when the load failed.
    if (m_launcher)
        FreeLibrary(m_launcher);
}

void TestWindowsApplicationIcon::onlyTheIconGroupAndItsImages()
{
    QList<qintptr> types;
    EnumResourceTypesW(m_launcher, addType, LONG_PTR(&types));
    std::sort(types.begin(), types.end());
    // Sorted so that enumeration order does not matter. RT_ICON is 3 and RT_GROUP_ICON is 14, so
    // any further type, such as a version resource, fails the comparison.
    QCOMPARE(types, (QList<qintptr>{ qintptr(RT_ICON), qintptr(RT_GROUP_ICON) }));
}

void TestWindowsApplicationIcon::groupIsNamedAndInEnglish()
{
    QStringList names;
    EnumResourceNamesW(m_launcher, RT_GROUP_ICON, addName, LONG_PTR(&names));
    QCOMPARE(names, QStringList{ "IDI_ICON1" });

    QList<int> languages;
    EnumResourceLanguagesW(m_launcher, RT_GROUP_ICON, L"IDI_ICON1", addLanguage,
                           LONG_PTR(&languages));
    // 1033 is the language identifier of English (United States).
    QCOMPARE(languages, QList<int>{ 1033 });
}

void TestWindowsApplicationIcon::everyImageOfTheGroupIsThere()
{
    const HRSRC group = FindResourceW(m_launcher, L"IDI_ICON1", RT_GROUP_ICON);
    QVERIFY(group);
    const auto *header = static_cast<const GroupHeader *>(LockResource(LoadResource(m_launcher, group)));
    QVERIFY(header);
    QCOMPARE(header->count, WORD(5));
    const auto *entries = reinterpret_cast<const GroupEntry *>(header + 1);

    QList<int> widths;
    for (WORD i = 0; i < header->count; ++i) {
        const GroupEntry &entry = entries[i];
        // In an icon group entry a width byte of 0 stands for 256 pixels.
        widths.append(entry.width ? entry.width : 256);
        QCOMPARE(entry.bitCount, WORD(32));
        const HRSRC image = FindResourceW(m_launcher, MAKEINTRESOURCEW(entry.id), RT_ICON);
        QVERIFY(image);
        // Each image is looked up by the id in its group entry, so a group that names a missing or
        // truncated image fails here.
        QCOMPARE(SizeofResource(m_launcher, image), entry.bytesInRes);
    }
    QCOMPARE(widths, (QList<int>{ 128, 96, 64, 48, 32 }));
}

void TestWindowsApplicationIcon::iconLoads_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("32") << 32;
    QTest::newRow("128") << 128;
}

void TestWindowsApplicationIcon::iconLoads()
{
    QFETCH(int, size);
    const HANDLE icon = LoadImageW(m_launcher, L"IDI_ICON1", IMAGE_ICON, size, size, 0);
    QVERIFY(icon);
    ICONINFO info;
    QVERIFY(GetIconInfo(static_cast<HICON>(icon), &info));
    BITMAP bitmap;
    QVERIFY(GetObjectW(info.hbmColor, sizeof bitmap, &bitmap));
    QCOMPARE(int(bitmap.bmWidth), size);
    // GetIconInfo makes the colour and mask bitmaps for the caller, so both are deleted along with
    // the icon.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(static_cast<HICON>(icon));
}

QTEST_GUILESS_MAIN(TestWindowsApplicationIcon)

#include "tst_windows_applicationicon.moc"

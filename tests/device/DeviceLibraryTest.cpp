// The device libraries: the road test, binding device1.so, the per-call wrappers, the list
// of installed libraries and the Device combo.

#include "tests/device/DeviceTestSupport.h"

#include "core/SharedTypes.h"
#include "device/Correction.h"
#include "platform/IniFile.h"

#include <QDir>

using namespace q7test;

namespace {

// Answers the messages recorded by the DialogAnswers object.
QStringList deviceMessages(const DialogAnswers &answers)
{
    return answers.messages();
}

} // namespace

// IsDefaultLibrary compares the whole path string with maker + "/Data/device1.so". A different
// letter case, a different extension or a doubled slash all fail, and an empty name is never the
// default.
TEST(DeviceLibrary, RoadTestComparesTheExactPath)
{
    const QString maker = QStringLiteral("/home/u/.local/share/Vantrel");
    struct Case {
        QString name;
        bool expected;
    };
    const Case cases[] = {
        {maker + QStringLiteral("/Data/device1.so"), true},
        {maker + QStringLiteral("/Data/Device1.so"), false},
        {maker + QStringLiteral("/Data/device1.SO"), false},
        {maker + QStringLiteral("/Data/device1.dll"), false},
        {maker + QStringLiteral("/Data//device1.so"), false},
        {maker + QStringLiteral("/Data/lite-probe.so"), false},
        {QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsDefaultLibrary(c.name, maker), c.expected) << c.name.toStdString();
    EXPECT_EQ(DefaultLibraryPath(maker), maker + QStringLiteral("/Data/device1.so"));
}

// The listing takes each file ending in ".so", in sorted order, and strips that suffix for the
// item text. The file ".so" therefore becomes the empty first item, and readme.txt is left out.
// The stored name is matched exactly, and a name that is not found selects index 0.
TEST(DeviceLibrary, ListIsBuiltWithoutLoadingAndChoosesTheStoredName)
{
    DeviceProfile p;
    // Not one of these is a shared object: listing must not try to load them.
    for (const char *name : {"b.so", "device1.so", "my.probe.so", ".so", "readme.txt"})
        writeFile(p.libraryFolder() + u'/' + QLatin1String(name), "not a library");
    DialogAnswers answers;

    struct Case {
        QString stored;
        int selected;
    };
    const Case cases[] = {
        {QStringLiteral("default"), 0},
        {QStringLiteral("my.probe"), 3},
        {QStringLiteral("device1"), 2},
        {QStringLiteral("Device1"), 0}, // exact comparison
        {QStringLiteral("removed"), 0}, // its library is gone: as "default"
        {QStringLiteral(""), 0},        // the empty item is the file ".so"
    };
    for (const Case &c : cases) {
        const DeviceList list = BuildDeviceList(p.makerDir(), c.stored);
        EXPECT_EQ(list.items, (QStringList{QString(), QStringLiteral("b"), QStringLiteral("device1"), QStringLiteral("my.probe")}));
        EXPECT_EQ(list.files, (QStringList{QStringLiteral(".so"), QStringLiteral("b.so"), QStringLiteral("device1.so"),
                                           QStringLiteral("my.probe.so")}));
        EXPECT_EQ(list.selected, c.selected) << c.stored.toStdString();
    }

    // Without a [Device] section the first listed library is chosen; nothing is written.
    const DeviceList list = FillDeviceList(p.makerDir(), p.optionsIni());
    EXPECT_EQ(list.selected, 0);
    EXPECT_EQ(DeviceLink().DllDeviceName, p.libraryFolder() + QStringLiteral("/.so"));
    EXPECT_EQ(DeviceLink().DeviceLibraryFiles, list.files);
    EXPECT_FALSE(QFile::exists(p.optionsIni()));
    EXPECT_TRUE(deviceMessages(answers).isEmpty());

    // A folder that does not exist leaves nothing to select, which is answered as -1.
    EXPECT_EQ(BuildDeviceList(p.makerDir() + QStringLiteral("/nowhere"), QStringLiteral("default")).selected, -1);
}

TEST(DeviceLibrary, OnlyTheSelectedLibraryIsAskedForItsInfo)
{
    DeviceProfile p;
    p.install(QStringLiteral("device1.so"));
    // The second copy is the same built library under another name. The test relies on each path
    // keeping its own call record.
    p.install(QStringLiteral("device1.so"), QStringLiteral("another.so"));
    SimProbe defaultProbe(p.libraryFolder() + QStringLiteral("/device1.so"));
    SimProbe otherProbe(p.libraryFolder() + QStringLiteral("/another.so"));
    ASSERT_TRUE(defaultProbe.ok());
    ASSERT_TRUE(otherProbe.ok());
    WriteDeviceName(p.optionsIni(), QStringLiteral("device1"));

    // Only the selected library, device1, receives GETDLLINFO; listing another.so does not call
    // into it.
    const DeviceList list = FillDeviceList(p.makerDir(), p.optionsIni());
    EXPECT_EQ(list.items, (QStringList{QStringLiteral("another"), QStringLiteral("device1")}));
    EXPECT_EQ(list.selected, 1);
    EXPECT_TRUE(IsDefaultLibrary());
    EXPECT_EQ(defaultProbe.calls(), QStringList{QStringLiteral("GETDLLINFO")});
    EXPECT_TRUE(otherProbe.calls().isEmpty());
}

TEST(DeviceLibrary, BindingTheDefaultLibrary)
{
    DeviceProfile p;
    DialogAnswers answers;

    // No file: nothing bound, no message; the road answers 0 without calling anything.
    EXPECT_FALSE(BindDefaultLibrary(p.makerDir()));
    EXPECT_EQ(DEV_OPEN, nullptr);
    EXPECT_EQ(DevGetData(READ_BUFF), 0);
    EXPECT_EQ(DevOpen(), 0);
    DevClose();
    EXPECT_TRUE(answers.messages().isEmpty());

    // A file that is not a library.
    writeFile(p.libraryFolder() + QStringLiteral("/device1.so"), "MZ garbage");
    // A file that fails to load is reported by its file name and leaves the entries unbound.
    EXPECT_FALSE(BindDefaultLibrary(p.makerDir()));
    EXPECT_EQ(answers.messages(), QStringList{QStringLiteral("Not found file: device1.so")});
    EXPECT_EQ(DEV_GETDATA, nullptr);

    // The simulated probe: every entry bound.
    p.install(QStringLiteral("device1.so"));
    SimProbe probe(p.libraryFolder() + QStringLiteral("/device1.so"));
    // Once the library is bound, all seven DEV_* entries are set, and DevSetColor passes its four
    // bytes through as one SETCOLOR call.
    EXPECT_TRUE(BindDefaultLibrary(p.makerDir()));
    for (void *entry : {(void *)DEV_OPEN, (void *)DEV_GETHID, (void *)DEV_DEBLOCK, (void *)DEV_SETBEEP,
                        (void *)DEV_SETCOLOR, (void *)DEV_GETDATA, (void *)DEV_CLOSE})
        EXPECT_NE(entry, nullptr);
    EXPECT_EQ(DevOpen(), 1);
    EXPECT_EQ(DevSetColor(1, 2, 3, 40), 1);
    EXPECT_EQ(probe.calls(), (QStringList{QStringLiteral("OPEN"), QStringLiteral("SETCOLOR 1 2 3 40")}));
}

TEST(DeviceLibrary, WrappersLookEntriesUpOnEveryCallAndAnswerZeroWhenMissing)
{
    DeviceProfile p;
    const QString lite = p.install(QStringLiteral("lite-probe.so"));
    const QString full = p.install(QStringLiteral("device1.so"));
    SimProbe liteProbe(lite);
    SimProbe fullProbe(full);

    // No library loaded at all.
    EXPECT_EQ(LibOpen(), 0);
    EXPECT_EQ(LibGetData(READ_BUFF), 0);
    EXPECT_EQ(LibSetBeep(10, 10, 1), 0);
    LibClose();
    LibGetDllInfo();

    // A library without GETHID, DEBLOCK, SETBEEP and GETDLLINFO.
    ASSERT_TRUE(LoadDeviceLibrary(lite));
    // The lite library lacks SETBEEP and DEBLOCK, so both answer 0, and LibGetDllInfo must still
    // return.
    EXPECT_EQ(LibSetBeep(10, 10, 2), 0);
    EXPECT_EQ(LibDeblock(0), 0);
    LibGetDllInfo();
    EXPECT_EQ(LibOpen(), 1);
    EXPECT_EQ(LibSetColor(1, 2, 3), 1);
    // The pushed 0x0102 arrives high byte first: READ_BUFF[1] is 1 and READ_BUFF[2] is 2, after 6
    // in READ_BUFF[0].
    liteProbe.push(1, 6, 0x0102);
    EXPECT_EQ(LibGetData(READ_BUFF), 1);
    EXPECT_EQ(READ_BUFF[0], 6);
    EXPECT_EQ(READ_BUFF[1], 1);
    EXPECT_EQ(READ_BUFF[2], 2);
    LibClose();
    EXPECT_EQ(liteProbe.calls(), (QStringList{QStringLiteral("OPEN"), QStringLiteral("SETCOLOR 1 2 3"),
                                              QStringLiteral("GETDATA"), QStringLiteral("CLOSE")}));

    // The default library through the wrappers: bytes in order, SETCOLOR with four bytes.
    ASSERT_TRUE(LoadDeviceLibrary(full));
    EXPECT_EQ(LibSetBeep(10, 10, 2), 1);
    // The default library's SETCOLOR takes four bytes, so LibSetColor adds a fourth byte of 0.
    EXPECT_EQ(LibSetColor(7, 8, 9), 1);
    EXPECT_EQ(fullProbe.calls(), (QStringList{QStringLiteral("SETBEEP 10 10 2"), QStringLiteral("SETCOLOR 7 8 9 0")}));

    // A file that does not load leaves no library behind.
    writeFile(p.libraryFolder() + QStringLiteral("/junk.so"), QByteArray(64, '\xFF'));
    // The failed load also drops device1.so, which was loaded before it, so the wrappers answer 0
    // again.
    EXPECT_FALSE(LoadDeviceLibrary(p.libraryFolder() + QStringLiteral("/junk.so")));
    EXPECT_EQ(LibOpen(), 0);
    EXPECT_EQ(LibGetData(READ_BUFF), 0);
}

namespace {

// The Device combo on the measuring page, with device1.so, another full library and a
// file that does not load.
class DeviceCombo : public ::testing::Test {
protected:
    // The library folder lists another, device1 and zbroken at indices 0, 1 and 2.
    // BindDefaultLibrary points the DEV_* entries at device1.so before each test runs.
    void SetUp() override
    {
        p.install(QStringLiteral("device1.so"));
        p.install(QStringLiteral("device1.so"), QStringLiteral("another.so"));
        writeFile(p.libraryFolder() + QStringLiteral("/zbroken.so"), "no library");
        defaultProbe = std::make_unique<SimProbe>(p.libraryFolder() + QStringLiteral("/device1.so"));
        otherProbe = std::make_unique<SimProbe>(p.libraryFolder() + QStringLiteral("/another.so"));
        BindDefaultLibrary(p.makerDir());
    }
    // Stores a library name and lets FillDeviceList make it current. It then clears both call
    // records so that a test sees only the calls its combo change causes.
    void choose(const QString &stored)
    {
        WriteDeviceName(p.optionsIni(), stored);
        FillDeviceList(p.makerDir(), p.optionsIni());
        defaultProbe->clearCalls();
        otherProbe->clearCalls();
    }
    QString storedName() const { return ReadDeviceName(p.optionsIni()); }

    DeviceProfile p;
    DialogAnswers answers;
    SessionRig rig;
    std::unique_ptr<SimProbe> defaultProbe, otherProbe;
};

} // namespace

TEST_F(DeviceCombo, DoesNothingOffTheMeasuringPage)
{
    choose(QStringLiteral("another"));
    rig.host.pageCode = pcClients;
    // Off the measuring page the change is ignored: no library call is made, the stored name is
    // kept, and no search is started.
    rig.session->DeviceComboChange(1, QStringLiteral("device1"));
    EXPECT_TRUE(otherProbe->calls().isEmpty());
    EXPECT_EQ(storedName(), QStringLiteral("another"));
    EXPECT_FALSE(rig.usbFind.isActive());
}

TEST_F(DeviceCombo, ClosesTheOldLibraryAndLoadsTheNewOne)
{
    choose(QStringLiteral("another"));
    // Releasing the old, non-default library goes OPEN, DEBLOCK 0, CLOSE. Then the new name is
    // stored, the default path is made current, and the search tick starts with the not-connected
    // status.
    rig.session->DeviceComboChange(1, QStringLiteral("device1"));
    EXPECT_EQ(otherProbe->calls(), (QStringList{QStringLiteral("OPEN"), QStringLiteral("DEBLOCK 0"), QStringLiteral("CLOSE")}));
    EXPECT_EQ(storedName(), QStringLiteral("device1"));
    EXPECT_EQ(DeviceLink().DllDeviceName, DefaultLibraryPath(p.makerDir()));
    EXPECT_TRUE(rig.usbFind.isActive());
    EXPECT_EQ(rig.host.status, QLatin1String(kDeviceNotConnected));
    EXPECT_TRUE(answers.messages().isEmpty());
}

TEST_F(DeviceCombo, DefaultLibraryNotFoundYetIsNotCalled)
{
    choose(QStringLiteral("device1"));
    // The default library is released only once it has been found; with DllDeviceConnected false
    // it gets no call.
    rig.session->DeviceComboChange(0, QStringLiteral("another"));
    EXPECT_TRUE(defaultProbe->calls().isEmpty());

    // Found: released through the wrappers.
    choose(QStringLiteral("device1"));
    DeviceLink().DllDeviceConnected = true;
    // Once found, it gets DEBLOCK 0 and CLOSE without OPEN, and the connected flag is cleared.
    rig.session->DeviceComboChange(0, QStringLiteral("another"));
    EXPECT_EQ(defaultProbe->calls(), (QStringList{QStringLiteral("DEBLOCK 0"), QStringLiteral("CLOSE")}));
    EXPECT_FALSE(DeviceLink().DllDeviceConnected);
}

TEST_F(DeviceCombo, StopsARunningTickOnTheNewLibrary)
{
    choose(QStringLiteral("device1"));
    rig.testTimer.start();
    // With the tick running, the release calls reach the newly chosen library rather than
    // device1.so, and the chart gradient turns grey.
    rig.session->DeviceComboChange(0, QStringLiteral("another"));
    EXPECT_FALSE(rig.testTimer.isActive());
    EXPECT_EQ(otherProbe->calls(), (QStringList{QStringLiteral("DEBLOCK 0"), QStringLiteral("CLOSE")}));
    EXPECT_EQ(rig.host.gradientStart, kChartGrey);
    EXPECT_EQ(rig.host.gradientEnd, kChartGrey);
    EXPECT_TRUE(rig.usbFind.isActive());
}

TEST_F(DeviceCombo, ANewLibraryThatDoesNotLoadIsReportedAndStillRemembered)
{
    choose(QStringLiteral("device1"));
    // A library that does not load is reported, yet its name is still stored, and no library is
    // left to answer.
    rig.session->DeviceComboChange(2, QStringLiteral("zbroken"));
    EXPECT_EQ(answers.messages(), QStringList{QStringLiteral("Don't initialized *.so")});
    EXPECT_EQ(storedName(), QStringLiteral("zbroken"));
    EXPECT_EQ(LibOpen(), 0);
    // An index outside the list (an empty combo) is no library either.
    rig.session->DeviceComboChange(7, QString());
    // The out-of-range index leaves no current library path.
    EXPECT_TRUE(DeviceLink().DllDeviceName.isEmpty());
}

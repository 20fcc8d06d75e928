// INI files (Options.ini, Inquirer.ini, update.ini ...): reading every section and key, then
// a write of one key, which must change that key's line alone (or add lines) and read back.

#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"

#include <QList>

namespace {

// The file's lines without their line ends.
QList<QByteArray> lines(const QByteArray &bytes)
{
    QList<QByteArray> out = bytes.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    for (QByteArray &l : out)
        if (l.endsWith('\r'))
            l.chop(1);
    return out;
}

// True when after differs from before by one changed line, or by lines put in.
bool onlyTheWrittenLines(const QList<QByteArray> &before, const QList<QByteArray> &after)
{
    if (before.size() == after.size()) {
        int changed = 0;
        for (qsizetype i = 0; i < before.size(); ++i)
            changed += before[i] != after[i];
        return changed <= 1;
    }
    if (after.size() < before.size() || after.size() > before.size() + 2)
        return false;
    qsizetype i = 0;
    for (const QByteArray &l : after)
        if (i < before.size() && l == before[i])
            ++i;
    return i == before.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QString path = fuzz::asFile(input, "Options.ini");
    {
        const plat::IniFile ini(path);
        for (const QString &section : ini.readSections()) {
            for (const auto &[key, value] : ini.readSectionValues(section)) {
                FUZZ_CHECK(ini.valueExists(section, key));
                (void)ini.readInteger(section, key, 7);
            }
        }
        FUZZ_CHECK(fuzz::readAll(path) == input); // reading never writes
    }
    plat::IniFile ini(path);
    FUZZ_CHECK(ini.writeString(QStringLiteral("settings"), QStringLiteral("ConnectionPrefix"), QStringLiteral("x")));
    const QByteArray written = fuzz::readAll(path);
    FUZZ_CHECK(onlyTheWrittenLines(lines(input), lines(written)));
    FUZZ_CHECK(plat::IniFile(path).readString(QStringLiteral("settings"), QStringLiteral("ConnectionPrefix")) ==
               QLatin1String("x"));
    FUZZ_CHECK(ini.deleteKey(QStringLiteral("settings"), QStringLiteral("ConnectionPrefix")));
    (void)ini.eraseSection(QStringLiteral("About"));
    return 0;
}

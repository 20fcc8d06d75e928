// INI files (Options.ini, Inquirer.ini, update.ini ...): reading every section and key;
// writing back every value read, which must leave the file as it was; then a write of one
// key with a value taken from the input, which must change that key's line alone (or add
// lines) and read back as written, or be refused with the file as it was.

#include "fuzz/FuzzSupport.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <QList>

#include <algorithm>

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
    {
        // Each value written back as it reads: no line changes (quotes and blanks around a
        // value stay as they were).
        plat::IniFile ini(path);
        for (const QString &section : ini.readSections()) {
            QList<QPair<QString, QString>> values;
            for (const QString &key : ini.readSection(section))
                values.append({key, ini.readString(section, key)});
            FUZZ_CHECK(ini.writeStrings(section, values));
        }
        FUZZ_CHECK(fuzz::readAll(path) == input);
    }
    // Any value (here the input's first line, in the file's code page: blanks at either end,
    // quotes, a line break or a NUL in it) reads back as written, once made one line; a value
    // with letters the code page has no byte for is refused, the file left as it was.
    plat::IniFile ini(path);
    const QByteArray codePage = ini.codePage();
    const qsizetype lineEnd = input.indexOf('\n');
    const QString value = plat::decode(input.left(std::min<qsizetype>(lineEnd < 0 ? input.size() : lineEnd + 1, 200)), codePage);
    const QString expected = plat::IniFile::oneLine(value);
    const bool holds = plat::decode(plat::encode(expected, codePage), codePage) == expected;
    FUZZ_CHECK(ini.writeString(QStringLiteral("settings"), QStringLiteral("ConnectionPrefix"), value) == holds);
    const QByteArray written = fuzz::readAll(path);
    if (holds) {
        FUZZ_CHECK(onlyTheWrittenLines(lines(input), lines(written)));
        FUZZ_CHECK(plat::IniFile(path, codePage).readString(QStringLiteral("settings"), QStringLiteral("ConnectionPrefix")) ==
                   expected);
    } else {
        FUZZ_CHECK(!ini.errorString().isEmpty());
        FUZZ_CHECK(written == input);
    }
    FUZZ_CHECK(ini.deleteKey(QStringLiteral("settings"), QStringLiteral("ConnectionPrefix")));
    (void)ini.eraseSection(QStringLiteral("About"));
    return 0;
}

/*
 * Checks the skin choice file and the 768-byte colour palette. ReadSkinDat returns the first line,
 * without its line end and cut at 511 characters, or an empty string when there is no file.
 * LoadPalette tells defaults, a loaded file and an unreadable one apart, and a short file is
 * padded with zeros. Both writers put the new bytes in a new file that takes the old name, so a
 * hard link to the old file keeps the old bytes and no temporary file stays behind.
 */
#include "core/SmallFiles.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using q7test::readFile;
using q7test::writeFile;

TEST(SkinDat, ReadsFirstLineCutAt511)
{
    QTemporaryDir dir;
    const QString p = dir.path() + "/Skin.dat";
    // A missing file reads as an empty string, not as a failure.
    EXPECT_EQ(ReadSkinDat(p), "");
    writeFile(p, "/skins/blue.qss\r\nsecond line");
    EXPECT_EQ(ReadSkinDat(p), "/skins/blue.qss");
    writeFile(p, "/skins/blue.qss\n");
    EXPECT_EQ(ReadSkinDat(p), "/skins/blue.qss");
    // 600 bytes with no line end come back as only the first 511.
    writeFile(p, QByteArray(600, 'a'));
    EXPECT_EQ(ReadSkinDat(p).size(), 511);
}

TEST(SkinDat, WritesThePathWithoutLineEnd)
{
    QTemporaryDir dir;
    const QString p = dir.path() + "/Skin.dat";
    ASSERT_TRUE(WriteSkinDat(p, "/usr/lib/q7/skins/Silver.qss"));
    EXPECT_EQ(readFile(p), "/usr/lib/q7/skins/Silver.qss");
    ASSERT_TRUE(WriteSkinDat(p, ""));
    EXPECT_EQ(readFile(p), "");
    // A missing parent folder is not created; the write returns false.
    EXPECT_FALSE(WriteSkinDat(dir.path() + "/no/such/folder/Skin.dat", "x"));
}

TEST(PaletteCfg, DefaultsShortFilesRoundTripAndUnreadable)
{
    QTemporaryDir dir;
    const QString p = dir.path() + "/palette.cfg";
    Palette pal{};

    // A missing file gives Defaults and fills the palette; colour n, component k sits at index
    // 3*n+k.
    EXPECT_EQ(LoadPalette(p, pal), PaletteLoad::Defaults);
    EXPECT_EQ(pal[0], 255);
    EXPECT_EQ(pal[3 * 1 + 1], 128); // orange
    EXPECT_EQ(pal[3 * 6 + 2], 255); // white
    EXPECT_EQ(pal[3 * 7], 0);
    ASSERT_TRUE(SavePalette(p, pal));
    EXPECT_EQ(readFile(p).size(), 768);

    // Ten bytes load as Loaded, and every byte after them is set to zero, up to index 767.
    writeFile(p, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10));
    EXPECT_EQ(LoadPalette(p, pal), PaletteLoad::Loaded);
    EXPECT_EQ(pal[9], 10);
    EXPECT_EQ(pal[10], 0);
    EXPECT_EQ(pal[767], 0);

    // The pattern gives every one of the 768 bytes its own value, so any shift or lost byte in the
    // load-and-save round trip shows.
    QByteArray random(768, 0);
    for (int i = 0; i < 768; ++i)
        random[i] = char((i * 37 + 11) & 0xFF);
    writeFile(p, random);
    ASSERT_EQ(LoadPalette(p, pal), PaletteLoad::Loaded);
    ASSERT_TRUE(SavePalette(p, pal));
    EXPECT_EQ(readFile(p), random);

    // The previous load left pal[0] non-zero, so reading 0 here shows that an unreadable source
    // clears the palette.
    EXPECT_EQ(LoadPalette(dir.path(), pal), PaletteLoad::Unreadable); // a folder cannot be read
    EXPECT_EQ(pal[0], 0);
}

TEST(SmallFiles, SkinDatAndPaletteAreReplacedNeverRewrittenInPlace)
{
    // A crash while closing must leave the old file, never an empty or half one: the new
    // bytes go to a new file that replaces the old name at once. A second name for the old
    // file (a hard link) therefore keeps the old bytes.
    QTemporaryDir dir;
    const QString skin = dir.path() + "/Skin.dat";
    const QString palette = dir.path() + "/palette.cfg";
    ASSERT_TRUE(writeFile(skin, "/old/skin.qss"));
    ASSERT_TRUE(writeFile(palette, QByteArray(768, '\x11')));
    // Each hard link is a second name for the old file's contents; writing in place would change
    // what the link shows as well.
    ASSERT_EQ(::link(QFile::encodeName(skin).constData(), QFile::encodeName(skin + ".old").constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(palette).constData(), QFile::encodeName(palette + ".old").constData()), 0);

    ASSERT_TRUE(WriteSkinDat(skin, "/new/skin.qss"));
    Palette pal{};
    SetDefaultPalette(pal);
    ASSERT_TRUE(SavePalette(palette, pal));

    EXPECT_EQ(readFile(skin), "/new/skin.qss");
    EXPECT_EQ(readFile(skin + ".old"), "/old/skin.qss");
    EXPECT_EQ(readFile(palette).left(3), QByteArray("\xFF\x00\x00", 3));
    EXPECT_EQ(readFile(palette + ".old"), QByteArray(768, '\x11'));
    // The two files and their two links make four; a fifth would be a leftover temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4); // no temporary file left
}

/*
 * Reads and writes the skin-path file and the palette file; both writes go through
 * plat::writeFileAtomically. MAINCOLOR, the process-wide palette, starts all zero until a caller
 * fills it.
 */
#include "core/SmallFiles.h"

#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>

Palette MAINCOLOR{};

QString ReadSkinDat(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // At most 64 KiB is read, so a first line longer than that is cut there.
    QByteArray data = f.read(64 * 1024);
    qsizetype end = data.size();
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] == '\n' || data[i] == '\r') {
            end = i;
            break;
        }
    }
    QString skin = QString::fromUtf8(data.left(end));
    if (skin.size() > 511)
        skin.truncate(skin.at(510).isHighSurrogate() ? 510 : 511); // never half a character
    return skin;
}

bool WriteSkinDat(const QString &path, const QString &skinPath, QString *why)
{
    return plat::writeFileAtomically(path, skinPath.toUtf8(), why);
}

void SetDefaultPalette(Palette &pal)
{
    // Only the first seven entries get colours; the other 249 stay zero.
    pal.fill(0);
    static const uint8_t defaults[7][3] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0},  {0, 255, 0},
                                           {0, 0, 255},   {255, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < 7; ++i)
        for (int c = 0; c < 3; ++c)
            pal[size_t(i * 3 + c)] = defaults[i][c];
}

PaletteLoad LoadPalette(const QString &path, Palette &pal)
{
    pal.fill(0);
    if (!QFileInfo::exists(path)) {
        SetDefaultPalette(pal);
        return PaletteLoad::Defaults;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return PaletteLoad::Unreadable;
    // At most 768 bytes are read, so the copy cannot run past pal. A shorter file leaves the rest
    // of the zeroes from the fill above.
    QByteArray b = f.read(768);
    // On a read error nothing is copied, so pal stays all zero.
    if (f.error() != QFileDevice::NoError)
        return PaletteLoad::Unreadable;
    std::copy(b.begin(), b.end(), pal.begin());
    return PaletteLoad::Loaded;
}

bool SavePalette(const QString &path, const Palette &pal, QString *why)
{
    return plat::writeFileAtomically(path, QByteArray(reinterpret_cast<const char *>(pal.data()), qsizetype(pal.size())),
                                     why);
}

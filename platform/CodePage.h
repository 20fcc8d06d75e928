#pragma once
// Conversion between the 8-bit code pages of Windows-era files (language files, INI files,
// imported databases) and Unicode, through glibc's iconv.

#include <QByteArray>
#include <QString>

namespace plat {

// Decodes bytes of the given code page ("CP1251", "UTF-8", ...). Bytes that the code page
// cannot map become U+FFFD; an unknown code page decodes as Latin-1.
QString decode(const QByteArray &bytes, const QByteArray &codePage);

// Encodes text into the given code page; characters it cannot hold become '?'.
QByteArray encode(const QString &text, const QByteArray &codePage);

// True when the bytes are valid UTF-8 (plain ASCII included).
bool isValidUtf8(const QByteArray &bytes);

// The Windows code page of a font character set number (0 ANSI, 204 Russian, 238 East
// European ...). 1 (DEFAULT) and unknown numbers give the legacy default code page.
QByteArray codePageForCharset(int charset);

// Code page assumed for 8-bit files that are not UTF-8 and name no code page of their own:
// Q7_LEGACY_CODEPAGE when set, else "CP1252".
QByteArray legacyCodePage();

} // namespace plat

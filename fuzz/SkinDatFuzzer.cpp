// Skin.dat (the path of the skin in use): read, written and read back unchanged.

#include "core/SmallFiles.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::asFile(fuzz::bytes(data, size), "Skin.dat");
    const QString skin = ReadSkinDat(path);
    FUZZ_CHECK(skin.size() <= 511 && !skin.contains(u'\n') && !skin.contains(u'\r'));
    const QString saved = fuzz::folder() + QStringLiteral("/saved.dat");
    FUZZ_CHECK(WriteSkinDat(saved, skin));
    FUZZ_CHECK(ReadSkinDat(saved) == skin.left(511));
    return 0;
}

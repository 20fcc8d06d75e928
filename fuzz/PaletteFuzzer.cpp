// palette.cfg (768 bytes of colours): loaded, saved and loaded again unchanged.

#include "core/SmallFiles.h"
#include "fuzz/FuzzSupport.h"

// Any input must load, whether empty, shorter or longer than the palette.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::asFile(fuzz::bytes(data, size), "palette.cfg");
    Palette pal{};
    FUZZ_CHECK(LoadPalette(path, pal) == PaletteLoad::Loaded);
    // Each palette byte equals the input byte at its offset, and offsets past the input's end read
    // as 0, so a short file comes out zero-padded.
    for (size_t i = 0; i < pal.size(); ++i)
        FUZZ_CHECK(pal[i] == (i < size ? data[i] : 0));
    const QString saved = fuzz::folder() + QStringLiteral("/saved.cfg");
    FUZZ_CHECK(SavePalette(saved, pal));
    Palette again{};
    FUZZ_CHECK(LoadPalette(saved, again) == PaletteLoad::Loaded);
    // Saving and loading again gives back the very same bytes.
    FUZZ_CHECK(again == pal);
    return 0;
}

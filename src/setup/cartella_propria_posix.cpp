/*
 * Tests whether a path is well-formed UTF-8 in one pass over its native bytes. The lead byte gives
 * the number of bytes that follow and the top bits of the code point, each following byte adds six
 * bits, and the result must lie in the range for that length. An empty path passes.
 */
#include "setup/cartella_propria.h"

#include <string>

namespace SetupModule {

bool nomeScrivibile(const std::filesystem::path& cartella)
{
    const std::string& byte = cartella.native();
    for (std::size_t i = 0; i < byte.size();) {
        const auto primo = static_cast<unsigned char>(byte[i]);
        std::size_t seguono = 0;
        char32_t punto = 0;
        if (primo < 0x80) {
            ++i;
            continue;
        } else if (primo >= 0xc2 && primo <= 0xdf) {
            seguono = 1;
            punto = primo & 0x1fu;
        } else if (primo >= 0xe0 && primo <= 0xef) {
            seguono = 2;
            punto = primo & 0x0fu;
        } else if (primo >= 0xf0 && primo <= 0xf4) {
            seguono = 3;
            punto = primo & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the name is refused before its missing bytes are read.
        if (i + seguono >= byte.size())
            return false;
        for (std::size_t k = 1; k <= seguono; ++k) {
            const auto b = static_cast<unsigned char>(byte[i + k]);
            if ((b & 0xc0u) != 0x80u)
                return false;
            punto = (punto << 6) | (b & 0x3fu);
        }
        // Overlong forms, UTF-16 surrogates and values past the last code point are no UTF-8.
        const char32_t minimo[] = { 0, 0x80, 0x800, 0x10000 };
        // The bytes e0 80 af give 0x2f, below the 0x800 required of three bytes.
        if (punto < minimo[seguono] || (punto >= 0xd800 && punto <= 0xdfff) || punto > 0x10ffff)
            return false;
        i += seguono + 1;
    }
    return true;
}

} // namespace SetupModule

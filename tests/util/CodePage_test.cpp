#include "util/CodePage.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace {

// What the C library's converter makes of one byte of a code page; "" when
// the library has no such converter.
std::string Iconv_Utf8(const char* Page, unsigned char Byte_) {
    iconv_t cd = iconv_open("UTF-8", Page);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "";
    char in[1] = {static_cast<char>(Byte_)};
    char out[8] = {};
    char* ip = in;
    char* op = out;
    std::size_t il = 1, ol = sizeof(out);
    std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    return r == static_cast<std::size_t>(-1) ? "" : std::string(out, sizeof(out) - ol);
}

TEST(CodePage, EveryByteAgreesWithTheCLibrary) {
    struct {
        const char* Page;
        std::string (*Convert)(const std::string&);
    } pages[] = {{"IBM437", Cp437_To_Utf8}, {"IBM850", Cp850_To_Utf8}};
    for (const auto& p : pages) {
        if (Iconv_Utf8(p.Page, 'A').empty())
            GTEST_SKIP() << "no " << p.Page << " converter in the C library";
        for (int b = 1; b < 256; ++b) {
            SCOPED_TRACE(std::string(p.Page) + " byte " + std::to_string(b));
            EXPECT_EQ(p.Convert(std::string(1, static_cast<char>(b))),
                      Iconv_Utf8(p.Page, static_cast<unsigned char>(b)));
        }
    }
}

TEST(CodePage, NamesOfTheTestVolumes) {
    struct {
        std::string In;
        bool Cp850;
        const char* Out;
    } cases[] = {
        {"A\xA5ONUE~1", false, "AÑONUE~1"},
        {"CAF\x90ME~1.TXT", false, "CAFÉME~1.TXT"},
        {"\x9A"
         "BERS~1.TXT",
         false, "ÜBERS~1.TXT"},
        {"\xE1", false, "ß"}, // the two pages differ above $B4
        {"\xE1", true, "ß"},
        {"\xB5", false, "╡"},
        {"\xB5", true, "Á"},
        {"Fiesta de A\xA4o Nuevo.txt", true, "Fiesta de Año Nuevo.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Out);
        EXPECT_EQ(c.Cp850 ? Cp850_To_Utf8(c.In) : Cp437_To_Utf8(c.In), std::string(c.Out));
    }
    // NUL and "/" are kept as they are: making names safe is the caller's part.
    EXPECT_EQ(Cp437_To_Utf8(std::string("a/b\0c", 5)), std::string("a/b\0c", 5));
}

} // namespace

// Pictures and equation objects: the hexadecimal forms, the compound file
// of the equation object read back by an independent reader (olefile), the
// object group and the formula and frame writers with a host renderer of
// the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "ByteBuffer.h"
#include "CompoundFile.h"
#include "FilterInterface.h"
#include "GraphicsState.h"
#include "Parser.h"
#include "Pictures.h"
#include "RtfWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace rtfemit;

std::string Hex(std::string_view text)
{
    std::string out;
    for (unsigned char c : text) {
        static const char* digits = "0123456789abcdef";
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Stream name -> (size, content in hex) as olefile reads the file, and
// the root's class; empty when olefile cannot read it.
struct Storage {
    std::string rootClass;
    std::string geometry;
    std::map<std::string, std::pair<std::size_t, std::string>> streams;
};

Storage ReadStorage(const Bytes& file)
{
    const fs::path path = fs::temp_directory_path() / ("lw_rtfstorage_" + std::to_string(::getpid()) + ".bin");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
    Storage storage;
    const std::string command = LW_SYSTEM_PYTHON " " LW_READ_STORAGE_SCRIPT " " + path.string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pipe ? ::pclose(pipe) : -1;
    fs::remove(path);
    EXPECT_EQ(status, 0) << output;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "class") words >> storage.rootClass;
        if (kind == "sector") storage.geometry = line;
        if (kind == "stream") {
            std::string name, hex;
            std::size_t size = 0;
            words >> name >> size >> hex;
            storage.streams[name] = {size, hex};
        }
    }
    return storage;
}

Bytes FromHexLines(const std::string& hex)
{
    Bytes bytes;
    std::string digits;
    for (char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

const std::string kPlaceholder = "0301010301" "0a01128378" "0002861222" "0288310000" "00";

}  // namespace

TEST(PicturesTest, HexadecimalForms)
{
    Bytes bytes(127);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 0xA0);
    const std::string lines = RtfBytesToHex(bytes.data(), bytes.size());
    ASSERT_EQ(lines.size(), 252u + 2 + 2);
    EXPECT_EQ(lines.substr(252, 2), "\r\n");
    EXPECT_EQ(lines.substr(0, 4), "a0a7");
    EXPECT_EQ(lines.substr(254), "12") << "byte 126: 126*7+0xa0 = 0x412";
    EXPECT_EQ(BytesToHexUnbroken(bytes.data(), 8), "a0a7aeb5bcc3cad1");
    const Bytes header = EquationHeader(3);
    EXPECT_EQ(RtfBytesToHex(header.data(), 12), "1c0000000200dfc003000000");
    EXPECT_EQ(header.size(), 28u);
}

TEST(PicturesTest, TemplateReadsBackAsTheEquationStorage)
{
    const Bytes& file = EquationTemplate();
    ASSERT_EQ(file.size(), 3072u);
    const Storage s = ReadStorage(file);
    EXPECT_EQ(s.rootClass, "0002CE02-0000-0000-C000-000000000046");
    EXPECT_EQ(s.geometry, "sector 512 mini 64 cutoff 4096");
    ASSERT_EQ(s.streams.size(), 4u);
    EXPECT_EQ(s.streams.at("\\x01Ole"), std::make_pair(std::size_t{20}, "01000002" + std::string(32, '0')));
    const std::string compObj = "0100feff030a0000ffffffff" "02ce020000000000c000000000000046" +
                                ("17000000" + Hex("Microsoft Equation 3.0") + "00") + ("0c000000" + Hex("DS Equation") + "00") +
                                ("0b000000" + Hex("Equation.3") + "00") + "f439b271" + std::string(24, '0');
    EXPECT_EQ(s.streams.at("\\x01CompObj"), std::make_pair(std::size_t{102}, compObj));
    EXPECT_EQ(s.streams.at("\\x03ObjInfo"), std::make_pair(std::size_t{4}, std::string("00000300")));
    EXPECT_EQ(s.streams.at("Equation\\x20Native"),
              std::make_pair(std::size_t{49}, "1c0000000200dfc015000000" + std::string(32, '0') + kPlaceholder));
}

TEST(PicturesTest, EquationObjectSizesFollowTheDataLength)
{
    struct Case { std::size_t digits; std::size_t fileSize; };
    const Case cases[] = {{2, 3072}, {456, 3072}, {458, 3584}, {1480, 3584}, {1482, 4096}, {7624, 6656}};
    for (const Case& c : cases) {
        std::string hex;
        for (std::size_t i = 0; i < c.digits / 2; ++i) hex += "9c";
        const Bytes file = FromHexLines(MakeEquationObject(hex));
        ASSERT_EQ(file.size(), c.fileSize) << c.digits;
        const Storage s = ReadStorage(file);
        ASSERT_EQ(s.streams.size(), 4u) << c.digits;
        // Header with the data length, the data, then what is left of the
        // template's longer stream.
        char length[40];
        std::snprintf(length, sizeof length, "%02zx%02zx0000", (c.digits / 2) & 0xff, (c.digits / 2) >> 8);
        std::string native = "1c0000000200dfc0" + std::string(length) + std::string(32, '0');
        for (std::size_t i = 0; i < c.digits / 2; ++i) native += "9c";
        if (native.size() < 98) native += kPlaceholder.substr(native.size() - 56);
        EXPECT_EQ(s.streams.at("Equation\\x20Native").second, native) << c.digits;
    }
}

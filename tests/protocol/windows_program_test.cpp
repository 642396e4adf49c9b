// The Windows program's identity, read from the built file as Windows reads it:
// the header asks for Windows 6.0 (Vista) or later, so that Windows XP refuses
// it with a message instead of failing on a missing entry point, and the
// resource section holds the icon and the version resource with the product
// name and the version of the file VERSION. Run where the protocol tests drive
// a Windows build (OSTRA_TEST_WINDOWS_BUILD, make test-wine).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t RESOURCE_TYPE_ICON = 3;
constexpr uint32_t RESOURCE_TYPE_GROUP_ICON = 14;
constexpr uint32_t RESOURCE_TYPE_VERSION = 16;
constexpr uint32_t FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD;

// The bytes of a portable executable, read at offsets that may lie outside it
// (then 0, and ok turns false).
struct pe_file {
    std::vector<unsigned char> bytes;
    bool ok = true;

    uint32_t read(size_t at, int size) {
        if (at + size > bytes.size()) {
            ok = false;
            return 0;
        }
        uint32_t value = 0;
        for (int i = size - 1; i >= 0; i--) value = value << 8 | bytes[at + i];
        return value;
    }
    uint32_t u16(size_t at) { return read(at, 2); }
    uint32_t u32(size_t at) { return read(at, 4); }

    size_t header() { return u32(0x3c); } // "PE\0\0", then the file header
    size_t optional_header() { return header() + 24; }

    // The file offset of a relative virtual address, from the section table.
    std::optional<size_t> offset_of(uint32_t rva) {
        size_t sections = optional_header() + u16(header() + 20);
        for (uint32_t i = 0; i < u16(header() + 6); i++) {
            size_t s = sections + 40 * i;
            uint32_t start = u32(s + 12), size = std::max(u32(s + 8), u32(s + 16));
            if (rva >= start && rva < start + size) return u32(s + 20) + (rva - start);
        }
        return std::nullopt;
    }
};

pe_file read_pe(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    pe_file pe;
    pe.bytes.assign(std::istreambuf_iterator<char>(in), {});
    return pe;
}

// The resource tree: the entry of id in the directory at dir (relative to the
// section's start root), as the offset of what it points to (a directory when
// the high bit is set, else a data entry).
std::optional<uint32_t> resource_entry(pe_file& pe, size_t root, uint32_t dir, uint32_t id) {
    uint32_t named = pe.u16(root + dir + 12), ids = pe.u16(root + dir + 14);
    for (uint32_t i = named; i < named + ids; i++) {
        size_t entry = root + dir + 16 + 8 * i;
        if (pe.u32(entry) == id) return pe.u32(entry + 4);
    }
    return std::nullopt;
}

// The bytes of the first resource of a type (any name, any language), or none.
std::optional<std::string> first_resource(pe_file& pe, uint32_t type) {
    uint32_t rva = pe.u32(pe.optional_header() + 112 + 8 * 2); // data directory 2: resources
    std::optional<size_t> root = pe.offset_of(rva);
    if (rva == 0 || !root) return std::nullopt;
    std::optional<uint32_t> node = resource_entry(pe, *root, 0, type);
    // Down the first name and the first language to the data entry.
    for (int level = 0; node && level < 2; level++) {
        if (!(*node & 0x80000000u)) return std::nullopt;
        uint32_t dir = *node & 0x7fffffffu;
        if (pe.u16(*root + dir + 12) + pe.u16(*root + dir + 14) == 0) return std::nullopt;
        node = pe.u32(*root + dir + 16 + 4);
    }
    if (!node || (*node & 0x80000000u)) return std::nullopt;
    std::optional<size_t> data = pe.offset_of(pe.u32(*root + *node));
    uint32_t size = pe.u32(*root + *node + 4);
    if (!data || !pe.ok || *data + size > pe.bytes.size()) return std::nullopt;
    return std::string(pe.bytes.begin() + *data, pe.bytes.begin() + *data + size);
}

std::string utf16(const std::string& text) {
    std::string out;
    for (char c : text) out += std::string{c, '\0'};
    return out;
}

// The value of a string of the version resource (a String record: its
// length, value length and type, the key in UTF-16 with its terminator, padding
// to four bytes, then the value), as ASCII; empty when there is none.
std::string version_string(const std::string& resource, const std::string& key) {
    size_t at = resource.find(utf16(key) + std::string(2, '\0'));
    if (at == std::string::npos || at % 2 != 0) return "";
    size_t value = (at + 2 * key.size() + 2 + 3) / 4 * 4;
    std::string text;
    for (size_t i = value; i + 1 < resource.size() && resource[i] != '\0'; i += 2)
        text += resource[i];
    return text;
}

// The four numbers of the leading digits of text ("1.4.2QX": 1, 4, 2, 0).
std::vector<uint32_t> version_numbers(const std::string& text) {
    std::vector<uint32_t> numbers;
    std::istringstream in(text);
    uint32_t n = 0;
    while (numbers.size() < 4 && in >> n) {
        numbers.push_back(n);
        if (in.peek() != '.') break;
        in.get();
    }
    numbers.resize(4, 0);
    return numbers;
}

std::string windows_program() {
    const char* build = getenv("OSTRA_TEST_WINDOWS_BUILD");
    return build != nullptr ? std::string(build) + "/ostra.exe" : "";
}

} // namespace

TEST(WindowsProgram, HeaderAsksForVistaOrLater) {
    if (windows_program().empty()) GTEST_SKIP() << "no Windows build under test";
    pe_file pe = read_pe(windows_program());
    ASSERT_EQ(pe.u16(0), 0x5a4du) << "no MZ header";
    ASSERT_EQ(pe.u32(pe.header()), 0x4550u) << "no PE signature";
    size_t optional = pe.optional_header();
    EXPECT_EQ(pe.u16(optional), 0x20bu) << "not a 64-bit program";
    EXPECT_EQ(pe.u16(optional + 40), 6u) << "operating system version";
    EXPECT_EQ(pe.u16(optional + 42), 0u);
    EXPECT_EQ(pe.u16(optional + 48), 6u) << "subsystem version";
    EXPECT_EQ(pe.u16(optional + 50), 0u);
    EXPECT_EQ(pe.u16(optional + 68), 3u) << "a console program";
    EXPECT_TRUE(pe.ok);
}

TEST(WindowsProgram, ResourcesHoldTheIconAndTheVersion) {
    if (windows_program().empty()) GTEST_SKIP() << "no Windows build under test";
    pe_file pe = read_pe(windows_program());
    std::optional<std::string> version = first_resource(pe, RESOURCE_TYPE_VERSION);
    ASSERT_TRUE(version.has_value()) << "no version resource";
    EXPECT_EQ(version_string(*version, "ProductName"), "Ostra");
    EXPECT_EQ(version_string(*version, "ProductVersion"), OSTRA_VERSION);
    EXPECT_EQ(version_string(*version, "FileVersion"), OSTRA_VERSION);
    EXPECT_NE(version_string(*version, "FileDescription"), "");
    EXPECT_NE(version_string(*version, "LegalCopyright"), "");

    // The fixed part, after the key "VS_VERSION_INFO" and its padding: the
    // signature, the structure version, then the file version (major and minor
    // in the high and low half of the first word, build and revision in the second).
    size_t fixed = version->find(utf16("VS_VERSION_INFO"));
    ASSERT_NE(fixed, std::string::npos);
    fixed = (fixed + 2 * 16 + 3) / 4 * 4;
    pe_file info;
    info.bytes.assign(version->begin(), version->end());
    ASSERT_EQ(info.u32(fixed), FIXED_FILE_INFO_SIGNATURE);
    std::vector<uint32_t> expected = version_numbers(OSTRA_VERSION);
    EXPECT_EQ(info.u32(fixed + 8), expected[0] << 16 | expected[1]);
    EXPECT_EQ(info.u32(fixed + 12), expected[2] << 16 | expected[3]);

    std::optional<std::string> group = first_resource(pe, RESOURCE_TYPE_GROUP_ICON);
    ASSERT_TRUE(group.has_value()) << "no icon";
    pe_file icons;
    icons.bytes.assign(group->begin(), group->end());
    EXPECT_EQ(icons.u16(2), 1u) << "an icon group";
    EXPECT_GE(icons.u16(4), 3u) << "images of 16, 32 and 48 pixels";
    EXPECT_TRUE(first_resource(pe, RESOURCE_TYPE_ICON).has_value());
}

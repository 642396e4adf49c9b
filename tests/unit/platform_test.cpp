// Platform services that the engine's tables rely on, and the file names that
// options give.
#include "ansi_name.h"
#include "platform/file_names.h"
#include "platform/platform.h"
#include "platform/threads.h"
#include "temp_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// A block large enough to be split between threads, with an uneven size, is
// cleared to its last byte and not one byte beyond.
TEST(PlatformMemory, ClearConcurrentReachesEveryByteOfTheBlockOnly) {
    const size_t size = (size_t{3} * 32 << 20) + 7;
    std::vector<unsigned char> block(size + 2, 0xA5);
    platform_clear_memory(block.data() + 1, size);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[size + 1], 0xA5);
    std::vector<unsigned char> zero(size, 0);
    EXPECT_EQ(memcmp(block.data() + 1, zero.data(), size), 0);
}

// Table memory reads as zero and is page-aligned (a cluster never straddles two
// cache lines).
TEST(PlatformMemory, TableMemoryIsZeroAndAligned) {
    const size_t size = size_t{8} << 20;
    auto* table = static_cast<unsigned char*>(platform_table_alloc(size));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % 4096, 0u);
    for (size_t i = 0; i < size; i += 4093) EXPECT_EQ(table[i], 0) << i;
    table[size - 1] = 1;
    platform_table_free(table, size);
}

namespace {

// The first bytes of the file, as a regular file opened by name; "" when it
// does not open.
std::string regular_file_start(const std::string& name) {
    FILE* file = platform_open_regular_file(name.c_str());
    if (file == nullptr) return "";
    char bytes[16] = {};
    size_t n = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    return std::string(bytes, n);
}

} // namespace

// A name that is valid UTF-8 names the file of those letters, also where the
// system's narrow calls read another code page (Windows: the ANSI one). On
// Windows the same letters written in the ANSI code page, which is not UTF-8,
// still name the file, as they did before.
TEST(PlatformFiles, UtfEightNamesAndAnsiNamesOpenTheFileOfTheirLetters) {
    namespace fs = std::filesystem;
    const std::string folder = non_ascii_temp_folder("names-");
    fs::path letters = temp_path("names-");
    letters += std::u8string(reinterpret_cast<const char8_t*>(non_ascii_letters().c_str()));
    EXPECT_TRUE(fs::is_directory(letters)) << "the folder is not named by its letters";

    const std::string book = folder + "/book.bin";
    FILE* file = platform_file_open(book.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs("record", file);
    fclose(file);
    EXPECT_TRUE(fs::is_regular_file(letters / "book.bin"));
    EXPECT_EQ(regular_file_start(book), "record");
    EXPECT_EQ(regular_file_start(folder + "/missing.bin"), "");
    fs::remove_all(letters);

#ifdef _WIN32
    // "José" in the ANSI code page.
    const std::string jose = ansi_jose();
    if (jose.empty()) GTEST_SKIP() << "the ANSI code page has no such name";
    const std::string prefix = temp_path("names-ansi-");
    fs::path ansi_folder = prefix;
    ansi_folder += L"Jos\u00e9";
    fs::remove_all(ansi_folder);
    ASSERT_TRUE(fs::create_directories(ansi_folder));
    const std::string ansi_book = prefix + jose + "/book.bin";
    const std::string utf8_book = prefix + "Jos\xC3\xA9/book.bin";
    file = platform_file_open(ansi_book.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs("ansi", file);
    fclose(file);
    EXPECT_TRUE(fs::is_regular_file(ansi_folder / "book.bin"));
    EXPECT_EQ(regular_file_start(ansi_book), "ansi");
    EXPECT_EQ(regular_file_start(utf8_book), "ansi");
    fs::remove_all(ansi_folder);
#endif
}

#include "book/book.h"

#include "board/movegen.h"
#include "core/options.h"
#include "core/services.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

FILE* book_stream = nullptr;
int64_t book_record_count = 0;

namespace {

constexpr int RANDOM_BITS_MASK = 0x7FFF; // 15-bit draws, as the classic C generator gives
constexpr int64_t RANDOM_RANGE = 32768;

const char* error_text() { return strerror(errno); }

} // namespace

void book_setup() {
    book_stream = nullptr;
    book_record_count = 0;
}

void book_close() {
    if (book_stream != nullptr && fclose(book_stream) != 0) {
        // Cleared before the error is reported, because a stream must not be used again even when
        // fclose fails.
        book_stream = nullptr;
        fatal_error("book_close(): fclose(): %s\n", error_text());
    }
    book_stream = nullptr;
}

void book_reopen() {
    book_close();
    if (options.own_book) book_open(option_text(OPT_BOOK_FILE));
}

// Only a regular file is a book: a folder or a device "cannot be opened" (reading
// a folder fails at the first probe), and a named pipe would block the open.
void book_open(const char* name) {
    FILE* file = platform_open_regular_file(name);
    if (file == nullptr) return;
    book_stream = file;
    if (fseeko(file, 0, SEEK_END) != 0) fatal_error("book_open(): fseek(): %s\n", error_text());
    off_t length = ftello(file);
    if (length < 0) fatal_error("book_open(): ftell(): %s\n", error_text());
    // Integer division ignores a partial record at the end: 40 bytes count as 2 records.
    book_record_count = static_cast<int64_t>(length) / BOOK_RECORD_SIZE;
}

uint64_t read_integer(FILE* file, int size) {
    uint64_t n = 0;
    for (int i = 0; i < size; i++) {
        int byte = fgetc(file);
        if (byte == EOF) {
            if (ferror(file)) fatal_error("read_integer(): fgetc(): %s\n", error_text());
            fatal_error("read_integer(): fgetc(): EOF reached\n");
        }
        n = (n << 8) | static_cast<uint64_t>(byte);
    }
    return n;
}

void read_entry(book_rec& record, int64_t index) {
    if (fseeko(book_stream, static_cast<off_t>(index * BOOK_RECORD_SIZE), SEEK_SET) != 0)
        fatal_error("read_entry(): fseek(): %s\n", error_text());
    record.key = read_integer(book_stream, 8);
    record.move = static_cast<uint16_t>(read_integer(book_stream, 2));
    record.weight = static_cast<uint16_t>(read_integer(book_stream, 2));
    record.spare_a = static_cast<uint16_t>(read_integer(book_stream, 2));
    record.spare_b = static_cast<uint16_t>(read_integer(book_stream, 2));
}

int64_t book_lower_bound(uint64_t key) {
    if (book_record_count <= 0) return book_record_count;
    int64_t left = 0, right = book_record_count - 1;
    book_rec record;
    // If the key is present, its first record stays within left..right. A match moves right to
    // mid, so duplicates narrow to the first: for key 5 in 3, 5, 5, 9, right becomes 1, then left
    // becomes 1.
    while (left < right) {
        int64_t mid = (left + right) / 2;
        read_entry(record, mid);
        if (key <= record.key)
            right = mid;
        else
            left = mid + 1;
    }
    read_entry(record, left);
    return record.key == key ? left : book_record_count;
}

int64_t random_below(int64_t n) {
    int64_t r = rand() & RANDOM_BITS_MASK;
    // The draw is at most 32767, so the result stays below n: for n = 10 it gives 327670 / 32768 =
    // 9.
    return r * n / RANDOM_RANGE;
}

int book_pick(board_rec& board) {
    if (book_stream == nullptr || book_record_count <= 0) return MOVE_NONE;
    int64_t i = book_lower_bound(board.key);
    if (i == book_record_count) return MOVE_NONE;

    int chosen = 0;
    int64_t sum = 0;
    book_rec record;
    for (; i < book_record_count; i++) {
        read_entry(record, i);
        if (record.key != board.key) break;
        sum += record.weight;
        // Each record replaces the choice with chance weight over the sum so far, which needs no
        // second pass. With weights 1 and 3 the first is taken, then replaced on three draws in
        // four. Weight 0 is never chosen.
        if (random_below(sum) < record.weight) chosen = record.move;
    }
    if (chosen == 0) return MOVE_NONE;

    // The whole 16-bit book move against the 12 square bits: a book move with
    // promotion bits never matches, castling only in the king's two-square form.
    move_list legal;
    generate_legal(legal, board);
    for (int k = 0; k < legal.size; k++)
        if ((legal.move[k] & MOVE_SQUARES_MASK) == chosen) return legal.move[k];
    return MOVE_NONE;
}

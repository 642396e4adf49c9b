#include "analyse/command_line.h"

#include "platform/file_names.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int MAX_JOBS = 1024;

const char ANALYSE_USAGE[] =
    "usage: ostra-tool analyse IN.pgn [--out OUT.pgn] [--html REPORT.html]\n"
    "                          [--movetime MS | --nodes N | --depth D] [--jobs J]\n"
    "                          [--threads T] [--shard K/N] [--engine PATH]\n";
const char EPD_USAGE[] = "usage: ostra-tool epd FILE [--movetime MS | --nodes N | --depth D]\n"
                         "                      [--jobs J] [--threads T] [--engine PATH]\n";

// A whole number of at least low from text; false for anything else.
bool read_number(const char* text, long long low, long long* value) {
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low) return false;
    *value = v;
    return true;
}

int usage_error(const char* usage, const std::string& why) {
    fprintf(stderr, "ostra-tool: %s\n%s", why.c_str(), usage);
    return 2;
}

} // namespace

int read_options(int argc, char** argv, bool analyse, command_options& o) {
    const char* usage = analyse ? ANALYSE_USAGE : EPD_USAGE;
    unsigned cores = std::thread::hardware_concurrency();
    o.pool.jobs = cores > 0 ? static_cast<int>(cores) : 1;
    o.pool.engine = engine_beside_program();
    bool limit_given = false;
    for (int i = 2; i < argc; i++) {
        std::string a = argv[i];
        if (a.compare(0, 2, "--") != 0) {
            if (!o.input.empty()) return usage_error(usage, "one input file only: " + a);
            o.input = a;
            continue;
        }
        if (i + 1 >= argc) return usage_error(usage, a + " needs a value");
        const char* value = argv[++i];
        long long n = 0;
        if (a == "--nodes" || a == "--depth" || a == "--movetime") {
            if (limit_given) return usage_error(usage, "one of --movetime, --nodes, --depth only");
            if (!read_number(value, 1, &n))
                return usage_error(usage, a + " needs a number above 0");
            limit_given = true;
            o.pool.limit.kind = a == "--nodes"   ? LIMIT_NODES
                                : a == "--depth" ? LIMIT_DEPTH
                                                 : LIMIT_MOVETIME;
            o.pool.limit.value = n;
        } else if (a == "--jobs" || a == "--threads") {
            if (!read_number(value, 1, &n) || n > MAX_JOBS)
                return usage_error(usage,
                                   a + " needs a number from 1 to " + std::to_string(MAX_JOBS));
            (a == "--jobs" ? o.pool.jobs : o.pool.threads) = static_cast<int>(n);
        } else if (a == "--engine") {
            o.pool.engine = value;
        } else if (analyse && (a == "--out" || a == "--html")) {
            (a == "--out" ? o.out : o.html) = value;
        } else if (analyse && a == "--shard") {
            int k = 0, count = 0;
            char rest = 0;
            if (sscanf(value, "%d/%d%c", &k, &count, &rest) != 2 || count < 1 || k < 1 || k > count)
                return usage_error(usage, "--shard needs K/N with 1 <= K <= N");
            o.shard = k;
            o.shards = count;
        } else {
            return usage_error(usage, "unknown option " + a);
        }
    }
    if (o.input.empty()) return usage_error(usage, "no input file");
    if (o.pool.engine.empty())
        return usage_error(usage,
                           "cannot tell where this program is: name the engine with --engine");
    return 0;
}

bool read_file(const std::string& path, std::string& text) {
    FILE* file = platform_file_open(path.c_str(), "rb");
    if (file == nullptr) return false;
    char chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

std::string limit_text(const search_limit& limit) {
    std::string value = std::to_string(limit.value);
    if (limit.kind == LIMIT_DEPTH) return "depth " + value;
    return value + (limit.kind == LIMIT_NODES ? " nodes" : " ms");
}

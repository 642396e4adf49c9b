// Windows only: the engine with its standard input redirected from a file, the
// one kind of input that is neither a pipe nor a console. A file never makes a
// read wait, so the commands after a "go" are read at the search's first poll,
// and the end of the file ends the engine with status 0, as on Linux.
#include "engine_process.h"
#include "temp_path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <windows.h>

namespace {

constexpr DWORD EXIT_WAIT_MS = 30000;

} // namespace

TEST(WindowsInput, RedirectedFileIsReadDuringASearchAndItsEndEndsTheEngine) {
    const std::string input = temp_path("windows-input.txt");
    std::ofstream(input, std::ios::binary) << "uci\r\nsetoption name Number of Threads value "
                                              "1\nposition startpos\ngo infinite\nisready\nstop\n";
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE in = CreateFileA(input.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherited, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    HANDLE out_read = nullptr, out_write = nullptr;
    ASSERT_TRUE(CreatePipe(&out_read, &out_write, &inherited, 1 << 20));
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out_write;
    startup.hStdError = out_write;
    PROCESS_INFORMATION info = {};
    std::string command = windows_path(OSTRA_BINARY);
    BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &info);
    CloseHandle(in);
    CloseHandle(out_write);
    ASSERT_TRUE(started);
    CloseHandle(info.hThread);

    DWORD waited = WaitForSingleObject(info.hProcess, EXIT_WAIT_MS);
    if (waited != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 1);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the end of the file did not end the engine";
    DWORD status = 1;
    GetExitCodeProcess(info.hProcess, &status);
    CloseHandle(info.hProcess);
    std::string output;
    char chunk[4096];
    for (DWORD n = 0; ReadFile(out_read, chunk, sizeof chunk, &n, nullptr) && n > 0;)
        output.append(chunk, n);
    CloseHandle(out_read);
    remove(input.c_str());

    EXPECT_EQ(status, 0u);
    size_t uciok = output.find("\nuciok\n");
    size_t readyok = output.find("\nreadyok\n");
    size_t bestmove = output.find("\nbestmove ");
    EXPECT_NE(uciok, std::string::npos) << output;
    EXPECT_NE(readyok, std::string::npos) << output;
    EXPECT_NE(bestmove, std::string::npos) << output;
    EXPECT_LT(readyok, bestmove) << "isready waited for the search";
    EXPECT_EQ(output.find('\r'), std::string::npos) << "lines end in a bare newline";
}

/*
 * Builds a command line, starts saverpack.exe from this program's folder without a console window
 * and gathers what it prints. QuoteArgument prepares each argument; RunSaverpack joins them, sends
 * any input through one pipe and collects output and errors through another. The calling thread is
 * held until the child has ended. A failure before that leaves the exit code at its default and
 * puts the reason in lines.
 */
#include "maker/saverpackrun.h"

#include "winapp/errors.h"
#include "winapp/handles.h"
#include "winapp/systemtext.h"
#include "winapp/textconv.h"

#include <windows.h>

namespace maker {

namespace {

// The system's text for an error, as UTF-8.
std::string ErrorText(DWORD error) { return winapp::WideToUtf8(winapp::AnsiToWide(winapp::SystemErrorText(error))); }

}  // namespace

std::wstring QuoteArgument(const std::wstring& argument) {
    // An empty argument has to be quoted, or it would vanish from the command line. Backslashes
    // alone need no quotes.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    // Backslashes are held back until the next character shows how many to write: one before a
    // quote becomes three, one before a letter stays one.
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes come before the closing quote, which a single one would turn into a
    // literal quote, so they are doubled too.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

PackRun RunSaverpack(const std::vector<std::wstring>& arguments, const std::string& input) {
    PackRun run;
    const std::wstring self = winapp::ProgramPath();
    // The separator stays with the folder. With no separator, npos + 1 wraps to 0 and the bare
    // file name is left.
    const std::wstring program = self.substr(0, self.find_last_of(L"\\/") + 1) + L"saverpack.exe";
    std::wstring commandLine = QuoteArgument(program);
    for (const std::wstring& a : arguments) commandLine += L" " + QuoteArgument(a);

    // Makes both ends of each pipe inheritable; the ends that stay with us have that taken back
    // below.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        run.lines.push_back(ErrorText(GetLastError()));
        return run;
    }
    const winapp::KernelHandle reader(readEnd);
    winapp::KernelHandle writer(writeEnd);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // The input waits in a pipe as large as it, so that writing it never waits for saverpack.
    HANDLE inputRead = nullptr, inputWrite = nullptr;
    if (!input.empty() && !CreatePipe(&inputRead, &inputWrite, &inherit, DWORD(input.size() + 1))) {
        run.lines.push_back(ErrorText(GetLastError()));
        return run;
    }
    winapp::KernelHandle inputReader(inputRead), inputWriter(inputWrite);
    // If saverpack inherited this end, its input would stay open after we close ours, and it would
    // never read to the end.
    if (inputWrite) SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead;
    startup.hStdOutput = writeEnd;
    // Errors share the pipe of the normal output, so both end up in the same list of lines.
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, hence the modifiable buffer. Handles must be
    // inherited for the pipe ends in startup to reach the child.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &started)) {
        run.lines.push_back("cannot start " + winapp::WideToUtf8(program) + ": " + ErrorText(GetLastError()));
        return run;
    }
    const winapp::ProcessHandles process(started);
    // Our copy of the write end goes, so that the pipe ends with saverpack; the input ends
    // where we stop writing.
    writer.reset();
    inputReader.reset();
    if (inputWriter) {
        DWORD written = 0;
        WriteFile(inputWriter.get(), input.data(), DWORD(input.size()), &written, nullptr);
        inputWriter.reset();
    }
    std::string output;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got) output.append(buffer, got);
    // Waiting comes after the pipe has been read to its end: a child blocked on a full pipe would
    // never exit.
    WaitForSingleObject(process.process(), INFINITE);
    GetExitCodeProcess(process.process(), &run.exitCode);

    // saverpack writes UTF-8, as the window shows its texts.
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // The last line may lack its line feed and then runs to the end of the output.
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("saverpack: ", 0) == 0) line.erase(0, 11);
        // Tested after the prefix is cut, so a line that held nothing else is dropped like a blank
        // one.
        if (!line.empty()) run.lines.push_back(line);
    }
    return run;
}

}  // namespace maker

// saverpack: makes screensaver builds. It puts a movie into a copy of the screensaver
// program, and the screensaver, its title and the optional password, change flag and
// language table into a copy of the installer. For the movie's author it also draws a frame
// of a movie as the screensaver shows it.
#include "saverpack/iconfile.h"
#include "saverpack/langtable.h"
#include "saverpack/moviecheck.h"
#include "saverpack/render.h"
#include "saverpack/versioninfo.h"
#include "saverpack/resourcepack.h"

#include "installer/ExtractUtils.h"
#include "installer/qorClasses.h"
#include "installer/qorfunction.h"
#include "installer/StoredPin.h"
#include "resources/payload.h"
#include "resources/version.h"
#include "winapp/dllsearch.h"
#include "winapp/gdifonts.h"
#include "winapp/errors.h"
#include "winapp/handles.h"
#include "winapp/systemtext.h"
#include "winapp/text.h"
#include "winapp/textconv.h"

#include "swfplayer/audiorun.h"
#include "swfplayer/avm1/outsidefiles.h"
#include "swfplayer/player.h"
#include "swfplayer/tracerun.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

using saverpack::PackError;
using saverpack::Resource;

namespace {

// The help of each command; "saverpack --help" prints them all, "saverpack COMMAND --help"
// its own.
struct CommandHelp {
    // The command word as typed; HelpOf compares it exactly, case included.
    const wchar_t* name;
    const char* text;
};

const char kIntro[] = "saverpack " OMBERLY_VERSION
                      " - makes a screensaver and its installer from a movie, and previews the movie\n"
                      "\n"
                      "  saverpack COMMAND OPTIONS...     COMMAND is saver, installer, check, render, trace or audio\n"
                      "  saverpack COMMAND --help         the options of one command\n"
                      "  saverpack --version              the version of saverpack\n"
                      "\n"
                      "No command replaces a file it reads or one of the plain programs, and an existing output\n"
                      "file is replaced only with --force. A result is written whole or not at all.\n";

// FullHelp prints the entries in this order, and main takes a word without an entry for an unknown
// command. A new command therefore needs an entry here as well as a branch in main, where the last
// branch takes whatever the others left.
const CommandHelp kCommands[] = {
    {L"saver",
     "  saverpack saver --movie MOVIE.swf --out NAME.scr [--mute] [--scale MODE] [--bar-color RRGGBB]\n"
     "                  [--icon FILE.ico] [--force] [--from Omberly.scr]\n"
     "      Copies the screensaver program with the movie inside (resource \"SWF\"). A file the\n"
     "      player cannot play is refused; what of a movie it does not play is listed.\n"
     "      --movie   the SWF movie the screensaver plays\n"
     "      --out     the screensaver file to write\n"
     "      --mute    the screensaver plays the movie without its sound (resource\n"
     "                \"SWFMUTE\"); without it, the sound plays full screen, never in\n"
     "                the preview of the Display control panel\n"
     "      --scale   how the movie fills the screen: show-all (the whole stage, as large as\n"
     "                fits, centred; the default), exact-fit (stretched over the screen),\n"
     "                no-border (as large as covers the screen, centred, its edges cut off)\n"
     "                or no-scale (at its own size, centred)\n"
     "      --bar-color  the colour of the screen around the stage, as six hexadecimal digits\n"
     "                (000000 is black, optionally after a #); it hides what of the movie\n"
     "                reaches beyond the stage. Without it the movie's background fills it\n"
     "      --icon    an icon file (.ico) that the screensaver shows in place of its own\n"
     "      --product, --version, --author, --copyright, --description TEXT\n"
     "                the file's version fields, which its properties show; the description\n"
     "                is also the name the screensaver settings list (--version: 1.2.3.4)\n"
     "      --force   replaces an existing --out file\n"
     "      --from    the plain screensaver program (default: Omberly.scr beside saverpack)\n"},
    {L"installer",
     "  saverpack installer --saver NAME.scr --title TEXT --out SETUP.exe\n"
     "                      [--password-stdin | --password TEXT] [--allow-change] [--lang TABLE.txt]\n"
     "                      [--allow-missing-keys] [--icon FILE.ico] [--force] [--from Tarvel.exe]\n"
     "      Copies the installer program with the screensaver inside.\n"
     "      --saver         the screensaver made by \"saverpack saver\"\n"
     "      --title         its title: the install question shows it and the installed file\n"
     "                      is named after it (at most 255 characters, each one a file name\n"
     "                      can take and this system's ANSI code page has; not a device name\n"
     "                      such as NUL or COM1, no dot at its end)\n"
     "      --out           the installer file to write\n"
     "      --password-stdin  a password the installer asks for before it installs, read as\n"
     "                      the first line of standard input (UTF-8 from a pipe or file; typed,\n"
     "                      without echo, at a console)\n"
     "      --password      the same password given on the command line, where the user's\n"
     "                      other programs can read it while saverpack runs: for scripts only\n"
     "      --allow-change  lets a user who knows the password change or remove it\n"
     "      --allow-empty-title  accepts an empty title (the installed file is then \".SCR\")\n"
     "      --lang          a UTF-8 text file of KEY=VALUE lines with the installer's texts\n"
     "                      (the tables in the lang folder beside saverpack are complete;\n"
     "                      english.txt says where each text is shown); RUI_SS_AskInstall\n"
     "                      may hold one %s for the title and %% for a %\n"
     "      --allow-missing-keys  accepts a table that lacks some of the installer's keys:\n"
     "                      the installer then shows those texts empty\n"
     "      --icon          an icon file (.ico) that the installer shows in place of its own\n"
     "      --product, --version, --author, --copyright, --description TEXT\n"
     "                      the installer file's version fields, which its properties show\n"
     "      --force         replaces an existing --out file\n"
     "      --from          the plain installer program (default: Tarvel.exe beside saverpack)\n"},
    {L"check",
     "  saverpack check [--movie MOVIE.swf] [--lang TABLE.txt]\n"
     "      Checks a movie and a language table as saver and installer would, and writes\n"
     "      nothing: prints what of the movie the player does not play and which keys the\n"
     "      table lacks or does not need, and ends with 1 when saver or installer would refuse\n"
     "      them (a table that lacks keys included), else with 0.\n"
     "      --movie   the SWF movie\n"
     "      --lang    the UTF-8 language table\n"},
    {L"render",
     "  saverpack render MOVIE.swf --frame N --width W --height H [--quality low|high]\n"
     "                   [--scale MODE] [--bar-color RRGGBB] --out FILE.png [--force]\n"
     "      Draws the movie as the screensaver shows it, N frames into its main timeline, into\n"
     "      a picture of W x H pixels (the whole stage, centred, the rest in the movie's\n"
     "      background colour, unless --scale and --bar-color say otherwise as for saver)\n"
     "      and writes it as a PNG file.\n"
     "      --frame    1 for the first frame, up to 1000000; past its last frame the movie\n"
     "                 loops, or holds where an action stops it, as when it plays\n"
     "      --width    the picture's width in pixels, 1 to 16384\n"
     "      --height   its height in pixels, 1 to 16384 (at most 8192 x 8192 pixels in all)\n"
     "      --quality  high draws with anti-aliasing, as the screensaver does (the default);\n"
     "                 low without, as a movie set to low quality shows\n"
     "      --out      the PNG file to write\n"
     "      --force    replaces an existing --out file\n"},
    {L"trace",
     "  saverpack trace MOVIE.swf --frames N\n"
     "      Plays N frames of the movie without a window, its clock advancing 1000/fps\n"
     "      milliseconds per frame, and prints each line its scripts trace() as UTF-8, one\n"
     "      line per call (text with line breaks spans several lines). Stops after the frame\n"
     "      in which the movie calls fscommand(\"quit\").\n"
     "      --frames   1 to 1000000\n"},
    {L"audio",
     "  saverpack audio MOVIE.swf --seconds S --out FILE.wav [--force]\n"
     "      Writes what the movie plays in its first S seconds as the screensaver mixes it\n"
     "      (44.1 kHz, 16-bit stereo), its timeline running at its frame rate, scripts included.\n"
     "      --seconds  1 to 600\n"
     "      --out      the WAV file to write\n"
     "      --force    replaces an existing --out file\n"},
};

const char kExamples[] =
    "Examples:\n"
    "  saverpack saver --movie Sunset.swf --out Sunset.scr\n"
    "  saverpack installer --saver Sunset.scr --title \"Sunset\" --out Sunset-Setup.exe\n"
    "  saverpack installer --saver Sunset.scr --title \"Sunset\" --out Sunset-Setup.exe \\\n"
    "            --password-stdin --allow-change --lang lang\\german.txt < password.txt\n"
    "  saverpack render Sunset.swf --frame 24 --width 1920 --height 1080 --out Sunset-24.png\n"
    "  saverpack trace Sunset.swf --frames 100\n"
    "  saverpack audio Sunset.swf --seconds 30 --out Sunset.wav\n"
    "\n"
    "A language file holds one KEY=VALUE per line and a # at the start of a comment line;\n"
    "start from lang\\english.txt beside saverpack, which holds every key.\n";

// The parts are joined with an empty line after the introduction and after each command.
std::string FullHelp() {
    std::string text = std::string(kIntro) + "\n";
    for (const CommandHelp& c : kCommands) text += std::string(c.text) + "\n";
    return text + kExamples;
}

const char* HelpOf(const std::wstring& command) {
    for (const CommandHelp& c : kCommands)
        if (command == c.name) return c.text;
    // Null tells main that there is no such command.
    return nullptr;
}

using winapp::WideToAnsiExact;

std::wstring BesideThisProgram(const wchar_t* name) {
    const std::wstring dir = winapp::ProgramPath();
    // From "C:\Tools\saverpack.exe" this keeps "C:\Tools\" and appends the name. Without a
    // separator, npos + 1 wraps to 0 and the bare name remains.
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + name;
}

// "--name value" pairs and "--flag" switches after the command word.
struct Options {
    // An option given twice keeps its last value.
    std::map<std::wstring, std::wstring> values;
    // Holds just the switches that were given, so callers ask with count and need not look at the
    // bool.
    std::map<std::wstring, bool> flags;

    // Takes the arguments in order and accepts the names in the two lists, nothing else. A bare
    // word is refused as an unknown option, which is why MovieArgument must take the movie file
    // out of args beforehand.
    Options(const std::wstring& command, const std::vector<std::wstring>& args,
            const std::vector<std::wstring>& valueNames, const std::vector<std::wstring>& flagNames)
        : command_(winapp::WideToUtf8(command)) {
        for (size_t i = 0; i < args.size(); ++i) {
            const std::wstring& a = args[i];
            bool known = false;
            for (const auto& f : flagNames)
                if (a == L"--" + f) {
                    flags[f] = known = true;
                }
            for (const auto& v : valueNames)
                if (a == L"--" + v) {
                    // The next argument is the value whatever it looks like: "--title --force"
                    // sets the title to "--force" and leaves the force flag unset. The step past
                    // it keeps the outer loop from reading the value as an option.
                    if (i + 1 >= args.size()) throw PackError(winapp::WideToUtf8(a) + " needs a value");
                    values[v] = args[++i];
                    known = true;
                }
            if (!known)
                throw PackError("unknown option " + winapp::WideToUtf8(a) + " (see saverpack " + command_ + " --help)");
        }
    }

    // The reference points into values and lives as long as this object. A value that is present
    // but empty counts as given, so callers that mind must test for it.
    const std::wstring& Required(const std::wstring& name) const {
        auto it = values.find(name);
        if (it == values.end())
            throw PackError("--" + winapp::WideToUtf8(name) + " is required (see saverpack " + command_ + " --help)");
        return it->second;
    }

    // Returned by value, because the fallback is often a temporary that ends with the caller's
    // expression.
    std::wstring Optional(const std::wstring& name, const std::wstring& fallback) const {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }

private:
    // Kept for the messages, which send the user to the help of this command.
    std::string command_;
};

// The programs saverpack starts from; no command writes over them.
std::vector<std::wstring> PlainPrograms() {
    // saverpack itself is in the list too. The names are the default ones; a program named with
    // --from is protected by being passed as an input of its command.
    return {winapp::ProgramPath(), BesideThisProgram(L"Omberly.scr"), BesideThisProgram(L"Tarvel.exe"),
            BesideThisProgram(L"OmberlyFlash.dll")};
}

// The --out file of a command that reads inputs, checked before anything is read or made.
std::wstring CheckedOutput(const Options& o, std::vector<std::wstring> inputs) {
    // Throws when --out is missing. The inputs come by value so that the plain programs can be
    // added without touching the caller's list.
    const std::wstring& out = o.Required(L"out");
    for (const std::wstring& program : PlainPrograms()) inputs.push_back(program);
    // Being in the flags is enough for --force. It permits replacing an existing file, but
    // CheckOutput still refuses a folder or an input.
    saverpack::CheckOutput(out, inputs, o.flags.count(L"force") > 0);
    return out;
}

// The one line on success.
void Wrote(const std::wstring& out, const std::string& what) {
    std::printf("saverpack: wrote %s (%s)\n", winapp::WideToUtf8(out).c_str(), what.c_str());
    // Flushed at once, so the line is out before anything that follows on the other stream.
    std::fflush(stdout);
}

// Goes to standard error, apart from the lines that trace prints on standard output. A warning
// does not change the exit code.
void Warn(const std::string& text) { std::fprintf(stderr, "saverpack: %s\n", text.c_str()); }

void ReportUnsupported(const swf::Movie& movie) {
    for (const std::string& line : saverpack::UnsupportedLines(movie)) Warn(line);
}

// One line when the movie's scripts load files from outside it (a screensaver carries the
// movie alone), with the names its bytecode holds.
void ReportOutsideLoads(const swf::Movie& movie) {
    const swf::avm1::OutsideLoads loads = swf::avm1::outsideLoads(movie);
    // The flag is tested and not the names: a script can build a file name while it runs, and then
    // any is set with an empty list.
    if (!loads.any) return;
    std::string names;
    for (const std::string& n : loads.names) names += (names.empty() ? "" : ", ") + n;
    if (names.empty()) names = "names made while it plays";
    Warn("the movie loads files from outside, which a screensaver does not get: " + names);
}

// Leaves an empty file to the movie check, unlike saver and check, which read through NonEmptyFile
// and name that case themselves.
std::shared_ptr<const swf::Movie> ReadMovie(const std::wstring& path) {
    return saverpack::LoadPlayableMovie(path, saverpack::ReadWholeFile(path));
}

std::vector<uint8_t> NonEmptyFile(const std::wstring& path) {
    auto bytes = saverpack::ReadWholeFile(path);
    if (bytes.empty()) throw PackError(winapp::WideToUtf8(path) + " is empty");
    return bytes;
}

// wchar_t has 2 bytes on Windows, low byte first, so "Hi" becomes 48 00 69 00 in hexadecimal. No
// terminator is added; TitleBlock supplies the zeros after the text.
std::vector<uint8_t> Utf16Bytes(const std::wstring& text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    return std::vector<uint8_t>(p, p + text.size() * sizeof(wchar_t));
}

// The title as a block of 512 bytes: the UTF-16 text, then zeros. Refused here is every
// title that the installer would refuse or turn into a file name other than the title.
std::vector<uint8_t> TitleBlock(const std::wstring& title, bool allowEmpty) {
    if (title.empty() && !allowEmpty)
        throw PackError(
            "the title is empty, which installs a file named \".SCR\"; give --allow-empty-title "
            "if that is meant");
    // 255 characters take 510 of the 512 bytes, so at least one zero character ends the text.
    if (title.size() > 255)
        throw PackError("the title has " + std::to_string(title.size()) + " characters; at most 255 fit");
    // A NUL inside the title could not be told from the zeros that fill the block.
    if (title.find(L'\0') != std::wstring::npos) throw PackError("the title must not hold a NUL character");
    const std::string problem = TitleFileNameProblem(title);
    if (!problem.empty())
        throw PackError("the title \"" + winapp::WideToUtf8(title) + "\" cannot name the installed file: " + problem);
    // The installed file would then have a name other than the title.
    if (!title.empty() && title.back() == L'.')
        throw PackError("the title \"" + winapp::WideToUtf8(title) +
                        "\" ends in a dot, which Windows drops from file names");
    std::string ansi;
    // The conversion is a test and its result is dropped: the block below holds the UTF-16 text.
    if (!WideToAnsiExact(title, ansi))
        throw PackError("the title \"" + winapp::WideToUtf8(title) +
                        "\" holds a character that this system's ANSI code page lacks; the installer would show "
                        "and install it with \"?\" in its place");
    // A title of 3 characters fills 6 bytes and leaves 506 zeros after it.
    std::vector<uint8_t> block(512, 0);
    const auto text = Utf16Bytes(title);
    std::copy(text.begin(), text.end(), block.begin());
    return block;
}

// The table for the installer. Lines that start with # are comments. A table that lacks keys
// the installer asks for makes it show those texts empty, so it is refused unless
// allowMissing; keys the installer never asks for are named with the known key nearest.
std::vector<uint8_t> LanguageTable(const std::wstring& path, bool allowMissing) {
    // Checks the file line by line, then the install question, then the set of keys, and returns
    // the table in its stream form. The check command calls it for these errors and warnings alone
    // and drops the bytes.
    const auto bytes = NonEmptyFile(path);
    std::string text(bytes.begin(), bytes.end());
    // Drops a UTF-8 byte order mark. Left in place it would become part of the first key, or hide
    // the # of a first comment line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);

    TValueStringList table;
    std::vector<std::string> keys;
    size_t lineNumber = 0;
    for (const std::string& line : winapp::SplitLines(text)) {
        // Counted before comments and empty lines are skipped, so the number in a message is the
        // one an editor shows.
        ++lineNumber;
        // The # counts only as the very first character. A line of spaces is not empty and fails
        // below for want of a "=".
        if (line.empty() || line[0] == '#') continue;

        const std::string where = winapp::WideToUtf8(path) + " line " + std::to_string(lineNumber);
        const size_t eq = line.find('=');
        if (eq == std::string::npos) throw PackError(where + ": no \"=\" between key and value");
        // The strict flag makes the call return 0 for malformed UTF-8. The line cannot be empty
        // here, a case in which the call would fail as well.
        const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), int(line.size()), nullptr, 0);
        if (wide <= 0) throw PackError(where + ": not valid UTF-8");
        std::wstring wline(size_t(wide), L'\0');
        // Needs no check, since the same bytes passed the strict call above, which also gave the
        // length.
        MultiByteToWideChar(CP_UTF8, 0, line.data(), int(line.size()), wline.data(), wide);
        // Always found, because the byte "=" was seen above and never occurs inside a longer UTF-8
        // sequence. The first one separates: "KEY=a=b" gives the key "KEY" and the value "a=b".
        // Spaces around it are kept as part of both.
        const size_t weq = wline.find(L'=');
        std::string key, value;
        if (!WideToAnsiExact(wline.substr(0, weq), key) || !WideToAnsiExact(wline.substr(weq + 1), value))
            throw PackError(where + ": a character has no form in this system's ANSI code page");
        // Measured after the conversion, in ANSI bytes and not in characters: in a double-byte
        // code page one character can take two.
        if (key.size() > 0xFFFF || value.size() > 0xFFFF)
            throw PackError(where + ": a key or value is longer than 65535 bytes");
        table.AddValue(key, value);
        // The keys are also kept apart in file order, as CheckLanguageKeys takes a plain list and
        // not the table.
        keys.push_back(key);
    }
    // A file of comments alone gets this far and ends here.
    if (table.GetCount() == 0) throw PackError(winapp::WideToUtf8(path) + " has no KEY=VALUE line");
    // The installer uses the question as a format with one string, the title; a question it
    // cannot use that way ends the installer with an error on the user's machine.
    const std::string question = table.ValueOf("RUI_SS_AskInstall");
    try {
        // A trial run with an empty title; its text is dropped and only the exception matters. For
        // example, "Install %s at 100%%?" meets the rule, while a second %s does not.
        winapp::FormatOneString(question, "");
    } catch (const winapp::Error&) {
        throw PackError(winapp::WideToUtf8(path) + ": RUI_SS_AskInstall \"" + question +
                        "\" is no question the installer can show: it may hold one %s (the title) and %% for a "
                        "percent sign, nothing else after a %");
    }

    const saverpack::KeyCheck check = saverpack::CheckLanguageKeys(keys);
    // An unknown key is only warned about and stays in the table, since it takes no text away from
    // the installer.
    for (const auto& [key, nearest] : check.unknown)
        Warn(winapp::WideToUtf8(path) + ": the installer never asks for the key " + key +
             (nearest.empty() ? std::string() : "; did you mean " + nearest + "?"));
    std::string list;
    for (const std::string& key : check.missing) list += (list.empty() ? "" : ", ") + key;
    // The same list serves a warning or an error, depending on allowMissing. With no key missing,
    // neither branch runs.
    if (!check.missing.empty() && allowMissing)
        Warn(winapp::WideToUtf8(path) +
             " lacks keys that the installer asks for, whose texts it will show empty: " + list);
    if (!check.missing.empty() && !allowMissing) {
        throw PackError(winapp::WideToUtf8(path) +
                        " lacks keys that the installer asks for, whose texts it would show "
                        "empty: " +
                        list + " (give --allow-missing-keys if that is meant)");
    }
    // The installer's own class writes the table, so the bytes have the form in which that class
    // stores it.
    winapp::MemoryStream stream;
    table.SaveToStream(stream);
    return stream.Bytes();
}

// The version fields of --product, --version, --author, --copyright and --description as
// the program's version resource, and for a screensaver the description of the settings' list.
const std::vector<std::wstring> kVersionOptions{L"product", L"version", L"author", L"copyright", L"description"};

void AddVersion(const Options& o, const std::wstring& program, bool screensaver, std::vector<Resource>& resources) {
    // The values go in by position, so this order must stay that of the members of VersionFields.
    // An option that was not given counts as empty text.
    saverpack::VersionFields fields{o.Optional(L"product", L""), o.Optional(L"version", L""),
                                    o.Optional(L"author", L""), o.Optional(L"copyright", L""),
                                    o.Optional(L"description", L"")};
    // With no field given nothing is added, and the copy keeps the version resource of the plain
    // program.
    if (fields.Empty()) return;
    // The empty name is unused, because the number 1 identifies the resource.
    resources.push_back({L"", saverpack::VersionResource(program, fields), 16 /* RT_VERSION */, 1});
    // String tables are stored in blocks of 16, and block 1 holds the strings 0 to 15. An
    // installer has no entry in the screensaver settings and gets no such block.
    if (screensaver && !fields.description.empty())
        resources.push_back({L"", saverpack::DescriptionStringBlock(fields.description), 6 /* RT_STRING */, 1});
}

// Takes the first list by value and returns it extended, so the shared constants stay as they are.
std::vector<std::wstring> With(std::vector<std::wstring> names, const std::vector<std::wstring>& more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

// The icon of --icon, or none.
std::unique_ptr<saverpack::IconResources> Icon(const Options& o) {
    // A null pointer makes WriteProgramWithResources leave the program's own icons alone.
    if (!o.values.count(L"icon")) return nullptr;
    const std::wstring& path = o.values.at(L"icon");
    return std::make_unique<saverpack::IconResources>(saverpack::ReadIconFile(path, NonEmptyFile(path)));
}

// The scale modes by their option names, in the order of swf::ScaleMode.
const wchar_t* const kScaleModes[] = {L"show-all", L"exact-fit", L"no-border", L"no-scale"};

// How --scale and --bar-color place the stage.
swf::StageFit Fit(const Options& o) {
    // Starts from the default placement, which PackSaver compares with to see whether anything
    // needs storing.
    swf::StageFit fit;
    const std::wstring mode = o.Optional(L"scale", kScaleModes[0]);
    const auto* found =
        std::find_if(std::begin(kScaleModes), std::end(kScaleModes), [&](const wchar_t* name) { return mode == name; });
    if (found == std::end(kScaleModes))
        throw PackError("--scale must be show-all, exact-fit, no-border or no-scale, not \"" +
                        winapp::WideToUtf8(mode) + "\"");
    // The position in the list is the enum value: "no-border" is at 2 and becomes ScaleMode(2).
    // Reordering either side alone would silently pick another mode.
    fit.mode = swf::ScaleMode(found - std::begin(kScaleModes));
    // Without a colour, bars stays unset, which means the movie's own background and not black.
    if (!o.values.count(L"bar-color")) return fit;
    const std::wstring& given = o.values.at(L"bar-color");
    // One leading # is dropped. A second one stays and fails the digit test below.
    const std::wstring digits = given.rfind(L"#", 0) == 0 ? given.substr(1) : given;
    // The test comes before wcstoul, which would by itself accept spaces, a sign or a "0x" prefix
    // and stop quietly at the first wrong character.
    if (digits.size() != 6 || digits.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos)
        throw PackError("--bar-color must be six hexadecimal digits such as 000000 (black) or FFFFFF (white), not \"" +
                        winapp::WideToUtf8(given) + "\"");
    const unsigned long rgb = std::wcstoul(digits.c_str(), nullptr, 16);
    // Each cast keeps the lowest 8 bits. "1A2B3C" gives red 1A = 26, green 2B = 43 and blue 3C =
    // 60; 255 makes the colour opaque.
    fit.bars = swf::Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
    return fit;
}

// Shared by saver and render, so that both accept the same placement options and a preview can
// match the build.
const std::vector<std::wstring> kFitOptions{L"scale", L"bar-color"};

// Settles the options and the output name first, then reads the icon and the movie, and writes at
// the very end. A refusal on the way therefore leaves no file behind and an existing output
// untouched.
void PackSaver(const std::wstring& command, const std::vector<std::wstring>& args) {
    const Options o(command, args, With(With({L"movie", L"out", L"from", L"icon"}, kVersionOptions), kFitOptions),
                    {L"mute", L"force"});
    const swf::StageFit fit = Fit(o);
    const std::wstring from = o.Optional(L"from", BesideThisProgram(L"Omberly.scr"));
    // Refers into o, which lives to the end of the function.
    const std::wstring& moviePath = o.Required(L"movie");
    // An icon that was not given is passed as an empty path, which CheckOutput skips.
    const std::wstring out = CheckedOutput(o, {moviePath, from, o.Optional(L"icon", L"")});
    const auto icon = Icon(o);
    // The movie must stay the first entry, because the check below reads its bytes as
    // resources[0]. They are addressed by index since later additions may move the entries in
    // memory.
    std::vector<Resource> resources{{payload::kMovie, NonEmptyFile(moviePath)}};
    if (o.flags.count(L"mute")) resources.push_back({payload::kMute, {1}});
    // The default placement is not stored at all, so the resource exists only when something
    // differs from it.
    if (fit != swf::StageFit()) {
        // One byte for the mode, and three more when a colour was given, so the length (1 or 4)
        // tells whether there is one. exact-fit with 1A2B3C is stored as 1, 26, 43, 60.
        std::vector<uint8_t> placed{uint8_t(fit.mode)};
        if (fit.bars) placed.insert(placed.end(), {fit.bars->r, fit.bars->g, fit.bars->b});
        resources.push_back({payload::kFit, placed});
    }
    AddVersion(o, from, true, resources);
    // A saver that cannot play its movie shows only its background: refuse it, and tell the
    // author what the movie holds that the saver will not show.
    const auto movie = saverpack::LoadPlayableMovie(moviePath, resources[0].bytes);
    // Both reports only warn. The movie has passed the player's check by now, and the build goes
    // on.
    ReportUnsupported(*movie);
    ReportOutsideLoads(*movie);
    saverpack::WriteProgramWithResources(from, out, resources, icon.get());
    std::string how = std::string("the screensaver with ") + winapp::WideToUtf8(moviePath);
    // The line on success names just what departs from the defaults, with the colour as the user
    // typed it.
    if (fit.mode != swf::ScaleMode::kShowAll) how += ", " + winapp::WideToUtf8(kScaleModes[int(fit.mode)]);
    if (fit.bars) how += ", bars in " + winapp::WideToUtf8(o.values.at(L"bar-color"));
    Wrote(out, how + (o.flags.count(L"mute") ? ", without sound" : ""));
}

// The first line of standard input, for --password-stdin: bytes of UTF-8 from a pipe or a
// file up to the first line break or the end, or a line typed at a console without echo.
std::wstring PasswordFromInput() {
    // Bounds both ways of input: characters at a console, bytes of UTF-8 from a pipe or file.
    constexpr size_t kMaxLine = 4096;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!input || input == INVALID_HANDLE_VALUE) throw PackError("--password-stdin needs a standard input");
    DWORD consoleMode = 0;
    // Succeeds for a console only, which is how typed input is told from a pipe or a file. It also
    // yields the mode to restore afterwards.
    if (GetConsoleMode(input, &consoleMode)) {
        // The prompt goes to standard error, so it shows even when standard output is redirected.
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
        // Line input is switched on so that the read returns at Enter with editing keys handled,
        // and echo off so that the password does not appear.
        SetConsoleMode(input, (consoleMode | ENABLE_LINE_INPUT) & ~DWORD(ENABLE_ECHO_INPUT));
        std::wstring typed(kMaxLine, L'\0');
        DWORD got = 0;
        const BOOL read = ReadConsoleW(input, typed.data(), DWORD(typed.size()), &got, nullptr);
        // Restored before the result is looked at, so a failed read cannot leave the console
        // without echo.
        SetConsoleMode(input, consoleMode);
        // The user's Enter was not echoed either, so the line is ended by hand.
        std::fputc('\n', stderr);
        if (!read) throw PackError("cannot read the password: " + winapp::SystemErrorText(GetLastError()));
        typed.resize(got);
        // The console delivers the line break with the text. Where there is none, find_first_of
        // returns npos and the whole text is kept.
        return typed.substr(0, typed.find_first_of(L"\r\n"));
    }
    std::string line;
    char buffer[512];
    DWORD got = 0;
    // Ends at a line break, at the end of the input, at a failed read (as a closed pipe reports
    // its end) or once the line exceeds the limit. The last test keeps endless input from filling
    // memory: line holds at most 4096 + 512 bytes.
    while (line.find('\n') == std::string::npos && line.size() <= kMaxLine &&
           ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got)
        line.append(buffer, got);
    // npos is the largest size_t, so without a line break the minimum is the full size and nothing
    // is cut. What follows the first line is ignored.
    line.resize(std::min(line.find('\n'), line.size()));
    // Text from Windows tools ends its lines with CR and LF; the CR would otherwise count as part
    // of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tested after the cut, so a short first line passes even when more text was read behind it.
    if (line.size() > kMaxLine)
        throw PackError("the password on standard input is longer than " + std::to_string(kMaxLine) + " bytes");
    // Malformed bytes are refused here, since a conversion with replacement characters would set a
    // password that the user never chose. The empty line is let through, because the call fails
    // for length 0; PackInstaller then refuses it with its own message.
    if (!line.empty() &&
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), int(line.size()), nullptr, 0) <= 0)
        throw PackError("the password on standard input is not valid UTF-8");
    return winapp::Utf8ToWide(line);
}

// Collects the installer's resources in one list, each checked before it is added, and writes them
// in a single call near the end. Nothing is written when a check throws.
void PackInstaller(const std::wstring& command, const std::vector<std::wstring>& args) {
    const Options o(command, args,
                    With({L"saver", L"title", L"out", L"password", L"lang", L"from", L"icon"}, kVersionOptions),
                    {L"allow-change", L"allow-empty-title", L"allow-missing-keys", L"force", L"password-stdin"});
    const bool fromInput = o.flags.count(L"password-stdin") > 0;
    if (fromInput && o.values.count(L"password"))
        throw PackError("give the password with --password-stdin or with --password, not both");
    const std::wstring from = o.Optional(L"from", BesideThisProgram(L"Tarvel.exe"));
    const std::wstring& saver = o.Required(L"saver");
    std::vector<std::wstring> inputs{saver, from};
    // Only files that were named become inputs. The loop works with the option names, which are
    // also the keys of values.
    for (const wchar_t* file : {L"lang", L"icon"})
        if (o.values.count(file)) inputs.push_back(o.values.at(file));
    const std::wstring out = CheckedOutput(o, inputs);
    const auto icon = Icon(o);
    std::vector<Resource> resources{
        {payload::kSaver, NonEmptyFile(saver)},
        {payload::kTitle, TitleBlock(o.Required(L"title"), o.flags.count(L"allow-empty-title"))}};
    saverpack::CheckIsPackedSaver(saver);
    const bool hasPassword = fromInput || o.values.count(L"password");
    if (hasPassword) {
        // Read after the output, icon, saver and title have passed, so the user is not asked to
        // type a password for a command that one of these would stop.
        const std::wstring password = fromInput ? PasswordFromInput() : o.values.at(L"password");
        std::string typed;
        // An empty password is an error and not a way to say "none"; an installer without a
        // password is made by leaving the option out.
        if (password.empty())
            throw PackError(std::string(fromInput ? "standard input holds no password" : "--password needs a text") +
                            "; leave it out for no password");
        // The ANSI form serves as a test alone, while the hash below is made from the wide text.
        if (password.find(L'\0') != std::wstring::npos || !WideToAnsiExact(password, typed))
            throw PackError("the password holds characters that the password box cannot take on this system");
        // The resource holds the bytes of StoredPin::Hash and not the text that was given.
        resources.push_back({payload::kPassword, StoredPin::Hash(password).Bytes()});
    } else if (o.flags.count(L"allow-change")) {
        // A permission to change needs a password that can be changed.
        throw PackError("--allow-change needs --password-stdin or --password");
    }
    if (o.flags.count(L"allow-change")) resources.push_back({payload::kPasswordChangeAllowed, {1}});
    // false, because the settings' list description is for screensavers only.
    AddVersion(o, from, false, resources);
    // The table comes last, so its warnings and errors appear after the password was read.
    if (o.values.count(L"lang"))
        resources.push_back(
            {payload::kLanguageTable, LanguageTable(o.values.at(L"lang"), o.flags.count(L"allow-missing-keys") > 0)});
    saverpack::WriteProgramWithResources(from, out, resources, icon.get());
    std::string what = "the installer of \"" + winapp::WideToUtf8(o.Required(L"title")) + "\"";
    if (hasPassword)
        what += o.flags.count(L"allow-change") ? ", with a password that may be changed" : ", with a password";
    if (o.values.count(L"lang")) what += ", texts from " + winapp::WideToUtf8(o.values.at(L"lang"));
    Wrote(out, what);
}

// What saver and installer would say about a movie and a table, without their outputs.
void CheckInputs(const std::wstring& command, const std::vector<std::wstring>& args) {
    // There is no --out here, and so no output check. The same functions as in PackSaver and
    // PackInstaller do the work, so the findings agree with theirs.
    const Options o(command, args, {L"movie", L"lang"}, {});
    if (!o.values.count(L"movie") && !o.values.count(L"lang"))
        throw PackError("check needs --movie, --lang or both (see saverpack check --help)");
    if (o.values.count(L"movie")) {
        const std::wstring& movie = o.values.at(L"movie");
        const auto checked = saverpack::LoadPlayableMovie(movie, NonEmptyFile(movie));
        ReportUnsupported(*checked);
        ReportOutsideLoads(*checked);
    }
    // false makes missing keys an error, as in an installer build without --allow-missing-keys.
    if (o.values.count(L"lang")) LanguageTable(o.values.at(L"lang"), false);
    // Reached only when nothing threw, so the line names just what was given and passed.
    std::printf("saverpack: %s\n", o.values.count(L"movie") && o.values.count(L"lang")
                                       ? "the movie and the table can be packed"
                                   : o.values.count(L"movie") ? "the movie can be packed"
                                                              : "the table can be packed");
}

// A whole decimal number from low to high, given for the option name.
int WholeNumber(const Options& o, const std::wstring& name, long long low, long long high) {
    const std::wstring& text = o.Required(name);
    long long value = 0;
    // Ten digits make at most 9999999999, which long long holds, so the loop cannot overflow.
    bool ok = !text.empty() && text.size() <= 10;
    for (size_t i = 0; ok && i < text.size(); ++i) {
        // Digits only: a sign, a space or a decimal point is refused, while leading zeros pass and
        // "007" is 7. For "240" the value runs 2, 24, 240. After a wrong character the value is
        // meaningless, but ok then refuses it.
        ok = text[i] >= L'0' && text[i] <= L'9';
        value = value * 10 + (text[i] - L'0');
    }
    if (!ok || value < low || value > high)
        throw PackError("--" + winapp::WideToUtf8(name) + " must be a whole number from " + std::to_string(low) +
                        " to " + std::to_string(high) + ", not \"" + winapp::WideToUtf8(text) + "\"");
    // Cannot lose digits as long as high fits an int; the largest limit passed here is 1000000.
    return int(value);
}

// The movie file that render, trace and audio take first.
std::wstring MovieArgument(const std::wstring& command, std::vector<std::wstring>& args) {
    // rfind from position 0 tests only the start of the text. An option in first place means that
    // the file was left out or put later.
    if (args.empty() || args[0].rfind(L"--", 0) == 0)
        throw PackError(winapp::WideToUtf8(command) + " needs the movie file first (see saverpack " +
                        winapp::WideToUtf8(command) + " --help)");
    const std::wstring movie = args[0];
    // Removed so that Options sees nothing but options. The calling commands take args by value,
    // so this changes their own copy.
    args.erase(args.begin());
    return movie;
}

// Checks every option and the output before it reads the movie, since drawing can take long and a
// typing error should show at once.
void RenderFrame(const std::wstring& command, std::vector<std::wstring> args) {
    saverpack::RenderRequest request;
    request.movie = MovieArgument(command, args);
    const Options o(command, args, With({L"frame", L"width", L"height", L"quality", L"out"}, kFitOptions), {L"force"});
    request.fit = Fit(o);
    request.frame = WholeNumber(o, L"frame", 1, saverpack::kMaxRenderFrame);
    request.width = WholeNumber(o, L"width", 1, saverpack::kMaxRenderSide);
    request.height = WholeNumber(o, L"height", 1, saverpack::kMaxRenderSide);
    // Both sides can be within their limits and the picture still too large: 16384 x 16384 is
    // 268435456 pixels, over the 67108864 allowed. 16384 x 4096 reaches exactly that limit and
    // passes.
    if (static_cast<long long>(request.width) * request.height > saverpack::kMaxRenderPixels)
        throw PackError("a picture of " + std::to_string(request.width) + " x " + std::to_string(request.height) +
                        " pixels is too large; at most 8192 x 8192 pixels fit");
    const std::wstring quality = o.Optional(L"quality", L"high");
    // high needs no assignment, as the request starts with kHigh.
    if (quality == L"low") request.quality = swf::Quality::kLow;
    else if (quality != L"high")
        throw PackError("--quality must be low or high, not \"" + winapp::WideToUtf8(quality) + "\"");
    // The movie is an input, so a command that names it as its own output is refused even with
    // --force.
    request.out = CheckedOutput(o, {request.movie});
    const auto movie = ReadMovie(request.movie);
    ReportUnsupported(*movie);
    saverpack::RenderMovie(movie, request);
    Wrote(request.out, "frame " + std::to_string(request.frame) + " of " + winapp::WideToUtf8(request.movie) + ", " +
                           std::to_string(request.width) + " x " + std::to_string(request.height) + " pixels");
}

void TraceMovie(const std::wstring& command, std::vector<std::wstring> args) {
    const std::wstring file = MovieArgument(command, args);
    const Options o(command, args, {L"frames"}, {});
    // The same upper limit as for a rendered frame.
    const int frames = WholeNumber(o, L"frames", 1, saverpack::kMaxRenderFrame);
    const auto movie = ReadMovie(file);
    // The system's fonts, so that scripts read the text metrics the screensaver has.
    swf::StageHost host;
    host.deviceFonts = std::make_shared<winapp::GdiFonts>();
    // Returns when all frames have been played or the movie has quit, so the lines are printed
    // afterwards in one go and not while it plays.
    const swf::TraceRun run = swf::traceMovie(movie, static_cast<uint32_t>(frames), std::move(host));
    // Bytes as they are: the lines are UTF-8 already.
    _setmode(_fileno(stdout), _O_BINARY);
    for (const std::string& line : run.lines) {
        // Written by length and not as a C string, so a NUL inside a line does not cut it short.
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    // Flushed before the message below, so the two streams keep their order where both go to one
    // place.
    std::fflush(stdout);
    // Only a notice: the lines traced up to then are printed and the exit code stays 0.
    if (!run.scriptsStopped.empty())
        std::fprintf(stderr, "saverpack: scripts were switched off: %s\n", run.scriptsStopped.c_str());
}

void RecordMovieAudio(const std::wstring& command, std::vector<std::wstring> args) {
    const std::wstring file = MovieArgument(command, args);
    const Options o(command, args, {L"seconds", L"out"}, {L"force"});
    // The limit also bounds memory, since the sound is built whole before it is written: 600
    // seconds at 44100 samples of 4 bytes are 105840000 bytes.
    const int seconds = WholeNumber(o, L"seconds", 1, 600);
    const std::wstring out = CheckedOutput(o, {file});
    const auto movie = ReadMovie(file);
    ReportUnsupported(*movie);
    // Recorded and encoded in memory first, so a failure there comes before any file is made.
    saverpack::WriteWholeFile(out, swf::encodeWav(swf::recordAudio(movie, seconds)));
    Wrote(out, std::to_string(seconds) + " seconds of the sound of " + winapp::WideToUtf8(file));
}

void PrintLine(FILE* to, const std::string& text) {
    std::fputs(text.c_str(), to);
    std::fputc('\n', to);
}

}  // namespace

// Ends with 0 on success and for help that was asked for, 1 on a failure and 2 when it was called
// without arguments. Errors leave the commands as exceptions and become one line here.
int main() {
    // Has to come first, before anything else can cause a DLL to be loaded.
    winapp::LoadDllsFromSystemFolderOnly();
    int argc = 0;
    // The wide command line keeps file names and titles that the ANSI arguments of main could not
    // hold. The array is one block, which its owner frees at the end.
    const winapp::LocalMemory<wchar_t*> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
    if (!argv) {
        PrintLine(stderr, "saverpack: cannot read the command line: out of memory");
        return 1;
    }
    // Skips the program's name. The minimum keeps the range valid when argc is 0. The strings are
    // copied, so they do not depend on argv.
    std::vector<std::wstring> args(argv.get() + std::min(argc, 1), argv.get() + argc);

    const auto isHelp = [](const std::wstring& a) { return a == L"--help" || a == L"-h" || a == L"/?"; };
    if (args.empty() || isHelp(args[0])) {
        // Without arguments the help is an error message and goes to standard error; asked for, it
        // is the result and goes to standard output.
        std::fputs(FullHelp().c_str(), args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    // Means saverpack's own version only in first place. After saver or installer the same word
    // sets a version field.
    if (args[0] == L"--version") {
        PrintLine(stdout, "saverpack " OMBERLY_VERSION);
        return 0;
    }
    const std::wstring command = args[0];
    args.erase(args.begin());
    const char* help = HelpOf(command);
    // A help word anywhere after the command wins, even where it would be the value of an option,
    // and the command then does nothing. An unknown command goes on to the error below.
    if (help && std::any_of(args.begin(), args.end(), isHelp)) {
        std::fputs(help, stdout);
        return 0;
    }
    try {
        if (!help)
            throw PackError(
                "unknown command " + winapp::WideToUtf8(command) +
                "; the commands are saver, installer, check, render, trace and audio (see saverpack --help)");
        // The test of help above has let through only words from kCommands, so the last branch
        // needs no comparison and stands for audio.
        if (command == L"saver") PackSaver(command, args);
        else if (command == L"installer") PackInstaller(command, args);
        else if (command == L"check") CheckInputs(command, args);
        else if (command == L"render") RenderFrame(command, args);
        else if (command == L"trace") TraceMovie(command, args);
        else RecordMovieAudio(command, args);
        return 0;
    } catch (const std::exception& e) {
        // Catches more than PackError: an exhausted memory or an error from the libraries also
        // ends as one line and exit code 1, after the destructors have removed any temporary file.
        PrintLine(stderr, std::string("saverpack: ") + e.what());
        return 1;
    }
}

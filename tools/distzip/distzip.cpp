// distzip OUT.zip NAME=FILE...: writes the files into a zip archive under those names, in that
// order, with fixed times and attributes (see zipwriter.h).
#include "zipwriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: distzip OUT.zip NAME=FILE...\n");
        return 2;
    }
    try {
        std::vector<distzip::Entry> entries;
        for (int i = 2; i < argc; ++i) {
            const std::string arg = argv[i];
            // The first '=' splits the argument, so a file path may hold further ones but an entry
            // name cannot: a=b=c packs the file b=c under the name a.
            const size_t eq = arg.find('=');
            if (eq == std::string::npos) throw std::runtime_error("not NAME=FILE: " + arg);
            std::ifstream in(arg.substr(eq + 1), std::ios::binary);
            if (!in) throw std::runtime_error("cannot read " + arg.substr(eq + 1));
            entries.push_back({arg.substr(0, eq), std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
        }
        // The whole archive is built in memory before any output file is opened, so an unreadable
        // input or a refused entry leaves an existing archive as it was.
        const std::vector<uint8_t> zip = distzip::makeZip(entries);
        const std::string out = argv[1], temporary = out + ".part";
        {
            // The inner scope ends the stream's life before the rename, so by then its buffer has
            // been handed over and the file is closed.
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(zip.data()), std::streamsize(zip.size()));
            if (!file) throw std::runtime_error("cannot write " + out);
        }
        if (std::rename(temporary.c_str(), out.c_str()) != 0) throw std::runtime_error("cannot write " + out);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "distzip: %s\n", e.what());
        return 1;
    }
}
